// Rules through the block cursor: rendered words with descenders, rules
// drawn through or under them. What the cursor hands to recognition is
// compared with the same words rendered without the rule: no fragment is the
// rule, the descender tails below it come through whole, the words keep
// nearly all their pixels (the rows touching the rule may stay with it) and
// little of the rule comes through; the tails of commas on the rule come
// through as well. A rule standing alone gives no fragment at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pageprep/rule_boxes.h"
#include "pageprep/rule_segments.h"
#include "tests/blocks/page_fixture.h"
#include "tools/blocks/block_run.h"
#include "tools/pagegen/page_renderer.h"

namespace tvk {
namespace {

struct Ink {
  int32_t width, rows;
  std::vector<uint8_t> on;  // one byte a pixel
  bool At(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < rows && on[y * width + x];
  }
};

// A face whose feet nearly meet and whose "g" loops cross a rule on a slant.
constexpr const char* kSerifFace = "/usr/share/fonts/opentype/quattrocento/Quattrocento-Regular.otf";

Ink RenderWords(const std::string& words, int dpi, double points, const char* font = "DejaVuSerif.ttf") {
  tvkpagegen::PageLayout layout;
  layout.dpi = dpi, layout.points = points, layout.margin = dpi / 2;
  layout.width = dpi * 6, layout.rows = dpi * 2;
  layout.fontFile = font[0] == '/' ? std::string(font) : blocktest::FontPath(font);
  tvkpagegen::Bitmap b;
  std::string error;
  EXPECT_TRUE(tvkpagegen::RenderPage(layout, {words}, b, error)) << error;
  Ink ink{b.width, b.rows, std::vector<uint8_t>(static_cast<size_t>(b.width) * b.rows, 0)};
  for (int32_t y = 0; y < b.rows; ++y)
    for (int32_t x = 0; x < b.width; ++x)
      ink.on[y * b.width + x] = (b.bits[y * b.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1;
  return ink;
}

// The base line: the row after which the ink drops the most.
int32_t BaseLine(const Ink& ink) {
  std::vector<int32_t> rows(ink.rows + 1, 0);
  for (int32_t y = 0; y < ink.rows; ++y)
    for (int32_t x = 0; x < ink.width; ++x) rows[y] += ink.At(x, y);
  int32_t base = 0;
  for (int32_t y = 0; y < ink.rows; ++y)
    if (rows[y] - rows[y + 1] > rows[base] - rows[base + 1]) base = y;
  return base;
}

tvkblocks::Page ToPage(const Ink& ink, int dpi) {
  tvkblocks::Page p;
  p.width = ink.width, p.rows = ink.rows, p.xDpi = p.yDpi = dpi;
  const int32_t stride = (ink.width + 7) / 8;
  p.bits.assign(static_cast<size_t>(stride) * ink.rows, 0);
  for (int32_t y = 0; y < ink.rows; ++y)
    for (int32_t x = 0; x < ink.width; ++x)
      if (ink.At(x, y)) p.bits[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return p;
}

struct Handed {
  Ink ink;
  int32_t widest = 0;
};
Handed Fragments(const Ink& page, int dpi) {
  tvkblocks::Engine engine;
  EXPECT_TRUE(engine.Started());
  const tvkblocks::RunResult r = engine.Run(ToPage(page, dpi), {});
  EXPECT_EQ(r.status, 0);
  Handed h{{page.width, page.rows, std::vector<uint8_t>(page.on.size(), 0)}};
  for (const auto& line : r.lines)
    for (const auto& f : line.fragments) {
      h.widest = std::max<int32_t>(h.widest, f.box.right - f.box.left + 1);
      for (const auto& s : f.spans)
        for (int32_t x = s.first; x <= s.last; ++x) h.ink.on[s.row * page.width + x] = 1;
    }
  return h;
}

// Pixels of the words (and of their descender tails from index tailFrom
// on) and of the rules alone, and how many of each the fragments hold.
struct Tally {
  int64_t words = 0, kept = 0, tails = 0, tailsKept = 0, rule = 0, ruleKept = 0, invented = 0;
};
Tally Count(const Ink& plain, const Ink& ruled, const Ink& handed, size_t tailFrom) {
  Tally t;
  for (size_t i = 0; i < plain.on.size(); ++i) {
    t.words += plain.on[i], t.kept += plain.on[i] && handed.on[i];
    if (i >= tailFrom) t.tails += plain.on[i], t.tailsKept += plain.on[i] && handed.on[i];
    const bool rule = ruled.on[i] && !plain.on[i];
    t.rule += rule, t.ruleKept += rule && handed.on[i];
    t.invented += handed.on[i] && !ruled.on[i];
  }
  return t;
}

TEST(RuleSplit, UnderlinedWordsComeThroughWithoutTheirRule) {
  struct Case {
    const char* words;
    int dpi;
    double points;
    int32_t below, thickness;  // rule rows below the base line
    const char* font = "DejaVuSerif.ttf";
  } cases[] = {
      {"jumpy gypsy quips", 300, 14, 2, 3},
      {"jumpy gypsy quips", 300, 14, 6, 4},
      {"quaint jiggly pygmy", 200, 14, 1, 2},
      {"hoping, yes: gladly", 300, 11, 3, 3},
      {"filling in limits and jiggly", 300, 12, 1, 3},
      // Letters a column apart ("rn", "ry") stay apart under a rule.
      {"corner very hurry", 200, 11, 1, 2},
      // Commas crossing the rule: their tails below it are shorter than a
      // descender's and lean.
      {"dear, near, fear, hear", 200, 12, 1, 2},
      {"dear, near, fear, hear", 300, 11, 1, 3},
      // Loops that cross the rule on a slant.
      {"light eight signs gong", 200, 11, 1, 2, kSerifFace},
      {"light eight signs gong", 300, 10, 1, 3, kSerifFace},
  };
  for (const Case& c : cases) {
    const Ink plain = RenderWords(c.words, c.dpi, c.points, c.font);
    const int32_t base = BaseLine(plain);
    int32_t left = plain.width, right = 0;
    for (int32_t y = 0; y < plain.rows; ++y)
      for (int32_t x = 0; x < plain.width; ++x)
        if (plain.At(x, y)) left = std::min(left, x), right = std::max(right, x);
    Ink ruled = plain;
    for (int32_t y = base + c.below; y < base + c.below + c.thickness; ++y)
      for (int32_t x = left - 10; x <= right + 10; ++x) ruled.on[y * ruled.width + x] = 1;
    const Handed h = Fragments(ruled, c.dpi);
    // The rows just above and below the rule touch it and may stay with it.
    const size_t tailFrom = static_cast<size_t>(base + c.below + c.thickness + 1) * plain.width;
    const Tally t = Count(plain, ruled, h.ink, tailFrom);
    SCOPED_TRACE(std::string(c.words) + " at " + std::to_string(c.dpi));
    EXPECT_LT(h.widest, (right - left) / 2) << "no fragment is the rule";
    EXPECT_GT(t.tails, 0);
    EXPECT_EQ(t.tailsKept, t.tails) << "the descenders below the rule come through";
    EXPECT_GE(t.kept, t.words * 95 / 100) << "the words keep their pixels";
    EXPECT_LE(t.ruleKept, t.rule / 5) << "the rule stays out";
    EXPECT_EQ(t.invented, 0) << "no pixel is added to the words";
  }
}

// Column ranges of the words of a rendered line: inked columns split at
// white gaps of at least gap columns.
std::vector<std::pair<int32_t, int32_t>> WordColumns(const Ink& ink, int32_t gap) {
  std::vector<std::pair<int32_t, int32_t>> words;
  int32_t white = gap;
  for (int32_t x = 0; x < ink.width; ++x) {
    bool inked = false;
    for (int32_t y = 0; y < ink.rows && !inked; ++y) inked = ink.At(x, y);
    if (!inked) {
      ++white;
      continue;
    }
    if (white >= gap) words.emplace_back(x, x);
    words.back().second = x, white = 0;
  }
  return words;
}

TEST(RuleSplit, ShortUnderlinedWordsLoseTheirRuleAmongPlainWords) {
  struct Case {
    const char* words;
    std::vector<int> underlined;  // word indexes
    int dpi;
    double points;
  } cases[] = {
      {"we go to the sea by bus", {2, 3, 5}, 300, 12},
      {"we go to the sea by bus", {2, 3, 5}, 200, 11},
      {"a pig and an ox ran", {1, 2, 4}, 300, 10},
      // One-letter words, a digit and a letter with a foot serif.
      {"a pig saw a 7 on I am", {0, 3, 4, 6}, 300, 12},
      {"a pig saw a 7 on I am", {0, 3, 4, 6}, 200, 11},
      // A line of one short word.
      {"go", {0}, 300, 12},
      {"go", {0}, 200, 11},
      {"pig", {0}, 300, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.words) + " at " + std::to_string(c.dpi));
    const Ink plain = RenderWords(c.words, c.dpi, c.points);
    const int32_t base = BaseLine(plain), thickness = std::max(2, c.dpi / 100);
    const auto words = WordColumns(plain, c.dpi / 40);
    Ink ruled = plain;
    for (int k : c.underlined) {
      ASSERT_LT(static_cast<size_t>(k), words.size());
      for (int32_t y = base + 1; y <= base + thickness; ++y)
        for (int32_t x = words[k].first; x <= words[k].second; ++x) ruled.on[y * ruled.width + x] = 1;
    }
    const Handed h = Fragments(ruled, c.dpi);
    const size_t tailFrom = static_cast<size_t>(base + thickness + 2) * plain.width;
    const Tally t = Count(plain, ruled, h.ink, tailFrom);
    EXPECT_GT(t.tails, 0);
    EXPECT_EQ(t.tailsKept, t.tails) << "the descenders below the rules come through";
    EXPECT_GE(t.kept, t.words * 98 / 100) << "the words keep their pixels";
    EXPECT_LE(t.ruleKept, t.rule / 10) << "the rules stay out";
    EXPECT_EQ(t.invented, 0) << "no pixel is added to the words";
  }
}

// A rule drawn under the words, its first row just below the base line or
// below the lowest ink: the words' pixels above it that the fragments hold,
// of all there are.
void ExpectRowsAboveTheRuleKept(const char* words, int dpi, bool underDescenders,
                                const char* font = "DejaVuSerif.ttf", double points = 11) {
  SCOPED_TRACE(std::string(words) + " at " + std::to_string(dpi) + " in " + font);
  const Ink plain = RenderWords(words, dpi, points, font);
  int32_t top = BaseLine(plain) + 1, left = plain.width, right = 0;
  for (int32_t y = 0; y < plain.rows; ++y)
    for (int32_t x = 0; x < plain.width; ++x)
      if (plain.At(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        if (underDescenders) top = std::max(top, y + 1);
      }
  Ink ruled = plain;
  for (int32_t y = top; y < top + std::max(2, dpi / 100); ++y)
    for (int32_t x = left - 20; x <= right + 20; ++x) ruled.on[y * ruled.width + x] = 1;
  const Handed h = Fragments(ruled, dpi);
  int64_t above = 0, kept = 0;
  for (int32_t y = 0; y < top; ++y)
    for (int32_t x = 0; x < plain.width; ++x)
      above += plain.At(x, y), kept += plain.At(x, y) && h.ink.At(x, y);
  EXPECT_GT(above, 0);
  EXPECT_EQ(kept, above) << "the letters keep their rows on the rule";
  EXPECT_LT(h.widest, (right - left) / 2) << "no fragment is the rule";
}

// The round bottoms, points and commas resting on a fill-in line.
TEST(RuleSplit, LettersOnAFillInLineKeepEveryRow) {
  for (const int dpi : {200, 300}) {
    ExpectRowsAboveTheRuleKept("dusk. extra, cool art.", dpi, false);
    // Feet a pixel or two apart, and bowls wider than the strokes they end.
    ExpectRowsAboveTheRuleKept("in fruit, light eight signs", dpi, false, kSerifFace);
    // Full stops of two rows.
    ExpectRowsAboveTheRuleKept("back again. so. on.", dpi, false, kSerifFace, 10);
  }
}

// The tapering tails resting on a table rule.
TEST(RuleSplit, DescendersOnATableRuleKeepEveryRow) {
  for (const int dpi : {200, 300}) ExpectRowsAboveTheRuleKept("Quarry every jury pig", dpi, true);
}

TEST(RuleSplit, LettersWithFeetAndBarsKeepEveryPixelWithoutARule) {
  // Feet and bars on the base line and descender loops look like a short
  // rule under one letter: a line without rules comes through untouched.
  for (const char* font :
       {"DejaVuSansMono.ttf", "DejaVuSerif.ttf", "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf"})
    for (const int dpi : {200, 300}) {
      SCOPED_TRACE(std::string(font) + " at " + std::to_string(dpi));
      const Ink plain = RenderWords("lil jig LIZ 2 E i l g 7 Z walk blue lake", dpi, 11, font);
      const Handed h = Fragments(plain, dpi);
      int64_t lost = 0, added = 0;
      for (size_t i = 0; i < plain.on.size(); ++i)
        lost += plain.on[i] && !h.ink.on[i], added += h.ink.on[i] && !plain.on[i];
      EXPECT_EQ(lost, 0);
      EXPECT_EQ(added, 0);
    }
}

// A fill-in line reaching past the words with an upright mark at each end:
// the marks stay with the rule and the words come through.
TEST(RuleSplit, TheEndMarksOfAFillInLineStayWithIt) {
  for (const int dpi : {200, 300})
    for (const char* font : {"DejaVuSerif.ttf", "DejaVuSans.ttf"}) {
      SCOPED_TRACE(std::string(font) + " at " + std::to_string(dpi));
      const Ink plain = RenderWords("Name of the applicant in full", dpi, 11, font);
      const int32_t base = BaseLine(plain), t = std::max(2, dpi / 100), pad = dpi / 30;
      const auto words = WordColumns(plain, dpi / 40);
      ASSERT_FALSE(words.empty());
      const int32_t x0 = words.front().first - pad, x1 = words.back().second + pad;
      Ink ruled = plain;
      auto fill = [&](int32_t l, int32_t tp, int32_t r, int32_t b) {
        for (int32_t y = tp; y <= b; ++y)
          for (int32_t x = l; x <= r; ++x) ruled.on[y * ruled.width + x] = 1;
      };
      fill(x0, base + 1, x1, base + t);
      fill(x0, base + 1 - 2 * pad, x0 + t - 1, base + t);
      fill(x1 - t + 1, base + 1 - 2 * pad, x1, base + t);
      const Handed h = Fragments(ruled, dpi);
      const Tally c = Count(plain, ruled, h.ink, plain.on.size());
      int64_t marks = 0;
      for (int32_t y = base + 1 - 2 * pad; y <= base + t; ++y)
        for (int32_t dx = 0; dx < t; ++dx) marks += h.ink.At(x0 + dx, y) + h.ink.At(x1 - dx, y);
      EXPECT_EQ(marks, 0) << "the marks do not come through";
      EXPECT_LE(c.ruleKept, c.rule / 20) << "the rule stays out";
      EXPECT_GE(c.kept, c.words * 98 / 100) << "the words keep their pixels";
    }
}

// The words on a fill-in line t rows thick just below the base line,
// reaching 10 columns past the first and the last word.
Ink FillInLine(const Ink& plain, int32_t base, int32_t t,
               const std::vector<std::pair<int32_t, int32_t>>& words) {
  Ink ruled = plain;
  for (int32_t y = base + 1; y <= base + t; ++y)
    for (int32_t x = words.front().first - 10; x <= words.back().second + 10; ++x)
      ruled.on[y * ruled.width + x] = 1;
  return ruled;
}

// A tail that curves back under its letter's bowl ("y" in a geometric
// sans) leaves white between a fill-in line and itself: the rule under the
// bowl stays with the line, so that the letter gains no loop. Rule pixels
// come back only near the columns where the letters cross the rule.
TEST(RuleSplit, TailsCurvingUnderABowlGainNoLoop) {
  constexpr const char* kRoundFace = "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf";
  for (const int dpi : {200, 300})
    for (const double points : {10.0, 11.0, 12.0}) {
      SCOPED_TRACE(std::to_string(points) + " points at " + std::to_string(dpi));
      const int32_t t = std::max(2, dpi / 100);
      const Ink plain = RenderWords("by day every way", dpi, points, kRoundFace);
      const int32_t base = BaseLine(plain);
      const auto words = WordColumns(plain, dpi / 40);
      ASSERT_FALSE(words.empty());
      const Handed h = Fragments(FillInLine(plain, base, t, words), dpi);
      std::vector<bool> crossed(static_cast<size_t>(plain.width), false);
      for (int32_t x = 0; x < plain.width; ++x)
        for (int32_t y = base + 1; y <= base + t; ++y) crossed[x] = crossed[x] || plain.At(x, y);
      int64_t stray = 0;
      for (int32_t x = 0; x < plain.width; ++x) {
        bool near = false;
        for (int32_t d = -2; d <= 2; ++d)
          near = near || (x + d >= 0 && x + d < plain.width && crossed[x + d]);
        for (int32_t y = base + 1; y <= base + t; ++y) stray += !near && h.ink.At(x, y);
      }
      EXPECT_EQ(stray, 0);
    }
}

// A comma whose tail just comes out under a fill-in line keeps that tip.
TEST(RuleSplit, TheTipsOfCommasUnderAFillInLineStay) {
  const int dpi = 300, t = 3;
  const Ink plain = RenderWords("found, paint, frame, moon,", dpi, 11, kSerifFace);
  const int32_t base = BaseLine(plain);
  const auto words = WordColumns(plain, dpi / 40);
  ASSERT_FALSE(words.empty());
  const Handed h = Fragments(FillInLine(plain, base, t, words), dpi);
  int64_t tips = 0, kept = 0;
  for (const auto& [l, r] : words)
    for (int32_t x = r - dpi / 25; x <= r; ++x)
      tips += plain.At(x, base + t + 1), kept += plain.At(x, base + t + 1) && h.ink.At(x, base + t + 1);
  EXPECT_GT(tips, 0);
  EXPECT_EQ(kept, tips);
}

// Upright strokes and points flush with the ends of an underline are
// letters: the first and last inked columns of the words come through.
TEST(RuleSplit, LettersAtTheEndsOfAnUnderlineStay) {
  for (const int dpi : {200, 300})
    for (const char* words : {"if it.", "imply lit.", "in all"}) {
      SCOPED_TRACE(std::string(words) + " at " + std::to_string(dpi));
      const Ink plain = RenderWords(words, dpi, 11, "DejaVuSans.ttf");
      const int32_t base = BaseLine(plain), t = std::max(2, dpi / 100);
      Ink ruled = plain;
      for (const auto& [l, r] : WordColumns(plain, dpi / 40))
        for (int32_t y = base + 1; y <= base + t; ++y)
          for (int32_t x = l; x <= r; ++x) ruled.on[y * ruled.width + x] = 1;
      const Handed h = Fragments(ruled, dpi);
      for (const auto& [l, r] : WordColumns(plain, dpi / 40))
        for (const int32_t x : {l, r}) {
          bool kept = false;
          for (int32_t y = 0; y <= base && !kept; ++y) kept = plain.At(x, y) && h.ink.At(x, y);
          EXPECT_TRUE(kept) << "column " << x;
        }
    }
}

TEST(RuleSplit, ARuleAloneGivesNoFragment) {
  const int dpi = 300;
  Ink page{dpi * 6, dpi * 2, std::vector<uint8_t>(static_cast<size_t>(dpi) * 6 * dpi * 2, 0)};
  for (int32_t y = 300; y < 304; ++y)
    for (int32_t x = 200; x < 1500; ++x) page.on[y * page.width + x] = 1;
  EXPECT_EQ(Fragments(page, dpi).widest, 0);
  // The engine is gone: the ruling-line lists found on its page went with
  // it, so the next engine does not free their stale pointers.
  EXPECT_EQ(RuleBoxFirstH(), nullptr);
  EXPECT_EQ(RuleBoxFirstV(), nullptr);
  EXPECT_EQ(RuleSegmentFirstH(), nullptr);
}

}  // namespace
}  // namespace tvk
