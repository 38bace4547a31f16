// Numbers on a rendered page through the whole road: standing alone, inside
// sentences, in words of letters and digits ("B2B", "3rd", "1990s"), years,
// telephone numbers, prices and a percentage, in the dev faces at 200 and
// 300 dpi. Each face lists the tokens it still misreads; every other token
// must be read as often as the page holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace {

using tvkclitest::BuildPath;
using tvkclitest::RunProgram;

const char kPage[] =
    "300\n\n808\n\n12\n\n540\n\n"
    "Page 300 of 808 pages.\n\n"
    "In 1990 the price rose to $540.\n\n"
    "The 1990s saw B2B trade grow; 3rd place went to team 12.\n\n"
    "Call 555-0123 or 808-540-1212 by June 3.\n\n"
    "Years: 1066, 1492, 1776, 1848, 1914, 2024.\n\n"
    "Prices: $3.50, $12.99, $100, $1,250.00 and 45%.\n";

// The tokens of the page that hold a digit, with how often each stands.
std::map<std::string, int> NumberTokens(const std::string& text) {
  std::map<std::string, int> counts;
  for (const std::string& w : tvkclitest::Words(text))
    if (std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) ++counts[w];
  return counts;
}

// Typographic dashes read as the hyphen, as the accuracy figures count them.
std::string DashesFolded(std::string s) {
  for (const std::string dash : {"\xE2\x80\x93", "\xE2\x80\x94"})
    for (size_t at; (at = s.find(dash)) != std::string::npos;) s.replace(at, dash.size(), "-");
  return s;
}

TEST(NumbersInText, ReadAsTheirDigitsInTheDevFaces) {
  tvkclitest::TempDir dir;
  tvkclitest::WriteFile(dir.Path("page.txt"), kPage);
  struct Case {
    const char* font;
    const char* dpi;
    std::set<std::string> misread;
  };
  const std::string gentiumPlus = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf",
                    gentium = "/usr/share/fonts/truetype/gentium/Gentium-R.ttf",
                    inconsolata = "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf",
                    bookItalic = "/usr/share/fonts/truetype/gentiumplus/GentiumBookPlus-Italic.ttf",
                    quattrocento = "/usr/share/fonts/opentype/quattrocento/Quattrocento-Regular.otf";
  const Case cases[] = {
      {gentiumPlus.c_str(), "300", {"45%."}},
      {gentiumPlus.c_str(), "200", {"808", "3rd", "45%."}},
      {gentium.c_str(), "300", {"45%."}},
      {gentium.c_str(), "200", {"B2B", "3rd", "$100,", "45%."}},
      {bookItalic.c_str(), "200", {"300", "808", "3rd", "555-0123", "3.", "1066,"}},
      {inconsolata.c_str(), "300", {}},
      {inconsolata.c_str(), "200", {"3rd"}},
      {quattrocento.c_str(), "300", {}},
      {quattrocento.c_str(),
       "200",
       {"300", "808", "1990", "1990s", "3rd", "1066,", "$3.50,", "$12.99,", "$100,", "$1,250.00", "45%."}},
  };
  const std::map<std::string, int> truth = NumberTokens(kPage);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " 10 pt " + c.dpi + " dpi");
    const auto gen =
        RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", c.font, "--points", "10", "--dpi",
                    c.dpi, "--text", dir.Path("page.txt"), "-o", dir.Path("page.pbm")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err;
    const auto run = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--dpi", c.dpi, dir.Path("page.pbm")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> read = tvkclitest::Words(DashesFolded(run.out));
    for (const auto& [token, count] : truth) {
      if (c.misread.count(token)) continue;
      EXPECT_GE(std::count(read.begin(), read.end(), token), count) << token << " in\n" << run.out;
    }
  }
}

// Lone numbers in a dev italic at 200 dpi, whose lining figures the
// lexicon would spell as small letters drawn as tall as capitals ("Boo",
// "Sos", "lo").
TEST(NumbersInText, LoneNumbersOfAnItalicKeepTheirDigits) {
  tvkclitest::TempDir dir;
  const std::vector<std::string> numbers = {"808", "12", "540", "91", "65", "110", "37",   "2024",
                                            "10",  "58", "306", "9",  "11", "300", "1990", "45"};
  std::string page;
  for (const std::string& n : numbers) page += n + "\n\n";
  tvkclitest::WriteFile(dir.Path("page.txt"), page);
  const auto gen =
      RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font",
                  "/usr/share/fonts/truetype/gentiumplus/GentiumBookPlus-Italic.ttf", "--points", "10",
                  "--dpi", "200", "--text", dir.Path("page.txt"), "-o", dir.Path("page.pbm")});
  ASSERT_EQ(gen.exitCode, 0) << gen.err;
  const auto run = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--dpi", "200", dir.Path("page.pbm")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> read = tvkclitest::Words(run.out);
  for (const std::string& n : numbers)
    EXPECT_TRUE(std::find(read.begin(), read.end(), n) != read.end()) << n << " is missing from\n" << run.out;
}

}  // namespace
