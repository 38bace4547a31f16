// Bitmap statistics, block copies, rotation, long-run filters, count vectors
// and box helpers, held against per-pixel references on random bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "raster/count_vectors.h"
#include "raster/rast_stats.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using RastStatsTest = rtest::RasterTest;

// A frame of 32 pixels on every side satisfies the routines below that refuse thinner margins,
// namely the quarter turns and the vertical run histogram.
constexpr RastMargins kFrame{32, 32, 32, 32};

// Positions are counted in blocks of 32 pixels both across and down. Position (2, 1) therefore
// puts the 64 by 40 grid at columns 64 to 127 and rows 32 to 71 of the larger bitmap, and cutting
// at the same position must return the small grid unchanged.
TEST_F(RastStatsTest, PasteAndCutMoveWordBlocks) {
  std::mt19937 rng(7);
  const Grid small = rtest::RandomGrid(64, 40, rng, 0.5);
  const Grid bigStart = rtest::RandomGrid(200, 130, rng, 0.3);
  RastImage* s = rtest::ToRast(small, {0, 0, 32, 64});
  RastImage* b = rtest::ToRast(bigStart, {32, 32, 32, 32});
  ASSERT_EQ(RastPasteAt32(s, b, 2, 1), 0);
  Grid expect = bigStart;
  for (int32_t y = 0; y < small.h; ++y)
    for (int32_t x = 0; x < small.w; ++x) expect.at(64 + x, 32 + y) = small.at(x, y);
  EXPECT_EQ(rtest::FromRast(b), expect);

  RastImage* back = RastCreate(64, 40, {32, 32, 32, 32});
  ASSERT_EQ(RastCutAt32(b, back, 2, 1), 0);
  EXPECT_EQ(rtest::FromRast(back), small);

  // Block 7 would start at column 224 of a bitmap 200 wide. In the next check, block row 3 starts
  // at 96 and 96 + 40 = 136 exceeds the 130 rows, so a block that fits only in part is refused
  // too.
  EXPECT_EQ(RastPasteAt32(s, b, 7, 0), -1) << "past the right edge of big";
  EXPECT_EQ(RastPasteAt32(s, b, 0, 3), -1) << "past the bottom of big";
  EXPECT_EQ(RastCutAt32(b, back, -1, 0), -1) << "negative position";
  EXPECT_EQ(rtest::FromRast(b), expect) << "a refused paste writes nothing";
  RastFree(&s), RastFree(&b), RastFree(&back);
}

TEST_F(RastStatsTest, CountsAgreeWithPixelSums) {
  std::mt19937 rng(3);
  const Grid g = rtest::RandomGrid(75, 31, rng, 0.4);
  RastImage* r = rtest::ToRast(g, {3, 2, 32, 32});
  uint32_t total = 0;
  for (uint8_t v : g.p) total += v;
  EXPECT_EQ(RastCountBlack(r), total);
  std::vector<uint32_t> rows(10);
  // The rectangle is inclusive and rows[0] belongs to its top row, so rows 5 to 14 need exactly
  // ten slots.
  ASSERT_EQ(RastRowCounts(r, RectI16{0, 5, 74, 14}, rows.data()), 0);
  for (int32_t y = 5; y <= 14; ++y) {
    uint32_t n = 0;
    for (int32_t x = 0; x < g.w; ++x) n += g.at(x, y);
    EXPECT_EQ(rows[y - 5], n) << "row " << y;
  }
  // The image has rows 0 to 30, so a bottom of 31 is already one too far and the whole call is
  // refused.
  EXPECT_EQ(RastRowCounts(r, RectI16{0, 20, 74, 31}, rows.data()), -1) << "rows past the image";

  // The left edge 13 is rounded down to column 8, a multiple of eight, and counting proceeds in
  // whole groups of eight. The 21 slots have room for two such groups, columns 8 to 23, although
  // the rectangle runs on to column 40. The last five slots must read zero.
  U32Vec* cols = U32VecCreate(21);  // 16 columns counted from column 8
  U32VecClear(cols);
  ASSERT_EQ(RastColumnCounts(r, RectI16{13, 2, 40, 9}, cols), 0);
  for (int32_t i = 0; i < 21; ++i) {
    uint32_t n = 0;
    for (int32_t y = 2; y <= 9 && i < 16; ++y) n += g.at(8 + i, y);
    EXPECT_EQ(cols->elements[i], n) << "column " << i;
  }
  U32VecFree(cols);
  RastFree(&r);
}

// The upper ink lies in the last column and the lower ink in the first, so an answer of 6 shows
// that the row decides and that the full width is searched.
TEST_F(RastStatsTest, FirstInkRow) {
  Grid g(40, 9);
  RastImage* blank = rtest::ToRast(g, kFrame);
  EXPECT_EQ(RastFirstInkRow(blank), -1);
  g.at(39, 6) = 1;
  g.at(0, 8) = 1;
  RastImage* inked = rtest::ToRast(g, kFrame);
  EXPECT_EQ(RastFirstInkRow(inked), 6);
  RastFree(&blank), RastFree(&inked);
}

// Width and height swap, and the top row becomes the rightmost column. In a 70 by 45 grid, pixel
// (0, 0) moves to (44, 0) and pixel (69, 0) to (44, 69).
Grid NaiveRotateCw(const Grid& g) {
  Grid out(g.h, g.w);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) out.at(g.h - 1 - y, x) = g.at(x, y);
  return out;
}

// A null second argument makes the rotation return a new bitmap, which the test then has to free.
// Turning the result back must restore the source exactly, including sizes that are not multiples
// of 32.
TEST_F(RastStatsTest, QuarterTurnsMatchPixelRotationAndEndInByteOrder) {
  std::mt19937 rng(11);
  const Grid g = rtest::RandomGrid(70, 45, rng, 0.5);
  RastImage* r = rtest::ToRast(g, kFrame);
  RastImage* cw = RastRotate90Cw(r, nullptr);
  ASSERT_NE(cw, nullptr);
  EXPECT_EQ(rtest::FromRast(cw), NaiveRotateCw(g));
  EXPECT_EQ(rtest::FromRast(r), g) << "source handed back in byte order";
  EXPECT_EQ(r->wordOrder, 0u);
  RastImage* back = RastRotate90Ccw(cw, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(rtest::FromRast(back), g);
  RastImage* noFrame = rtest::ToRast(g, {0, 0, 0, 0});
  EXPECT_EQ(RastRotate90Cw(noFrame, nullptr), nullptr) << "kernel needs a 32-pixel frame";
  RastFree(&r), RastFree(&cw), RastFree(&back), RastFree(&noFrame);
}

// Keeps the runs of more than length pixels along rows (or columns).
Grid NaiveKeepLong(const Grid& g, int32_t length, bool vertical) {
  Grid out(g.w, g.h);
  const int32_t lines = vertical ? g.w : g.h, along = vertical ? g.h : g.w;
  // Swapping the coordinates here lets one scan serve both directions: line is a column in the
  // vertical case and a row otherwise, and i moves along it.
  auto at = [&](const Grid& m, int32_t line, int32_t i) { return vertical ? m.at(line, i) : m.at(i, line); };
  for (int32_t line = 0; line < lines; ++line)
    for (int32_t i = 0; i < along;) {
      if (!at(g, line, i)) {
        ++i;
        continue;
      }
      int32_t e = i;
      while (e + 1 < along && at(g, line, e + 1)) ++e;
      // The limit is strict: with length 2 a run of three stays whole and a run of two disappears,
      // while length 0 keeps every run.
      if (e - i + 1 > length)
        for (int32_t k = i; k <= e; ++k) (vertical ? out.at(line, k) : out.at(k, line)) = 1;
      i = e + 1;
    }
  return out;
}

TEST_F(RastStatsTest, LongRunFiltersAgreeWithNaive) {
  std::mt19937 rng(5);
  const Grid g = rtest::RandomGrid(90, 37, rng, 0.6);
  for (int32_t length : {0, 2, 5}) {
    RastImage* src = rtest::ToRast(g, kFrame);
    RastImage* copied = RastKeepLongRunsH(src, length, nullptr);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(rtest::FromRast(copied), NaiveKeepLong(g, length, false)) << "L " << length;
    // Passing the source as the destination filters in place and returns the same pointer, so no
    // extra bitmap has to be freed.
    EXPECT_EQ(RastKeepLongRunsH(src, length, src), src);
    EXPECT_EQ(rtest::FromRast(src), NaiveKeepLong(g, length, false)) << "in place, L " << length;
    // The vertical filter needs a fresh bitmap, because src has just lost its short horizontal
    // runs.
    RastImage* original = rtest::ToRast(g, kFrame);
    RastImage* vertical = RastKeepLongRunsV(original, length, nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(rtest::FromRast(vertical), NaiveKeepLong(g, length, true)) << "vertical, L " << length;
    RastFree(&src), RastFree(&copied), RastFree(&original), RastFree(&vertical);
  }
}

TEST_F(RastStatsTest, RunHistogramCountsBlackRuns) {
  std::mt19937 rng(9);
  const Grid g = rtest::RandomGrid(64, 20, rng, 0.5);
  RastImage* r = rtest::ToRast(g, kFrame);
  // Bins are indexed by run length itself, so a full row of 64 needs index 64 and thus 65 bins.
  // Bin 0 stays empty, as a run has at least one pixel.
  std::vector<uint32_t> hist(65, 0), expect(65, 0);
  ASSERT_EQ(RastRunHistH(r, hist.data(), 64, 1, 1, 1, 0, 0), 0);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w;) {
      if (!g.at(x, y)) {
        ++x;
        continue;
      }
      int32_t e = x;
      while (e + 1 < g.w && g.at(e + 1, y)) ++e;
      ++expect[e - x + 1];
      x = e + 1;
    }
  EXPECT_EQ(hist, expect);
  EXPECT_EQ(rtest::FromRast(r), g);
  RastFree(&r);
}

// Vertical runs of a colour by their definition: pixel columns of every
// step-th byte column; runs touching the top or bottom row only with edge;
// runs longer than maxLength in the last bin with fold, else dropped; each
// run adds its length with weight, else 1.
std::vector<uint32_t> NaiveRunHistV(const Grid& g, int32_t maxLength, int32_t step, int colour, bool edge,
                                    bool fold, bool weight) {
  std::vector<uint32_t> hist(maxLength + 1, 0);
  for (int32_t x = 0; x < g.w; ++x) {
    // Selection goes by groups of eight columns: step 2 takes columns 0 to 7, 16 to 23 and so on.
    // At width 77, step 3 also reaches the partial group of columns 72 to 76.
    if ((x / 8) % step != 0) continue;
    for (int32_t y = 0; y < g.h;) {
      if (g.at(x, y) != colour) {
        ++y;
        continue;
      }
      int32_t e = y;
      while (e < g.h && g.at(x, e) == colour) ++e;
      const int32_t length = e - y;
      if ((edge || (y > 0 && e < g.h)) && (length <= maxLength || fold))
        hist[std::min(length, maxLength)] += weight ? length : 1;
      y = e;
    }
  }
  return hist;
}

TEST_F(RastStatsTest, VerticalRunHistogramAgreesWithColumnScan) {
  std::mt19937 rng(13);
  const Grid g = rtest::RandomGrid(77, 45, rng, 0.6);  // a partial last byte column
  struct Case {
    const char* why;
    // A maxLength of 45 equals the grid height, so no run can exceed it; the cases with 3 are the
    // ones that separate folding from dropping.
    int32_t maxLength, step, colour, edge, fold, weight;
  } cases[] = {{"black runs, edges counted", 45, 1, 1, 1, 0, 0},
               {"white runs inside only", 45, 1, 0, 0, 0, 0},
               {"long runs folded into the last bin", 3, 1, 1, 1, 1, 0},
               {"long runs dropped", 3, 1, 1, 1, 0, 0},
               {"weighted by length", 10, 1, 1, 0, 1, 1},
               {"every other byte column", 45, 2, 1, 1, 0, 0},
               {"every third byte column, white", 20, 3, 0, 1, 1, 0}};
  // One bitmap serves all the cases, so each call has to leave its pixels and word order intact
  // for the next.
  RastImage* r = rtest::ToRast(g, kFrame);
  for (const Case& c : cases) {
    std::vector<uint32_t> hist(c.maxLength + 1, 7);
    ASSERT_EQ(RastRunHistV(r, hist.data(), c.maxLength, c.step, c.colour, c.edge, c.fold, c.weight), 0)
        << c.why;
    std::vector<uint32_t> want = NaiveRunHistV(g, c.maxLength, c.step, c.colour, c.edge, c.fold, c.weight);
    for (uint32_t& v : want) v += 7;  // counts are added, never cleared
    EXPECT_EQ(hist, want) << c.why;
    EXPECT_EQ(r->wordOrder, 0u) << c.why;
    EXPECT_EQ(rtest::FromRast(r), g) << c.why << ": bitmap left as it was";
  }
  // Flags count as set only when 1.
  std::vector<uint32_t> two(46, 0);
  ASSERT_EQ(RastRunHistV(r, two.data(), 45, 1, 1, 2, 2, 2), 0);
  EXPECT_EQ(two, NaiveRunHistV(g, 45, 1, 1, false, false, false));
  std::vector<uint32_t> unused(8, 0);
  EXPECT_EQ(RastRunHistV(r, unused.data(), -1, 1, 1, 1, 0, 0), -1) << "negative maximum length";
  // The first margin is the top one. At 16 it makes the call fail even though the other three are
  // wide enough, and the eight bins match the maximum length of 7.
  RastImage* thin = rtest::ToRast(g, {16, 32, 32, 32});
  EXPECT_EQ(RastRunHistV(thin, unused.data(), 7, 1, 1, 1, 0, 0), -1) << "top margin below 32";
  EXPECT_EQ(unused, std::vector<uint32_t>(8, 0)) << "nothing added on refusal";
  RastFree(&thin);
  RastFree(&r);
}

TEST_F(RastStatsTest, ProfilePeaksAndExtremes) {
  const uint32_t in[] = {10, 12, 40, 12, 10};
  uint32_t out[5];
  ProfilePeakHeights(in, out, 5);
  // The height is the peak minus the level reached beside it, 40 - 10 = 30. A flat profile has
  // nothing lower to reach, so its heights are 0.
  EXPECT_EQ(out[2], 30u) << "walks reach 10 on both sides";
  const uint32_t flat[] = {7, 7, 7};
  ProfilePeakHeights(flat, out, 3);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[2], 0u);
  const uint32_t steep[] = {1, 50, 1};  // each walk stops at once
  ProfilePeakHeights(steep, out, 3);
  EXPECT_EQ(out[0], 0u) << "50 rises more than a quarter above 1";

  U32Vec* v = U32VecCreate(5);
  const uint32_t values[] = {4, 9, 9, 0xFFFFFFFF, 2};  // the fourth is -1 signed
  std::copy(values, values + 5, v->elements);
  uint32_t value = 0;
  // The range includes both ends, and flag 1 asks for the largest value, 0 for the smallest. An
  // unsigned comparison would pick index 3 as largest and index 4 as smallest.
  EXPECT_EQ(U32ArgExtreme(v, 0, 4, 1, &value), 1) << "first of equal largest";
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(U32ArgExtreme(v, 0, 4, 0, &value), 3) << "compared as signed";
  EXPECT_EQ(U32ArgExtreme(v, 3, 5, 0, &value), -1) << "range past the vector";
  U32VecFree(v);
}

TEST_F(RastStatsTest, BoxHelpers) {
  Box b;
  BoxEmpty(&b);
  // Box fields come in the order top, bottom, left, right. An emptied box adds nothing to a union,
  // so the result equals the other box exactly.
  BoxUnion(&b, Box{5, 9, 2, 7});
  EXPECT_EQ(b.top, 5);
  EXPECT_EQ(b.bottom, 9);
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.right, 7);
  // The limits are state shared outside any box, so they are reset before the first check and
  // again at the end, to keep them from affecting other tests. The middle row tested is (5 + 9) /
  // 2 = 7.
  BoxLimitsReset();
  EXPECT_EQ(BoxMidOutsideLimits(&b), 0);
  EXPECT_EQ(BoxMidOutsideLimits(nullptr), 0);
  BoxLimitsSetMin(8);
  EXPECT_EQ(BoxLimitsGetMin(), 8);
  EXPECT_EQ(BoxMidOutsideLimits(&b), 1) << "middle row 7 is below 8";
  // Lowering the minimum to 0 first leaves the maximum as the only limit that can reject row 7.
  BoxLimitsSetMin(0);
  BoxLimitsSetMax(6);
  EXPECT_EQ(BoxMidOutsideLimits(&b), 1) << "middle row 7 is above 6";
  BoxLimitsReset();
}

}  // namespace
}  // namespace tvk
