// Typed underscores beside underlined words, through the command line: a
// rendered page whose lines hold underscores inside words, at a word's
// start, alone and in a run, with underlines drawn under other words of
// the same lines (one pixel below the base line, so that descenders cross
// them). Every underscore is read where it was typed and the underlines
// add none, in a serif and a sans face at 200 and 300 dpi. Points on a
// fill-in line whose tails the rule hides at 200 dpi read as commas before
// a lower-case word and stay full stops before a capital.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

// A line of text and the words (by index) drawn underlined.
struct UnderscoreLine {
  const char* what;
  const char* text;
  std::vector<size_t> underlined;
};

const UnderscoreLine kLines[] = {
    {"inside words", "type my_file_name here quickly", {2}},
    {"at a word's start", "the _start flag is up", {0, 2}},
    {"alone", "fill _ in the gap, joyfully", {4}},
    {"a run", "sign ____ below, happy", {2}},
    {"two words with one each", "copy x_y and a_b by night", {2, 5}},
    {"in a short word with a descender", "value a_b is set to x_y and my_name", {0}},
};

struct Bitmap {
  int width = 0, rows = 0, stride = 0;
  std::vector<uint8_t> bits;
  bool Get(int x, int y) const { return bits[static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8) & 1; }
  void Set(int x, int y) {
    bits[static_cast<size_t>(y * stride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
};

bool ReadPbm(const std::string& bytes, Bitmap* b) {
  std::istringstream in(bytes);
  std::string magic;
  in >> magic >> b->width >> b->rows;
  if (magic != "P4" || b->width <= 0 || b->rows <= 0) return false;
  in.get();
  b->stride = (b->width + 7) / 8;
  const size_t size = static_cast<size_t>(b->stride) * static_cast<size_t>(b->rows);
  const size_t at = static_cast<size_t>(in.tellg());
  if (bytes.size() < at + size) return false;
  b->bits.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return true;
}

std::string PbmBytes(const Bitmap& b) {
  return "P4\n" + std::to_string(b.width) + " " + std::to_string(b.rows) + "\n" +
         std::string(b.bits.begin(), b.bits.end());
}

struct Band {
  int top, bottom, base;
};

// The bands of inked rows (gaps of at most `join` rows bridged, so that an
// underscore below a line stays with it); the base line is the last row
// holding at least a third of the band's densest row.
std::vector<Band> TextBands(const Bitmap& b, int join) {
  std::vector<int> ink(static_cast<size_t>(b.rows), 0);
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.width; ++x) ink[static_cast<size_t>(y)] += b.Get(x, y);
  std::vector<Band> bands;
  for (int y = 0; y < b.rows; ++y) {
    if (!ink[static_cast<size_t>(y)]) continue;
    if (!bands.empty() && y - bands.back().bottom <= join + 1) bands.back().bottom = y;
    else bands.push_back({y, y, y});
  }
  for (Band& band : bands) {
    const int peak = *std::max_element(ink.begin() + band.top, ink.begin() + band.bottom + 1);
    for (int y = band.top; y <= band.bottom; ++y)
      if (3 * ink[static_cast<size_t>(y)] >= peak) band.base = y;
  }
  return bands;
}

// The column stretches of a band split at white gaps of `gap` or more.
std::vector<std::pair<int, int>> InkWords(const Bitmap& b, const Band& band, int gap) {
  std::vector<std::pair<int, int>> words;
  int white = gap;
  for (int x = 0; x < b.width; ++x) {
    bool inked = false;
    for (int y = band.top; y <= band.bottom && !inked; ++y) inked = b.Get(x, y);
    if (!inked) {
      ++white;
      continue;
    }
    if (white >= gap) words.push_back({x, x});
    words.back().second = x;
    white = 0;
  }
  return words;
}

// The line's underscores as its words show them: each word with its other
// characters folded to one "a" a stretch and a run of underscores to "_"
// for one, "__" for more (a long run is read as a rule, its count the
// line's character cells it spans).
std::string UnderscorePattern(const std::string& line) {
  std::string out;
  for (const std::string& word : Words(line)) {
    out += out.empty() ? "" : " ";
    for (size_t i = 0, end = 0; i < word.size(); i = end) {
      const bool bar = word[i] == '_';
      end = i;
      while (end < word.size() && (word[end] == '_') == bar) ++end;
      out += !bar ? "a" : end - i == 1 ? "_" : "__";
    }
  }
  return out;
}

TEST(UnderscorePages, TypedUnderscoresAreReadBesideUnderlinedWords) {
  const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
  for (const char* face : {"DejaVuSerif.ttf", "DejaVuSans.ttf"})
    for (int dpi : {200, 300}) {
      SCOPED_TRACE(std::string(face) + " at " + std::to_string(dpi) + " dpi");
      TempDir dir;
      std::string text;
      for (const UnderscoreLine& l : kLines) text += std::string(l.text) + "\n";
      const std::string dots = std::to_string(dpi);
      // The page, and the same lines with x for every underscore: the base
      // lines come from the letters alone (a run of underscores would pass
      // for the densest low row).
      Bitmap b, letters;
      for (Bitmap* into : {&b, &letters}) {
        std::string t = text;
        if (into == &letters) std::replace(t.begin(), t.end(), '_', 'x');
        WriteFile(dir.Path("text.txt"), t);
        const ProcessResult page =
            RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", kFonts + face, "--text",
                        dir.Path("text.txt"), "--dpi", dots, "--page", "6x3.5", "--margin", "0.4", "--points",
                        "12", "-o", dir.Path("page.pbm")});
        ASSERT_EQ(page.exitCode, 0) << page.err;
        ASSERT_TRUE(ReadPbm(ReadFile(dir.Path("page.pbm")), into));
      }
      std::vector<Band> bands = TextBands(b, dpi / 100);
      const std::vector<Band> letterBands = TextBands(letters, dpi / 100);
      ASSERT_EQ(letterBands.size(), bands.size());
      for (size_t i = 0; i < bands.size(); ++i) bands[i].base = letterBands[i].base;
      ASSERT_EQ(bands.size(), std::size(kLines));
      const int thickness = std::max(2, dpi / 100);
      for (size_t i = 0; i < bands.size(); ++i) {
        const auto words = InkWords(b, bands[i], std::max(3, (bands[i].bottom - bands[i].top) / 3));
        ASSERT_EQ(words.size(), Words(kLines[i].text).size()) << kLines[i].text;
        for (size_t w : kLines[i].underlined)
          for (int y = bands[i].base + 1; y <= bands[i].base + thickness; ++y)
            for (int x = words[w].first; x <= words[w].second; ++x) b.Set(x, y);
      }
      WriteFile(dir.Path("ruled.pbm"), PbmBytes(b));
      const ProcessResult read =
          RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--dpi", dots, dir.Path("ruled.pbm")});
      ASSERT_EQ(read.exitCode, 0) << read.err;
      std::vector<std::string> got;
      for (const std::string& l : Lines(read.out))
        if (!Words(l).empty()) got.push_back(l);
      ASSERT_EQ(got.size(), std::size(kLines)) << read.out;
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(UnderscorePattern(got[i]), UnderscorePattern(kLines[i].text))
            << kLines[i].what << ": " << got[i];
    }
}

TEST(UnderscorePages, CommasWhoseTailsAFillInLineHidesAreRead) {
  // A face whose comma tails at 200 dpi lie wholly in the rule's rows.
  const std::string kFace = "/usr/share/fonts/opentype/quattrocento/Quattrocento-Regular.otf";
  const std::string kText =
      "The dear old keeper, near the harbour, wrote it down.\n"
      "The wind was high, the sea was grey, and nobody came.\n"
      "We waited, then we walked home. Later, it rained.\n";
  TempDir dir;
  WriteFile(dir.Path("text.txt"), kText);
  const ProcessResult page = RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", kFace,
                                         "--text", dir.Path("text.txt"), "--dpi", "200", "--page", "6x2",
                                         "--margin", "0.4", "--points", "10", "-o", dir.Path("page.pbm")});
  ASSERT_EQ(page.exitCode, 0) << page.err;
  Bitmap b;
  ASSERT_TRUE(ReadPbm(ReadFile(dir.Path("page.pbm")), &b));
  const std::vector<Band> bands = TextBands(b, 2);
  ASSERT_EQ(bands.size(), 3u);
  for (const Band& band : bands) {
    const auto words = InkWords(b, band, std::max(3, (band.bottom - band.top) / 3));
    ASSERT_FALSE(words.empty());
    for (int y = band.base + 1; y <= band.base + 2; ++y)
      for (int x = words.front().first - 20; x <= words.back().second + 20; ++x) b.Set(x, y);
  }
  WriteFile(dir.Path("ruled.pbm"), PbmBytes(b));
  const ProcessResult read =
      RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--dpi", "200", dir.Path("ruled.pbm")});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  std::string marks;
  for (const char c : read.out)
    if (c == ',' || c == '.') marks += c;
  EXPECT_EQ(marks, ",,.,,.,.,.") << read.out;
}

}  // namespace
}  // namespace tvkclitest
