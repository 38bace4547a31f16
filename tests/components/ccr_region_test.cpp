// Region extraction held against a breadth-first labeller over the pixels
// the region covers, with scaled regions, white labelling, the cursor and
// cancellation through the installed hooks.
#include <gtest/gtest.h>

#include <random>

#include "pageprep/pageprep_services.h"
#include "raster/ccr.h"
#include "raster/rast_runs.h"
#include "tests/components/reference.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using CcrRegionTest = rtest::RasterTest;

// Turns the set's chain into the reference's form: boxes in image coordinates, without margins,
// with inclusive right and bottom edges. A component at buffer x 37, 3 wide, under a left margin
// of 32 becomes 5 to 7. The sort makes the comparison independent of the order in which the
// labeller chains its components.
std::vector<reference::Component> Components(const CcrSet* set, const RastImage* img) {
  std::vector<reference::Component> out;
  for (const CcrComponent* c = set->first; c; c = c->next)
    out.push_back({c->x - img->marginLeft, c->y - img->marginTop, c->x + c->width - 1 - img->marginLeft,
                   c->y + c->height - 1 - img->marginTop, c->pixels});
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(CcrRegionTest, RegionPixelsAgreeWithBreadthFirst) {
  std::mt19937 rng(31);
  for (int iter = 0; iter < 40; ++iter) {
    const int32_t xs = static_cast<int32_t>(rng() % 3), ys = static_cast<int32_t>(rng() % 3);
    const int32_t xo = static_cast<int32_t>(rng() % 3), yo = static_cast<int32_t>(rng() % 2);
    const int32_t w = 8 + static_cast<int32_t>(rng() % 100), h = 4 + static_cast<int32_t>(rng() % 50);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.45);
    // One mask pixel stands for 2^xs by 2^ys image pixels. The two spare columns and rows let the
    // region reach past the image at small offsets: w 20 with xs 1 gives 12 mask columns, which
    // cover x 0 to 23.
    const Grid m = rtest::RandomGrid((w >> xs) + 2, (h >> ys) + 2, rng, 0.6);
    RastImage* img = rtest::ToRast(g, {32, 32, 32, 32});
    RastImage* mask = rtest::ToRast(m, {0, 0, 32, 32});
    for (int32_t white : {0, 1})
      for (int32_t connectivity : {0, 1}) {
        testbench::WordImage region(w, h, 1, 0);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            // Maps an image pixel back to its mask pixel: the scale is applied first, then the
            // offset in mask pixels. With xs 1 and xo 1, x 5 gives 2 - 1 = 1, while x 0 and 1 give
            // -1 and lie outside the region.
            const int32_t mx = (x >> xs) - xo, my = (y >> ys) - yo;
            const bool inside = mx >= 0 && my >= 0 && mx < m.w && my < m.h && m.at(mx, my);
            // White labelling flips which pixel value counts, but not the region: a white pixel
            // outside it is no component pixel either.
            region.Set(x, y, inside && g.at(x, y) == (white ? 0 : 1));
          }
        CcrSet* set =
            CcrExtractBitmapRuns(img, mask, xs, ys, xo, yo, connectivity, iter % 2, nullptr, 0, 1, 1, white);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->status, kRastOk);
        EXPECT_EQ(Components(set, img), reference::BreadthFirst(region, connectivity == 1))
            << iter << " white " << white << " connectivity " << connectivity;
        CcrFree(set);
      }
    // The four extractions share one image, so it has to come through them unchanged and in byte
    // order; otherwise the later ones would label other pixels than the reference.
    EXPECT_EQ(rtest::FromRast(img), g);
    EXPECT_EQ(img->wordOrder, 0u);
    RastFree(&img), RastFree(&mask);
  }
}

int abortCalls = 0;
// The hook takes no argument, so the count lives in a global. It answers yes at the second call
// alone, and the test's final count of 2 shows that labelling stopped asking once it was told to
// cancel.
int AbortAtSecondCheck() { return ++abortCalls == 2; }

TEST_F(CcrRegionTest, CursorAdvancesAndCancellationKeepsWhatWasFound) {
  // A region of one full-width run per row over a page of 2,000 rows of
  // separate dots; the second check (row 1,200) cancels.
  const int32_t w = 64, h = 2000;
  // Dots on even rows have a blank row between them, so they stay apart under either connectivity
  // and make 1,000 components.
  RastImage* img = RastCreate(w, h, {32, 32, 32, 32});
  for (int32_t y = 0; y < h; y += 2) RastSetPixel(img, img->marginLeft + 5, img->marginTop + y, 1);
  // Scaled by 6 and 1 below, one mask column covers 64 image columns and 1,000 mask rows cover
  // 2,000 image rows, which is exactly the page.
  RastImage* mask = RastCreate(1, h / 2, {0, 0, 32, 32});
  for (int32_t y = 0; y < h / 2; ++y) RastSetPixel(mask, mask->marginLeft, y, 1);
  RunList list;
  RastToRuns(mask, &list);
  RunListCursor cursor = RunListCursorMake(list);
  CcrSet* set = CcrExtractRegion(img, &cursor, 6, 1, 0, 0, 1, 0, nullptr, 0, 1, 1, 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->status, kRastOk);
  EXPECT_EQ(set->count, 1000u);
  EXPECT_EQ(cursor.row, 1000) << "every region row read";
  CcrFree(set);

  CcrHooksSet({AbortAtSecondCheck, CurrentPoolAllocCb, CurrentPoolFreeCb});
  // Extraction moves the cursor along the run list, so it has to be made anew before each further
  // pass over the same list.
  cursor = RunListCursorMake(list);
  set = CcrExtractRegion(img, &cursor, 6, 1, 0, 0, 1, 1, nullptr, 0, 1, 1, 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->status, kCcrCancelled);
  // Rows 0 to 1,199 hold 600 dots, the most that can be found before the stop. The lower bound
  // shows that components found by then are kept in the cancelled set.
  EXPECT_GT(set->count, 500u);
  EXPECT_LT(set->count, 601u);
  EXPECT_EQ(abortCalls, 2);
  CcrFree(set);
  CcrHooksSet({PipelineAbortArmed, CurrentPoolAllocCb, CurrentPoolFreeCb});
  cursor = RunListCursorMake(list);
  set = CcrExtractRegion(img, &cursor, 6, 1, 0, 0, 1, 1, nullptr, 0, 1, 1, 0);
  EXPECT_EQ(set->count, 1000u);
  CcrFree(set);
  // Installed hooks outlast the call that set them, so they are cleared before the test ends.
  CcrHooksSet({});
  RunListFree(&list);
  RastFree(&img), RastFree(&mask);
}

}  // namespace
}  // namespace tvk
