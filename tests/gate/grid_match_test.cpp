// The coarse grid matcher: cell sizes by resolution, templates that keep
// large cell counts, the big-glyph test on full products, and part
// distances against a naive reference.
#include "gate_fixture.h"

namespace tvk::test {
namespace {

TEST(GridCells, FollowTheResolution) {
  const int cases[][2] = {{72, 1}, {200, 3}, {300, 5}, {400, 6}, {600, 9}, {900, 14}};
  for (const auto& c : cases) {
    const GridCellSize s = GridCellsForResolution(c[0], c[0]);
    EXPECT_EQ(s.width, c[1]) << c[0];
    EXPECT_EQ(s.height, c[1]) << c[0];
  }
}

using GridMatch = GateTest;

TEST_F(GridMatch, CellsAbove127PixelsKeepTheirCounts) {
  Select(900);  // 14 × 14 cells: 196 pixels each
  TestChunk solid({"####", "####", "####", "####"}, 14, "I", 800);
  GridTemplate* t = GridMatchReduce(solid.chunk, 0);
  ASSERT_NE(t, nullptr);
  for (const GridPart& p : t->parts)
    for (int i = 0; i < p.rows * p.columns; ++i) EXPECT_EQ(p.cells[i], 196);
  EXPECT_EQ(t->inkMeasure, 512);
  GridTemplateFree(t);
}

TEST_F(GridMatch, RepeatedGlyphAt900DpiMatchesAsAt300) {
  for (int dpi : {300, 900}) {
    Select(dpi);
    const int scale = GridMatchCells().width;
    TestChunk a(kGlyphA, scale, "a", 800), again(kGlyphA, scale, "a", 800, 500),
        l(kGlyphL, scale, "l", 800, 900);
    MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
    MpdMatchGlyph(&l.chunk, &l.guess, 1, 0);
    MpdMatchGlyph(&again.chunk, &again.guess, 1, 0);
    EXPECT_EQ(again.guess.entry, a.guess.entry) << dpi;
    EXPECT_EQ(again.guess.matchValue, 0) << dpi;
    EXPECT_EQ(MpdEntryTotal(), 2) << dpi;
  }
}

TEST_F(GridMatch, BigGlyphComparesFullProducts) {
  Select(900);  // big-glyph unit 30 × 30
  EXPECT_TRUE(GridBigGlyph(256, 256));  // 65536: 0 in 16 bits
  EXPECT_TRUE(GridBigGlyph(30, 30));
  EXPECT_FALSE(GridBigGlyph(29, 30));
  EXPECT_FALSE(GridBigGlyph(1000, 14));  // too flat: under half a unit high
}

// Naive reference: the mode-1 distance over the union of both grids,
// surplus cells counted against 0 except the outermost surplus row and
// column.
int32_t NaiveDistance(const GridPart& a, const GridPart& b, int32_t* n) {
  const int rows = std::max(a.rows, b.rows), cols = std::max(a.columns, b.columns);
  const int cr = std::min(a.rows, b.rows), cc = std::min(a.columns, b.columns);
  int32_t s = 0;
  *n = 0;
  auto at = [](const GridPart& p, int r, int c) {
    return r < p.rows && c < p.columns ? p.cells[r * p.columns + c] : 0;
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const bool inCommon = r < cr && c < cc;
      if (!inCommon) {
        // surplus of one grid: skip its outermost row and column
        const GridPart& owner = (r < a.rows && c < a.columns) ? a : b;
        if (r == owner.rows - 1 && r >= cr) continue;
        if (c == owner.columns - 1 && c >= cc) continue;
        if (!(r < owner.rows && c < owner.columns)) continue;
      }
      const int d = at(a, r, c) - at(b, r, c);
      s += d * d;
      ++*n;
    }
  return s;
}

TEST(GridProfileDistance, MatchesTheNaiveSum) {
  int16_t ca[20], cb[20];
  for (int i = 0; i < 20; ++i) {
    ca[i] = int16_t((i * 37) % 23);
    cb[i] = int16_t((i * 11) % 17);
  }
  // Grids that differ in one direction (rows or columns) at a time.
  const int shapes[][4] = {{2, 2, 2, 2}, {2, 5, 2, 2}, {2, 2, 4, 2}, {3, 4, 3, 2}, {1, 5, 4, 5}};
  for (const auto& sh : shapes) {
    GridPart a{uint16_t(sh[0]), uint16_t(sh[1]), ca}, b{uint16_t(sh[2]), uint16_t(sh[3]), cb};
    int32_t n = 0, nn = 0;
    EXPECT_EQ(GridProfileDistance(a, b, 1, &n), NaiveDistance(a, b, &nn));
    EXPECT_EQ(n, nn);
  }
}

TEST_F(GridMatch, ScoreFallsWithDistanceAndIsCapped) {
  struct Case {
    int confidence, bestGuess, confirms, penalty, scale, floor, distance, expected;
  } cases[] = {
      {50, 900, 4, 0, 750, 100, 0, 1000},   // exact: the top
      {50, 900, 4, 0, 750, 100, 60, 550},   // half the 120 scale
      {50, 900, 4, 0, 100, 100, 60, 460},   // a demoted label's smaller scale
      {50, 900, 4, 0, 750, 100, 200, 100},  // beyond the scale: the floor
      {20, 200, 1, 0, 750, 300, 0, 300},    // weak label: top 400, cap 225, floor 300
      {20, 200, 1, 0, 750, 100, 0, 225},    // cap = best guess + 25 per net confirmation
      {70, 500, 20, 0, 750, 0, 0, 750},     // the cap's addition stops at 250
      {70, 500, 20, 30, 750, 0, 0, 500},    // penalties outweigh confirmations
  };
  for (const Case& c : cases) {
    MpdAlter a{};
    a.confidence = uint16_t(c.confidence);
    a.bestGuessConfidence = uint16_t(c.bestGuess);
    a.mode1Confirms = c.confirms;
    a.penalty = c.penalty;
    a.distanceScale = c.scale;
    EXPECT_EQ(GridMatchScore(c.distance, a, c.floor), c.expected)
        << c.confidence << " " << c.distance << " " << c.floor;
  }
}

}  // namespace
}  // namespace tvk::test
