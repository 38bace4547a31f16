// The text output's paragraph breaks: the line ends the page's PLYX text
// marks as paragraph ends get one blank line after them, matched to the
// character records by their boxes; a reader of any bytes that never
// reads past them; and the whole road on a rendered page.
#include <gtest/gtest.h>

#include <tiffio.h>

#include "cli/page_readers.h"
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

TEST(ParagraphText, ThePageEndRecordSaysWhetherTheLastParagraphEndsOnThePage) {
  std::string page = Plyx("SSH");
  EXPECT_TRUE(ParagraphEnds(page).LastEndsOnPage());
  page[page.rfind(";R]") + 1] = 'O';
  EXPECT_FALSE(ParagraphEnds(page).LastEndsOnPage());
  EXPECT_FALSE(ParagraphEnds(page.substr(0, page.rfind("[g"))).LastEndsOnPage());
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

// The blank lines of the text of a page read by the real module, and the
// words that open each paragraph.
struct ReadParagraphs {
  std::vector<size_t> blanks;
  std::vector<std::string> openers;
};

ReadParagraphs Paragraphs(const std::string& text) {
  ReadParagraphs p;
  const std::vector<std::string> lines = Lines(text);
  bool open = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      p.blanks.push_back(i);
      open = false;
    } else if (!open) {
      p.openers.push_back(Words(lines[i]).front());
      open = true;
    }
  }
  return p;
}

// Two paragraphs with a blank line between them at the top of a page, read
// by the real module: the text keeps the paragraphs apart with one blank
// line and each paragraph's lines together; the same page twice in one run
// has a blank line between the pages, whose last paragraphs end far above
// their foot.
TEST(ParagraphText, TheRealModuleSeparatesTheParagraphsOfAPageAndOfPages) {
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
                                "300", "--page", "8.5x11", "--margin", "1", "--wrap", "--text",
                                dir.Path("text.txt"), "-o", dir.Path("page.pbm")});
  ASSERT_EQ(g.exitCode, 0) << g.err;
  tvkcli::Page page;
  ASSERT_TRUE(tvkcli::ReadPage(dir.Path("page.pbm"), page).ok);
  const size_t stride = static_cast<size_t>(page.BytesPerRow());
  ASSERT_TRUE(WriteBilevelTiff(
      dir.Path("two.tif"), static_cast<uint32_t>(page.width), static_cast<uint32_t>(page.rows),
      COMPRESSION_CCITTFAX4,
      [&](uint32_t y, std::vector<uint8_t>& row) {
        std::copy_n(page.bits.begin() + y * stride, stride, row.begin());
      },
      300, 2));
  const auto read = [&](const std::string& file) {
    return RunProgram(
        {BuildPath("cli/tarvisk"), "--quiet", "--data", BuildPath("data"), "--dpi", "300", file});
  };
  ProcessResult one = read(dir.Path("page.pbm"));
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const ReadParagraphs p = Paragraphs(one.out);
  ASSERT_EQ(p.blanks.size(), 1u) << one.out;
  EXPECT_EQ(p.openers, (std::vector<std::string>{"The", "On"})) << one.out;
  EXPECT_GE(p.blanks[0], 2u) << "the first paragraph's lines stay together";

  ProcessResult two = read(dir.Path("two.tif"));
  ASSERT_EQ(two.exitCode, 0) << two.err;
  EXPECT_EQ(two.out, one.out + "\n" + one.out);
}

}  // namespace
}  // namespace tvkclitest
