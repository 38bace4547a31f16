// Rectangle merging against a bitmap: the blank-gap test held against a
// pixel-by-pixel reference, and the stated merging cases.
#include "raster/rast_rects.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using RastRectsTest = rtest::RasterTest;

bool Inside(const RectI16& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Fine pixels of the box outside a and b, dilated by 2^shift, scaled into
// the image: blank when none falls on a black pixel.
bool NaiveGapBlank(const RectI16& box, const RectI16& a, const RectI16& b, const Grid& g, int32_t xs,
                   int32_t ys) {
  const int32_t dx = 1 << xs, dy = 1 << ys;
  for (int32_t y = box.top; y <= box.bottom; ++y)
    for (int32_t x = box.left; x <= box.right; ++x) {
      if (Inside(a, x, y) || Inside(b, x, y)) continue;
      for (int32_t fy = y - dy; fy <= y + dy; ++fy)
        for (int32_t fx = x - dx; fx <= x + dx; ++fx) {
          const int32_t ix = fx >> xs, iy = fy >> ys;
          if (ix >= 0 && iy >= 0 && ix < g.w && iy < g.h && g.at(ix, iy)) return false;
        }
    }
  return true;
}

RectI16 RandomRect(std::mt19937& rng, int32_t w, int32_t h) {
  const int32_t l = static_cast<int32_t>(rng() % w), t = static_cast<int32_t>(rng() % h);
  return {static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(l + rng() % (w - l)),
          static_cast<int16_t>(t + rng() % (h - t))};
}

TEST_F(RastRectsTest, GapBlanknessAgreesWithPixelReference) {
  std::mt19937 rng(3);
  int blanks = 0;
  for (int iter = 0; iter < 300; ++iter) {
    const int32_t xs = static_cast<int32_t>(rng() % 3), ys = static_cast<int32_t>(rng() % 3);
    const Grid g = rtest::RandomGrid(40, 30, rng, 0.002 * (iter % 10));
    RastImage* img = rtest::ToRast(g, {32, 32, 32, 32});
    const RectI16 a = RandomRect(rng, 40 << xs, 30 << ys), b = RandomRect(rng, 40 << xs, 30 << ys);
    RectI16 box;
    BoxUnionXY(a, b, &box);
    const bool want = NaiveGapBlank(box, a, b, g, xs, ys);
    blanks += want;
    EXPECT_EQ(RectPairGapIsBlank(box, a, b, img, xs, ys), want) << iter;
    EXPECT_EQ(rtest::FromRast(img), g) << "bitmap and its order untouched";
    EXPECT_EQ(img->wordOrder, 0u);
    RastFree(&img);
  }
  EXPECT_GT(blanks, 20);
  EXPECT_LT(blanks, 280);
}

TEST_F(RastRectsTest, PaintMergedRectsStatedCases) {
  RastImage* img = RastCreate(64, 32, {32, 32, 32, 32});
  RectI16 one[] = {{2, 2, 5, 5}};
  RectList list{0, 1, 1, one};
  EXPECT_EQ(RastPaintMergedRects(&list, 4, 4, img, 0, 0), 0);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(RastIsBlank(img), 1);

  // Two small rectangles in a grid twice as fine: a blank gap joins them.
  RectI16 pair[] = {{0, 0, 5, 5}, {20, 0, 25, 5}};
  list = {0, 2, 2, pair};
  EXPECT_EQ(RastPaintMergedRects(&list, 40, 40, img, 1, 1), 1);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.rects[0].left, 0);
  EXPECT_EQ(list.rects[0].right, 25);
  const Grid painted = rtest::FromRast(img);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(painted.at(x, y), x <= 12 && y <= 2) << x << "," << y;

  // A black pixel in the gap keeps them apart; both are painted.
  RastClear(img);
  RastSetPixel(img, img->marginLeft + 7, img->marginTop + 1, 1);
  RectI16 apart[] = {{0, 0, 5, 5}, {20, 0, 25, 5}};
  list = {0, 2, 2, apart};
  EXPECT_EQ(RastPaintMergedRects(&list, 40, 40, img, 1, 1), 1);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(RastGetImagePixel(img, 1, 1), 1u);
  EXPECT_EQ(RastGetImagePixel(img, 11, 1), 1u);
  EXPECT_EQ(RastGetImagePixel(img, 9, 1), 0u);
  EXPECT_EQ(img->wordOrder, 0u);

  // Rectangles both at least the minimum size stay apart even over a blank gap.
  RastClear(img);
  RectI16 large[] = {{0, 0, 5, 5}, {20, 0, 25, 5}};
  list = {0, 2, 2, large};
  EXPECT_EQ(RastPaintMergedRects(&list, 5, 5, img, 1, 1), 1);
  EXPECT_EQ(list.count, 2);

  // Over 85% covered and blank: the bounds replace the list, large or not.
  RastClear(img);
  RectI16 tiled[] = {{0, 0, 9, 9}, {11, 0, 19, 9}};
  list = {0, 2, 2, tiled};
  EXPECT_EQ(RastPaintMergedRects(&list, 5, 5, img, 0, 0), 1);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.rects[0].right, 19);
  EXPECT_EQ(RastGetImagePixel(img, 10, 5), 1u);
  RastFree(&img);
}

}  // namespace
}  // namespace tvk
