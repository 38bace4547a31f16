// Scaled mask application held against a per-pixel reference.
#include "raster/scaled_mask.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using ScaledMaskTest = rtest::RasterTest;

TEST_F(ScaledMaskTest, OperationsAgreeWithPixelReference) {
  std::mt19937 rng(41);
  struct Op {
    // Each entry pairs a word operation with the same operation on single pixels of value 0 or 1,
    // which serves as the reference.
    RowWordsFn fn;
    int (*pixel)(int b, int m);
  };
  const Op ops[] = {{RowWordsXor, [](int b, int m) { return b ^ m; }},
                    {RowWordsAnd, [](int b, int m) { return b & m; }},
                    {RowWordsAndNot, [](int b, int m) { return b & !m; }}};
  for (int iter = 0; iter < 30; ++iter) {
    const int32_t xs = static_cast<int32_t>(rng() % 3), ys = static_cast<int32_t>(rng() % 3);
    const int32_t w = 1 + static_cast<int32_t>(rng() % 150), h = 1 + static_cast<int32_t>(rng() % 40);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.5);
    // The mask may be smaller than the scaled image or reach beyond it, so both its missing and
    // its surplus parts are covered.
    const Grid m = rtest::RandomGrid(1 + static_cast<int32_t>(rng() % ((w >> xs) + 3)),
                                     1 + static_cast<int32_t>(rng() % ((h >> ys) + 3)), rng, 0.5);
    RastImage* mask = rtest::ToRast(m, {0, 0, 32, 32});
    for (const Op& op : ops)
      for (bool skip : {false, true}) {
        // A blank mask row leaves the image unchanged under xor and and-not, so skipping it makes
        // no difference there. Under and it would clear the rows, so skipping gives a different
        // result from the reference.
        if (skip && op.fn == RowWordsAnd) continue;  // covered by the blank-row case below
        RastImage* img = rtest::ToRast(g, {32, 32, 32, 32});
        ASSERT_EQ(RastApplyScaledMask(img, mask, xs, ys, skip, op.fn, nullptr), 0);
        Grid want = g;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const int32_t mx = x >> xs, my = y >> ys;
            // Pixels outside the mask count as 0, so the and operation clears the image there.
            const int mp = mx < m.w && my < m.h ? m.at(mx, my) : 0;
            want.at(x, y) = static_cast<uint8_t>(op.pixel(g.at(x, y), mp));
          }
        EXPECT_EQ(rtest::FromRast(img), want) << iter << " skip " << skip;
        // Checks the columns from w up to the next multiple of 32: for w = 40 these are 40..63.
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = w; x < (w + 31) / 32 * 32; ++x)
            ASSERT_EQ(RastGetPixel(img, img->marginLeft + x, img->marginTop + y), 0)
                << "row padding stays white";
        RastFree(&img);
      }
    RastFree(&mask);
  }
}

TEST_F(ScaledMaskTest, SkipBlankLeavesRowsUnderBlankMaskRows) {
  RastImage* img = RastCreate(40, 4, {32, 32, 32, 32});
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 40; ++x) RastSetPixel(img, img->marginLeft + x, img->marginTop + y, 1);
  RastImage* mask = RastCreate(20, 2, {0, 0, 32, 32});  // row 0 blank, row 1 one pixel
  // With both shifts at 1 this pixel covers image columns 6..7 in rows 2..3.
  RastSetPixel(mask, mask->marginLeft + 3, 1, 1);
  ASSERT_EQ(RastApplyScaledMask(img, mask, 1, 1, true, RowWordsAnd, nullptr), 0);
  EXPECT_EQ(RastGetImagePixel(img, 0, 0), 1u) << "blank mask row: unchanged";
  EXPECT_EQ(RastGetImagePixel(img, 39, 1), 1u);
  EXPECT_EQ(RastGetImagePixel(img, 6, 2), 1u);
  EXPECT_EQ(RastGetImagePixel(img, 5, 2), 0u) << "inked range: masked";
  // Works on the result of the call before. Pixel (7, 3) lies under the inked mask pixel and so
  // survives both calls.
  ASSERT_EQ(RastApplyScaledMask(img, mask, 1, 1, false, RowWordsAnd, nullptr), 0);
  EXPECT_EQ(RastGetImagePixel(img, 0, 0), 0u) << "without the flag: cleared";
  EXPECT_EQ(RastGetImagePixel(img, 7, 3), 1u);
  // A null mask is accepted and reported as success, whereas a negative shift is an error.
  EXPECT_EQ(RastApplyScaledMask(img, nullptr, 1, 1, false, RowWordsAnd, nullptr), 0);
  EXPECT_EQ(RastApplyScaledMask(img, mask, -1, 1, false, RowWordsAnd, nullptr), -1);
  RastFree(&img), RastFree(&mask);
}

}  // namespace
}  // namespace tvk
