// Dotted leaders through the command line: a rendered table of contents
// whose lines hold leaders of several lengths, in a serif and a sans face
// at 8, 11 and 14 points. The character records hand over one record
// per dot the page shows, line by line, whether the host takes text or
// PLYX text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

constexpr size_t kRecordBytes = 36;
constexpr size_t kRecordsAt = 8;
constexpr size_t kPointSizeAt = 30;
constexpr size_t kFlagsAt = 31;
constexpr uint8_t kLineEnd = 1;

const std::vector<std::string> kToc = {
    "Chapter 3 ..................... 27",
    "Preface ..... 4",
    "Index ................................... 98",
};

// The dots of each truth line.
std::vector<int> TruthDots() {
  std::vector<int> dots;
  for (const std::string& line : kToc) {
    int n = 0;
    for (char c : line) n += c == '.';
    dots.push_back(n);
  }
  return dots;
}

// The leader records of each line of an LCS2 dump: records without a point
// size, which only leader dots are; lines end at records with the line-end flag.
std::vector<int> LeaderRecordsPerLine(const std::string& lcs) {
  std::vector<int> lines;
  if (lcs.size() < kRecordsAt || lcs.compare(0, 4, "LCS2") != 0) return lines;
  int dots = 0;
  for (size_t at = kRecordsAt; at + kRecordBytes <= lcs.size(); at += kRecordBytes) {
    const auto pointSize = static_cast<uint8_t>(lcs[at + kPointSizeAt]);
    const auto flags = static_cast<uint8_t>(lcs[at + kFlagsAt]);
    dots += pointSize == 0;
    if (flags & kLineEnd) {
      lines.push_back(dots);
      dots = 0;
    }
  }
  return lines;
}

TEST(LeaderPages, EveryDotOfATableOfContentsBecomesOneRecord) {
  TempDir dir;
  std::string text;
  for (const std::string& l : kToc) text += l + "\n";
  WriteFile(dir.Path("toc.txt"), text);
  const std::vector<int> truth = TruthDots();
  for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    for (const char* points : {"8", "11", "14"}) {
      SCOPED_TRACE(std::string(font) + " at " + points + " pt");
      const auto gen = RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", font, "--points",
                                   points, "--text", dir.Path("toc.txt"), "-o", dir.Path("toc.pbm")});
      ASSERT_EQ(gen.exitCode, 0) << gen.err;
      // PLYX output is written from the same text the character records are read from.
      for (const char* format : {"text", "plyx"}) {
        SCOPED_TRACE(format);
        const auto run = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--format", format, "--lcs",
                                     dir.Path("toc.lcs"), "-o", dir.Path("toc.out"), dir.Path("toc.pbm")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(LeaderRecordsPerLine(ReadFile(dir.Path("toc.lcs"))), truth);
      }
    }
  }
}

}  // namespace
}  // namespace tvkclitest
