// Bitmap runs against a per-pixel scan and a redraw, and the run mapper with
// its stock callbacks against a naive row walk.
#include <gtest/gtest.h>

#include <random>

#include "raster/rast_runs.h"
#include "raster/shape_draw.h"
#include "tests/raster/raster_test_util.h"
#include "tests/support/testbench.h"

namespace tvk {
namespace {

using rtest::Grid;
using RastRunsTest = rtest::RasterTest;

// Each run holds its first and last black column, both inclusive, so a row 01101 gives {1, 2} and
// {4, 4}. The ends are narrowed to 16 bits, which limits the reference to grids at most 65,536
// columns wide. A blank row gives an empty vector.
std::vector<tvk::Run> NaiveRowRuns(const Grid& g, int32_t y) {
  std::vector<tvk::Run> runs;
  for (int32_t x = 0; x < g.w;) {
    if (!g.at(x, y)) {
      ++x;
      continue;
    }
    int32_t e = x;
    while (e + 1 < g.w && g.at(e + 1, y)) ++e;
    runs.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(e)});
    x = e + 1;
  }
  return runs;
}

// Conversion is checked twice: run by run against the row scan, then by drawing the list into a
// fresh bitmap and comparing pixels. The second pass would catch a list whose runs are right but
// which the drawing side reads differently.
TEST_F(RastRunsTest, RunsMatchRowScanAndRedrawTheBitmap) {
  std::mt19937 rng(13);
  struct Case {
    const char* why;
    Grid grid;
    RastMargins margins;
  } cases[] = {
      {"random, unequal margins", rtest::RandomGrid(77, 41, rng, 0.45), {0, 0, 32, 32}},
      {"rendered page", rtest::FromPbm(testbench::RenderTextPage(900, 300, 20, 5)), {32, 32, 64, 32}},
  };
  for (const Case& c : cases) {
    RastImage* r = rtest::ToRast(c.grid, c.margins);
    RunList list{};
    ASSERT_EQ(RastToRuns(r, &list), 0) << c.why;
    EXPECT_EQ(r->wordOrder, 0u) << c.why;
    // This has to stop the test on failure, because the loop below uses each grid row as an index
    // into rowStarts.
    ASSERT_EQ(list.rowCount, c.grid.h) << c.why;
    for (int32_t y = 0; y < c.grid.h; ++y) {
      // Runs of row y occupy the half-open range from rowStarts[y] to rowStarts[y + 1], so the
      // last row needs one entry beyond the row count.
      const std::vector<tvk::Run> got(list.runs + list.rowStarts[y], list.runs + list.rowStarts[y + 1]);
      const std::vector<tvk::Run> want = NaiveRowRuns(c.grid, y);
      ASSERT_EQ(got.size(), want.size()) << c.why << " row " << y;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].start, want[i].start) << c.why << " row " << y;
        EXPECT_EQ(got[i].end, want[i].end) << c.why << " row " << y;
      }
    }
    RastImage* redraw = RastCreate(c.grid.w, c.grid.h, c.margins);
    ASSERT_EQ(RastDrawRuns(&list, redraw, 0, 0, 0, 0), 0);
    EXPECT_EQ(rtest::FromRast(redraw), c.grid) << c.why << ": redraw";
    RunListFree(&list);
    RastFree(&r), RastFree(&redraw);
  }
}

// A blank bitmap succeeds but reports zero rows rather than its 20, so callers can't take rowCount
// for the bitmap height.
TEST_F(RastRunsTest, BlankAndOverfullBitmaps) {
  RastImage* blank = RastCreate(50, 20, {0, 0, 32, 32});
  RunList list{};
  EXPECT_EQ(RastToRuns(blank, &list), 0);
  EXPECT_EQ(list.rowCount, 0);
  EXPECT_EQ(list.runCount, 0);
  Grid dots(64, 2100);  // 32 runs a row: 67,200 runs
  for (int32_t y = 0; y < dots.h; ++y)
    for (int32_t x = 0; x < dots.w; x += 2) dots.at(x, y) = 1;
  RastImage* full = rtest::ToRast(dots, {0, 0, 32, 32});
  // The list from the blank case is passed in again; a refusal must leave its runs pointer null,
  // and the bitmap must still read back pixel for pixel.
  EXPECT_EQ(RastToRuns(full, &list), -2) << "more runs than row starts index";
  EXPECT_EQ(list.runs, nullptr);
  EXPECT_EQ(rtest::FromRast(full), dots);
  RastFree(&blank), RastFree(&full);
}

TEST_F(RastRunsTest, MappedRunsAgreeWithNaiveCallbacks) {
  std::mt19937 rng(17);
  const Grid g = rtest::RandomGrid(83, 30, rng, 0.6);
  struct Case {
    const char* why;
    RunMapFn fn;
    int32_t k;
  } cases[] = {{"shrink drops runs of k + 1 or fewer", RunShrinkEnd, 2},
               {"grow stops at the last column", RunGrowEnd, 3}};
  // The expectation redraws each run after changing only its end. With k = 2, columns 10 to 12
  // vanish because 12 - 10 is not above 2, while 10 to 13 become 10 to 11. With k = 3, a run
  // ending at column 81 stops at 82, the last column of the 83. Grown runs may overlap the next
  // one, which is harmless as pixels are merely set to 1 again.
  for (const Case& c : cases) {
    Grid expect(g.w, g.h);
    for (int32_t y = 0; y < g.h; ++y)
      for (const tvk::Run& run : NaiveRowRuns(g, y)) {
        int32_t first = run.start, last = run.end;
        if (c.fn == RunShrinkEnd) {
          if (last - first <= c.k) continue;
          last -= c.k;
        } else {
          last = std::min(last + c.k, g.w - 1);
        }
        for (int32_t x = first; x <= last; ++x) expect.at(x, y) = 1;
      }
    RastImage* src = rtest::ToRast(g, {32, 32, 32, 32});
    RastImage* dst = RastCreate(g.w, g.h, {0, 0, 32, 32});
    // The callback receives k by address, so the constant case value is copied into a local first.
    int32_t k = c.k;
    ASSERT_EQ(RastMapRuns(src, dst, c.fn, &k), 0) << c.why;
    EXPECT_EQ(rtest::FromRast(dst), expect) << c.why;
    EXPECT_EQ(rtest::FromRast(src), g) << c.why << ": source handed back in byte order";
    RastFree(&src), RastFree(&dst);
  }
  // Called directly, the callback reports through its result whether the run survives, and
  // shortens it through the last pointer. Only last is reset between the calls, since first is
  // still 0.
  int32_t first = 0, last = 2, k = 2;
  EXPECT_EQ(RunShrinkEnd(&first, &last, 0, 10, &k), 0) << "length 3 dropped";
  last = 3;
  EXPECT_EQ(RunShrinkEnd(&first, &last, 0, 10, &k), 1);
  EXPECT_EQ(last, 1) << "length 4 shortened to 2";
}

}  // namespace
}  // namespace tvk
