// The measurements behind the contextual fixes, on drawn glyphs: stems of
// several shapes, "b" and "h", dotted and dotless stems, period and comma
// marks. Medians are held against sorting, the stem fit against exact
// lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "recog/char_fixes.h"
#include "tests/refs/glyph_drawings.h"

namespace tvk {
namespace {

// The fixed seed and a plain modulo, not a library distribution, give the same values on each
// platform, so a failing length can be repeated.
TEST(MedianSelect, AgreesWithSorting) {
  std::mt19937 rng(7);
  for (int n = 1; n <= 40; ++n) {
    std::vector<int> v(n);
    for (int& x : v) x = static_cast<int>(rng() % 9);  // many repeats
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    // For an even n the index n / 2 picks the upper of the two middle values: with n = 4 the third
    // smallest is wanted, not an average.
    EXPECT_EQ(MedianSelect(v.data(), n), sorted[n / 2]) << n;
  }
}

TEST(PeriodComma, RatioOfHeightToRowWidth) {
  struct Case {
    const char* why;
    int rows, xDpi, yDpi;
    // One width for each row, so its size equals rows. A 20 x 10 mark comes to a ratio of 2, a 12
    // x 7 one to about 1.7, between period and comma. At 4 x 2 the ratio is 2 again and endsAlike
    // tips the choice.
    std::vector<int> spans;
    bool endsAlike;
    PeriodCommaPick want;
  } cases[] = {
      {"round dot", 10, 300, 300, {8, 10, 10, 10, 10, 10, 10, 10, 10, 8}, false, PeriodCommaPick::kPeriod},
      {"twice as tall as wide at a large size: a comma", 20, 300, 300, std::vector<int>(20, 10), false,
       PeriodCommaPick::kComma},
      {"4 x 2 mark with like ends: a period", 4, 300, 300, {2, 2, 2, 2}, true, PeriodCommaPick::kPeriod},
      {"4 x 2 mark with unlike ends: a comma", 4, 300, 300, {2, 2, 2, 2}, false, PeriodCommaPick::kComma},
      {"small mark in the doubtful band counts as a period",
       6,
       300,
       300,
       {4, 4, 4, 4, 4, 4},
       false,
       PeriodCommaPick::kPeriod},
      {"tall doubtful mark decides nothing", 12, 300, 300, std::vector<int>(12, 7), false,
       PeriodCommaPick::kNone},
      {"rows of a 600-dpi-high scan count half", 20, 300, 600, std::vector<int>(20, 10), false,
       PeriodCommaPick::kPeriod},
  };
  for (Case& c : cases)
    EXPECT_EQ(PeriodCommaChoice(PeriodCommaRatio(c.rows, c.xDpi, c.yDpi, c.spans.data(),
                                                 static_cast<int>(c.spans.size()), c.endsAlike)),
              c.want)
        << c.why;
}

// A mark as a scanner sees it: the shape sampled 4 x 4 per pixel after a
// turn by `degrees` about its centre, a pixel black from half coverage.
// The rows' leftmost and rightmost black columns, top row first; rows
// without ink are left out.
struct RowExtents {
  std::vector<int> first, last;
};

template <class Inside>
RowExtents RenderMark(double degrees, Inside inside) {
  constexpr int kSize = 40, kSub = 4;
  const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  RowExtents out;
  for (int y = 0; y < kSize; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < kSize; ++x) {
      int hits = 0;
      for (int i = 0; i < kSub * kSub; ++i) {
        const double px = x + (i % kSub + 0.5) / kSub - kSize / 2.0,
                     py = y + (i / kSub + 0.5) / kSub - kSize / 2.0;
        hits += inside(c * px + s * py, -s * px + c * py);
      }
      if (2 * hits < kSub * kSub) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    out.first.push_back(first);
    out.last.push_back(last);
  }
  return out;
}

// Periods (round and square dots) and commas (a round head with a tail
// curling down to the left, a slanted wedge a third of the x-height tall,
// and, from an x-height of 20 rows, a wedge just short enough to pass the
// height limit, which only its lean tells from a dot) at three x-heights
// and tilts up to two degrees either way: every dot is upright, no comma
// is, even with its bottom on the baseline (the worst case: a comma reaches
// below it).
TEST(PeriodComma, UprightDotByTheLinesMeasures) {
  for (int xHeight : {14, 20, 27}) {
    const double d = 0.22 * xHeight;  // a dot's size
    auto roundDot = [&](double x, double y) { return x * x + y * y <= d * d / 4; };
    auto squareDot = [&](double x, double y) { return std::abs(x) <= 0.35 * d && std::abs(y) <= d / 2; };
    auto roundComma = [&](double x, double y) {
      if (x * x + y * y <= d * d / 4) return true;
      const double t = y / (1.3 * d);  // the tail, from the head's right side down to the left
      return t >= 0 && t <= 1 && std::abs(x - (d / 4 - 0.6 * d * t)) <= d * (0.3 - 0.15 * t);
    };
    // A parallelogram `tall` x-heights tall leaning four columns in nine rows.
    auto wedge = [&](double tall) {
      return [&, tall](double x, double y) {
        return std::abs(y) <= tall * xHeight / 2 && std::abs(x + y / 2.25) <= 0.3 * d;
      };
    };
    for (double degrees : {-2.0, -1.0, 0.0, 1.0, 1.5, 2.0}) {
      std::vector<RowExtents> dots = {RenderMark(degrees, roundDot), RenderMark(degrees, squareDot)};
      std::vector<RowExtents> commas = {RenderMark(degrees, roundComma), RenderMark(degrees, wedge(0.34))};
      if (xHeight >= 20) commas.push_back(RenderMark(degrees, wedge(0.29)));
      for (const RowExtents& m : dots)
        EXPECT_TRUE(MarkIsUprightDot(m.last.data(), static_cast<int>(m.first.size()), xHeight, 0))
            << "dot, x-height " << xHeight << ", " << degrees << " degrees";
      for (size_t i = 0; i < commas.size(); ++i)
        EXPECT_FALSE(
            MarkIsUprightDot(commas[i].last.data(), static_cast<int>(commas[i].first.size()), xHeight, 0))
            << "comma " << i << ", x-height " << xHeight << ", " << degrees << " degrees";
    }
  }
}

TEST(PeriodComma, UprightDotHeightAndDepthLimitsAndBadInput) {
  const std::vector<int> last(7, 12);
  EXPECT_TRUE(MarkIsUprightDot(last.data(), 6, 20, 0)) << "6 rows of 20 on the baseline: a dot";
  EXPECT_FALSE(MarkIsUprightDot(last.data(), 7, 20, 0)) << "7 rows of 20: too tall";
  EXPECT_TRUE(MarkIsUprightDot(last.data(), 6, 20, 1)) << "a row below the baseline of 20";
  EXPECT_FALSE(MarkIsUprightDot(last.data(), 6, 20, 2)) << "two rows below: a comma's reach";
  EXPECT_TRUE(MarkIsUprightDot(last.data(), 6, 27, 2)) << "two rows below a baseline of 27";
  EXPECT_FALSE(MarkIsUprightDot(last.data(), 0, 20, 0));
  EXPECT_FALSE(MarkIsUprightDot(last.data(), 6, 0, 0));
}

TEST(Fractions, ReduceAndLimit) {
  struct Case {
    // 1000/33 has a denominator over 16, so it becomes 16000 / 33 = 484, cut towards zero, over
    // 16. 100/48 only loses its common factor 4. The sign ends up on the numerator whichever side
    // it came in on, and the last result stays 48/16 instead of being reduced again to 3/1.
    Frac in, want;
  } cases[] = {
      {{100, 48}, {25, 12}},
      {{1000, 33}, {1000 * 16 / 33, 16}},
      {{-1000, 33}, {-(1000 * 16 / 33), 16}},
      {{1000, -33}, {-(1000 * 16 / 33), 16}},
      {{int64_t{3} << 40, (int64_t{1} << 40) + 1}, {48, 16}},  // halved down first, then about 3
  };
  for (const Case& c : cases) {
    const Frac f = FracLimit(c.in);
    EXPECT_EQ(f.num, c.want.num) << c.in.num << "/" << c.in.den;
    EXPECT_EQ(f.den, c.want.den) << c.in.num << "/" << c.in.den;
  }
  // Half of 3 puts the line at 1.5; less 1 that is +0.5, less 2 it is -0.5, so the pair covers a
  // tie of either sign.
  EXPECT_EQ(StemDeviation({1, 2}, 3, {0, 1}, 1), 1) << "+0.5 rounds away from zero";
  EXPECT_EQ(StemDeviation({1, 2}, 3, {0, 1}, 2), -1) << "-0.5 rounds away from zero";
}

// A stem drawn as rows of "...###..." strings: its left and right profiles.
struct Stem {
  // One entry for each row in both, with -1 pushed into both when a row has no ink, so that the
  // indices stay level. The right profile holds the last ink column itself, not the one after it.
  std::vector<int> left, right;
  explicit Stem(const std::vector<std::string>& rows) {
    for (const std::string& r : rows) {
      const size_t a = r.find('#'), b = r.rfind('#');
      left.push_back(a == std::string::npos ? -1 : static_cast<int>(a));
      right.push_back(b == std::string::npos ? -1 : static_cast<int>(b));
    }
  }
  const char* Shape() const {
    return StemShapeClass(static_cast<int>(left.size()), left.data(), right.data());
  }
};

std::vector<std::string> Bar(int rows, int serifRows, const std::string& top, const std::string& mid,
                             const std::string& bottom) {
  std::vector<std::string> v;
  // With 30 rows and 7 serif rows the top fills rows 0 to 6 and the bottom rows 23 to 29. With 0
  // serif rows neither string is used, so callers may pass them empty.
  for (int y = 0; y < rows; ++y) v.push_back(y < serifRows ? top : y >= rows - serifRows ? bottom : mid);
  return v;
}

TEST(StemShape, CornerBulgesChooseTheReadingsToDemote) {
  CharAltInit();
  struct Case {
    const char* why;
    std::vector<std::string> rows;
    const char* want;
  } cases[] = {
      {"straight bar demotes 1", Bar(30, 0, "", "..###..", ""), "1"},
      {"feet on all four corners demote l, 1 and i", Bar(30, 7, "#######", "..###..", "#######"), "l1i"},
      {"a flag at the top left demotes I", Bar(30, 7, "#####..", "..###..", "..###.."), "I"},
  };
  for (const Case& c : cases) {
    // The Stem is destroyed at the end of this statement while got is still read below, so the
    // returned string must not live in its profiles.
    const char* got = Stem(c.rows).Shape();
    ASSERT_NE(got, nullptr) << c.why;
    EXPECT_STREQ(got, c.want) << c.why;
  }
  // An italic bar: no edge is straight, the least-squares lines fit it.
  std::vector<std::string> slanted;
  // The indent falls from 12 to 3, one column every three rows, so each edge stays within a column
  // of a straight line.
  for (int y = 0; y < 30; ++y) slanted.push_back(std::string(12 - y / 3, '.') + "###");
  EXPECT_STREQ(Stem(slanted).Shape(), "1");
  // Edges that wander far off any line fit nowhere.
  std::vector<std::string> ragged;
  for (int y = 0; y < 30; ++y) ragged.push_back(std::string((y * 7) % 11, '.') + "###");
  EXPECT_EQ(Stem(ragged).Shape(), nullptr);
}

// The lowest ink row of each column of a drawing.
std::vector<int> LowestInk(const std::vector<std::string>& rows) {
  // A column without ink keeps -1. The first row sets the width, so there must be a first row and
  // no later one may be wider.
  std::vector<int> b(rows[0].size(), -1);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') b[x] = static_cast<int>(y);
  return b;
}

TEST(BhMeasures, OpenBottomAndRoundRight) {
  const std::vector<std::string> h = DrawnH(), b = DrawnB();
  const std::vector<int> bh = LowestInk(h), bb = LowestInk(b);
  const int w = 9, height = 14, s = 2, t = 2;
  EXPECT_TRUE(OpenBottomTest(bh.data(), w, height, s, t)) << "h: the arch stops short of the bottom";
  EXPECT_FALSE(OpenBottomTest(bb.data(), w, height, s, t)) << "b: the bowl closes at the bottom";
  EXPECT_TRUE(RoundRightTest(bb.data(), w, height, s)) << "b: its right side rounds off";
  std::vector<std::string> square = DrawnB();
  square[12] = square[13] = "#########";
  const std::vector<int> bs = LowestInk(square);
  EXPECT_FALSE(RoundRightTest(bs.data(), w, height, s)) << "a square foot is not round";
  // A monospace h at 200 dpi: the right leg is one column wide, its inner
  // edge as high as the arch; still an open bottom, not a b.
  std::vector<std::string> thin = {"##.......", "##.......", "##.......", "##.......",
                                   "##.......", "##.####..", "###...##.", "##......#"};
  for (int i = 0; i < 6; ++i) thin.push_back("##......#");
  const std::vector<int> bt = LowestInk(thin);
  EXPECT_TRUE(OpenBottomTest(bt.data(), w, height, s, t)) << "h with a one-column leg";
  thin.back() = "#########";
  const std::vector<int> closed = LowestInk(thin);
  EXPECT_FALSE(OpenBottomTest(closed.data(), w, height, s, t)) << "a foot across the bottom closes it";
}

TEST(DotlessI, DotAboveAGapAtXHeight) {
  WordRefRecord r;
  RefRecordReset(&r);
  r.band[kBandCap].line = 90;
  r.band[kBandX].line = 100;
  r.band[kBandBaseline].line = 120;
  auto stem = [](int rows, std::initializer_list<std::pair<int, int>> gaps) {
    // Gaps are half-open: {3, 4} clears row 3 alone. The row count has to equal bottom - top + 1,
    // as 92 to 120 gives 29.
    std::vector<uint16_t> ink(rows, 3);
    for (auto [from, to] : gaps) std::fill(ink.begin() + from, ink.begin() + to, 0);
    return ink;
  };
  struct Case {
    const char* why;
    int top, bottom, strokeWidth;
    std::vector<uint16_t> ink;
    bool descenders, want;
  } cases[] = {
      {"dot, one-row gap, stem", 92, 120, 3, stem(29, {{3, 4}}), false, true},
      {"an unbroken stem", 92, 120, 3, stem(29, {}), false, false},
      {"a part above the gap taller than a dot", 89, 120, 1, stem(32, {{6, 7}}), false, false},
      {"a stroke descending past the descender middle", 92, 127, 3, stem(36, {{3, 4}}), true, false},
      {"a stem whose top is below the x-band middle", 96, 120, 3, stem(25, {{1, 2}}), false, false},
  };
  for (Case& c : cases) {
    // The record is shared by the cases and not reset, so a descender band set here stays for the
    // case that follows; a case that needs it absent belongs before this one.
    if (c.descenders) {
      r.band[kBandDescender].line = 128;
      r.band[kBandDescender].count = 1;
    }
    // Thins the six rows above the gap at row 6 to the stroke width of 1, so that part is a tall
    // sliver and not a dot.
    if (c.ink.size() > 0 && c.strokeWidth == 1) std::fill(c.ink.begin(), c.ink.begin() + 6, 1);
    EXPECT_EQ(DotGapHolds(c.top, c.bottom, 3, c.strokeWidth, c.ink.data(), r), c.want) << c.why;
  }
}

TEST(ClassRun, LowerCaseWordsWithAnI) {
  using R = RunChar;
  struct Case {
    const char* why;
    std::vector<R> chars;
    bool want;
  } cases[] = {
      {"lower-case word", {R::kLower, R::kLower, R::kLower}, true},
      {"an I followed by a lower-case letter", {R::kLower, R::kCapitalI, R::kLower, R::kOther}, true},
      {"a capital first", {R::kCapitalI, R::kLower}, false},
      {"a hyphen without an I before it", {R::kLower, R::kOther, R::kLower}, false},
      {"a trailing I", {R::kLower, R::kLower, R::kCapitalI}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassRunHolds(c.chars.data(), static_cast<int>(c.chars.size())), c.want) << c.why;
}

}  // namespace
}  // namespace tvk
