// Capitals with accents above them through the command line: the dots of
// "Ä" and "Ö" and the ring of "Å" stand higher above the cap line than a
// small letter's accent above the x-height, yet are read with their letter,
// alone on a line and at the start of a line under another, where the
// marks come within reach of the line above's descenders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

struct Case {
  const char* font;
  const char* text;
};

const Case kCases[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "Över Ängen Åren.\n"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
     "Det var en vacker dag i maj när alla barnen gick till skolan i byn.\n"
     "Öland och Åland ligger i Östersjön, och Ärlan sjöng hela dagen lång.\n"},
    {"/usr/share/fonts/opentype/quattrocento/Quattrocento-Regular.otf",
     "Över bron kom Åke med sin häst och Ängen låg stilla vid den gamla gården.\n"
     "Det var en vacker dag i maj när alla barnen gick till skolan i byn.\n"
     "Öland och Åland ligger i Östersjön, och Ärlan sjöng hela dagen lång.\n"},
};

// The page, read with the language.
std::string Read(const TempDir& dir, const char* language) {
  const ProcessResult read = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--data", BuildPath("data"),
                                         "--lang", language, "--dpi", "300", dir.Path("page.pbm")});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  return read.out;
}

// The words of the text that hold a capital with a mark.
std::vector<std::string> MarkedWords(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(" \n.,", at);
    const std::string word = text.substr(at, end - at);
    if (word.rfind("\xC3\x84", 0) == 0 || word.rfind("\xC3\x85", 0) == 0 || word.rfind("\xC3\x96", 0) == 0)
      words.push_back(word);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return words;
}

TEST(AccentCapitals, KeepTheirAccents) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    WriteFile(dir.Path("text.txt"), c.text);
    const ProcessResult page =
        RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", c.font, "--text",
                    dir.Path("text.txt"), "--dpi", "300", "--page", "8.5x3", "--margin", "0.5", "--points",
                    "11", "--wrap", "-o", dir.Path("page.pbm")});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    const std::string swedish = Read(dir, "swedish");
    for (const std::string& word : MarkedWords(c.text))
      EXPECT_NE(swedish.find(word), std::string::npos) << word << "\n" << swedish;
  }
}

}  // namespace
}  // namespace tvkclitest
