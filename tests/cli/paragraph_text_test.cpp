// The text output's paragraph breaks: the line ends the page's PLYX text
// marks as paragraph ends get one blank line after them, matched to the
// character records by their boxes; a reader of any bytes that never
// reads past them; and the whole road on a rendered page.
#include <gtest/gtest.h>

#include "cli/page_text.h"
#include "cli/paragraph_ends.h"
#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

using tvkcli::PageText;
using tvkcli::ParagraphEnds;

HostCharRecord Record(char c, uint16_t x, uint16_t y, bool lineEnd) {
  HostCharRecord r{};
  r.x = x;
  r.y = y;
  r.width = 10;
  r.height = 20;
  r.hostCode = static_cast<uint8_t>(c);
  if (lineEnd) r.flags = kCharLineEnd | kCharWordEnd;
  return r;
}

// Three lines "ab", "cd", "ef" at y 0, 30, 60, each character 10 wide.
std::vector<HostCharRecord> ThreeLines() {
  std::vector<HostCharRecord> r;
  for (int line = 0; line < 3; ++line)
    for (int i = 0; i < 2; ++i)
      r.push_back(Record(static_cast<char>('a' + 2 * line + i), static_cast<uint16_t>(10 * i),
                         static_cast<uint16_t>(30 * line), i == 1));
  return r;
}

std::string Box(int x, int y) {
  return "[Y;" + std::to_string(x) + ";" + std::to_string(y) + ";" + std::to_string(x + 9) + ";" +
         std::to_string(y + 19) + "]";
}

// A PLYX page of the three lines with the given break letters.
std::string Plyx(const char* breaks) {
  std::string t = "\n[a;\"PLYX.12.0\";P;\"TVK12.6b\"]\n[d;\"a title [N;H] \"\"quoted\"\" ;]\"]\n";
  for (int line = 0; line < 3; ++line) {
    t += "[P;1][c;1]";
    for (int i = 0; i < 2; ++i) t += Box(10 * i, 30 * line) + static_cast<char>('a' + 2 * line + i);
    t += std::string("[N;") + breaks[line] + "]\n";
  }
  return t + "[g;0;0;0;0;0;R]\n";
}

TEST(ParagraphText, ABlankLineFollowsEachParagraphEndButTheLast) {
  const struct {
    const char* breaks;
    const char* text;
  } cases[] = {
      {"SSH", "ab\ncd\nef\n"},
      {"HSH", "ab\n\ncd\nef\n"},
      {"HHH", "ab\n\ncd\n\nef\n"},
      {"SHS", "ab\ncd\n\nef\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageText(ThreeLines(), ParagraphEnds(Plyx(c.breaks))), c.text) << c.breaks;
}

TEST(ParagraphText, WithoutADocumentTheTextIsTheRecordsAlone) {
  EXPECT_EQ(PageText(ThreeLines(), ParagraphEnds("")), "ab\ncd\nef\n");
  EXPECT_EQ(PageText({}, ParagraphEnds(Plyx("HHH"))), "");
}

TEST(ParagraphText, TheHyphenOfASoftHyphenTakesTheEndOfItsLine) {
  std::vector<HostCharRecord> r = ThreeLines();
  r[1].flags = 0;  // 'b' continues with the added hyphen, which ends the line
  HostCharRecord hyphen = r[1];
  hyphen.x = static_cast<uint16_t>(r[1].x + r[1].width);
  hyphen.hostCode = '-';
  hyphen.flags = kCharLineEnd;
  r.insert(r.begin() + 2, hyphen);
  EXPECT_EQ(PageText(r, ParagraphEnds(Plyx("HSH"))), "ab-\n\ncd\nef\n");
}

TEST(ParagraphText, QuotedTextLiteralBracketsAndCutTextMarkNoFalseEnds) {
  // A '[' of the text is doubled; a character that looks like a record stays text.
  const std::string plyx =
      Box(0, 0) + "[[" + Box(10, 0) + "x[N;S]\n" + Box(0, 30) + "c[i\"[N;H]\"]" + Box(10, 30) + "d[N;H]\n";
  const ParagraphEnds ends(plyx);
  EXPECT_EQ(ends.Count(), 1u);
  const std::string full = Plyx("HSH");
  const size_t fullCount = ParagraphEnds(full).Count();
  EXPECT_EQ(fullCount, 2u);
  // Every cut of the text reads up to its end and finds no end the whole text lacks.
  for (size_t n = 0; n <= full.size(); ++n) {
    std::string cut(full.data(), n);
    cut.shrink_to_fit();
    EXPECT_LE(ParagraphEnds(cut).Count(), fullCount) << n;
  }
}

// Two paragraphs with a blank line between them, read by the real module:
// the text keeps the paragraphs apart with one blank line and keeps each
// paragraph's lines together.
TEST(ParagraphText, TheRealModuleSeparatesTheParagraphsOfAPage) {
  TempDir dir;
  const std::string first =
      "The harbour office opens at seven in the morning, but the ferry to the island leaves at half past "
      "six, "
      "so most travellers buy their tickets from the machine beside the gate.";
  const std::string second =
      "On windy days the crossing takes forty minutes instead of twenty-five, and the captain announces the "
      "delay from the bridge before the ropes are cast off.";
  WriteFile(dir.Path("text.txt"), first + "\n\n" + second + "\n");
  ProcessResult g = RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "--points", "12", "--dpi",
                                "300", "--page", "8.5x4", "--margin", "1", "--wrap", "--text",
                                dir.Path("text.txt"), "-o", dir.Path("page.pbm")});
  ASSERT_EQ(g.exitCode, 0) << g.err;
  ProcessResult r = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--data", BuildPath("data"), "--dpi",
                                "300", dir.Path("page.pbm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  std::vector<size_t> blanks;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].empty()) blanks.push_back(i);
  ASSERT_EQ(blanks.size(), 1u) << r.out;
  std::string before, after;
  for (size_t i = 0; i < lines.size(); ++i) (i < blanks[0] ? before : after) += lines[i] + " ";
  EXPECT_EQ(Words(before).front(), "The") << r.out;
  EXPECT_EQ(Words(after).front(), "On") << r.out;
  EXPECT_GE(blanks[0], 2u) << "the first paragraph's lines stay together";
}

}  // namespace
}  // namespace tvkclitest
