// A table of contents through the word stream and the line pass, as the
// document producer receives it: every line "Chapter 3 ........ 27" holds
// one leader word between the title and the page number, never a row of
// one-dot words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace {

using tvkclitest::BuildPath;
using tvkclitest::RunProgram;

const std::vector<std::string> kToc = {
    "Chapter 3 ........................ 27",
    "Chapter 4 ........................ 41",
    "Index ............................ 98",
};

TEST(TableOfContents, OneLeaderWordPerLine) {
  tvkclitest::TempDir dir;
  std::string text;
  for (const std::string& l : kToc) text += l + "\n";
  tvkclitest::WriteFile(dir.Path("toc.txt"), text);
  for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}) {
    SCOPED_TRACE(font);
    const auto gen = RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", font, "--points", "12",
                                 "--text", dir.Path("toc.txt"), "-o", dir.Path("toc.pbm")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err;
    const auto run = RunProgram({BuildPath("tools/words/tarvisk-words"), dir.Path("toc.pbm"), "--stream"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    const std::string kLine = "  line: ";
    for (const std::string& l : tvkclitest::Lines(run.out))
      if (l.rfind(kLine, 0) == 0) lines.push_back(l.substr(kLine.size()));
    ASSERT_EQ(lines.size(), kToc.size()) << run.out;
    for (const std::string& line : lines) {
      const std::vector<std::string> words = tvkclitest::Words(line);
      int leaders = 0;
      for (const std::string& w : words) {
        if (w.find_first_not_of('.') != std::string::npos) continue;
        ++leaders;
      }
      EXPECT_EQ(leaders, 1) << line;
      ASSERT_GE(words.size(), 2u);
      EXPECT_EQ(words[words.size() - 2].find_first_not_of('.'), std::string::npos)
          << "the number follows the leader";
    }
  }
}

}  // namespace
