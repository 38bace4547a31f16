// Numbers standing alone against short words of digit-shaped letters,
// through the whole page road: a page number or a table cell has no word
// around it, and its weaker letter readings often spell a word ("808" as
// "SOS", "110" as "lie"). Each number must come out as its digits, and the
// words made of the same shapes must stay letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace {

using tvkclitest::BuildPath;
using tvkclitest::RunProgram;

const std::vector<std::string> kNumbers = {"808",  "12", "540", "91",  "65", "110", "37",
                                           "2024", "10", "58",  "306", "9",  "11"};
const std::vector<std::string> kWords = {"SOS",  "So",  "Oslo", "Bob",  "lie",
                                         "BOSS", "sob", "OIL",  "Solo", "lo"};

std::string Folded(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Every item on a line of its own, with a blank line between, as page
// numbers and lone cells stand.
std::string LonePage() {
  std::string page;
  for (const auto* list : {&kNumbers, &kWords})
    for (const std::string& item : *list) page += item + "\n\n";
  return page;
}

TEST(LoneNumbers, ReadAsDigitsWhileLookAlikeWordsStayLetters) {
  tvkclitest::TempDir dir;
  tvkclitest::WriteFile(dir.Path("page.txt"), LonePage());
  struct Case {
    const char* font;
    const char* dpi;
  };
  const Case cases[] = {
      {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", "300"},
      {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", "200"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "300"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "200"},
      {"/usr/share/fonts/truetype/freefont/FreeSans.ttf", "200"},
      {"/usr/share/fonts/opentype/urw-base35/P052-Roman.otf", "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " 10 pt " + c.dpi + " dpi");
    const auto gen =
        RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", c.font, "--points", "10", "--dpi",
                    c.dpi, "--text", dir.Path("page.txt"), "-o", dir.Path("page.pbm")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err;
    const auto run = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--dpi", c.dpi, dir.Path("page.pbm")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The words are compared case-folded: a lone word's case is not what
    // this page tests.
    const std::vector<std::string> read = tvkclitest::Words(run.out);
    std::vector<std::string> folded;
    for (const std::string& w : read) folded.push_back(Folded(w));
    for (const std::string& n : kNumbers)
      EXPECT_TRUE(std::find(read.begin(), read.end(), n) != read.end()) << n << " is missing from\n"
                                                                        << run.out;
    for (const std::string& w : kWords)
      EXPECT_TRUE(std::find(folded.begin(), folded.end(), Folded(w)) != folded.end())
          << w << " is missing from\n"
          << run.out;
  }
}

}  // namespace
