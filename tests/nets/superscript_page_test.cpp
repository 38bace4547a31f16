// Superscript digits against digits on the baseline, through the whole
// page road: a superscript has its digit's shape (the templates and the
// feature networks score both alike), so only its small raised place
// against the word's reference lines tells it apart. Every superscript of
// the page must come out as one and in its place, and the numbers on the
// baseline must stay digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace {

using tvkclitest::BuildPath;
using tvkclitest::RunProgram;

const char kPage[] =
    "The rate rose to 10\u00b3 by 1998 and x\u00b2 grew in 12 cases\u00b9 with 345 more in 2021.\n"
    "The area is 25 m\u00b2 and 8 cm\u00b3 of water, see note\u00b2 and page 213 of volume 3.\n"
    "A value of 7\u00b2 is 49, and 2\u00b3 is 8; the note\u00b3 on page 41 gives 1,500 more.\n"
    "Numbers 1 2 3 and 321 stand on the baseline\u00b9 here, with 123 and 31\u00b2.\n";

// Whole words of the page that must be read exactly: raised digits after
// digits and after letters, and numbers on the baseline.
const std::vector<std::string> kExact = {"10\u00b3", "x\u00b2",   "cases\u00b9", "m\u00b2", "7\u00b2",
                                         "2\u00b3",  "31\u00b2.", "1998",        "345",     "2021.",
                                         "213",      "49,",       "1,500",       "321",     "123"};

// The superscript digits of a UTF-8 text, in order.
std::string Superscripts(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) == 0xC2) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (next == 0xB9 || next == 0xB2 || next == 0xB3) out += text.substr(i, 2);
    }
  return out;
}

TEST(DigitsAndSuperscripts, RaisedDigitsReadAsSuperscriptsAndBaselineDigitsStayDigits) {
  tvkclitest::TempDir dir;
  tvkclitest::WriteFile(dir.Path("page.txt"), kPage);
  struct Case {
    const char* font;
    const char* points;
    const char* dpi;
  };
  const Case cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "10", "300"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "10", "200"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "9", "300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.points + " pt " + c.dpi + " dpi");
    const auto gen =
        RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", c.font, "--points", c.points,
                    "--dpi", c.dpi, "--text", dir.Path("page.txt"), "-o", dir.Path("page.pbm")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err;
    const auto run = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--dpi", c.dpi, dir.Path("page.pbm")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Superscripts(run.out), Superscripts(kPage)) << run.out;
    const std::vector<std::string> read = tvkclitest::Words(run.out);
    for (const std::string& w : kExact)
      EXPECT_TRUE(std::find(read.begin(), read.end(), w) != read.end()) << w << " is missing from\n"
                                                                        << run.out;
  }
}

}  // namespace
