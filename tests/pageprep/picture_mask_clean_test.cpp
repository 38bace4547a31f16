// Cleaning the picture mask on a drawn page: a photograph in the mask with
// the strokes of a drawing in a window of it, and lines of letter-sized
// strokes apart. The mask takes in the drawing and leaves the text; what
// it covers leaves the page copy. Counted on the drawn boxes, not the
// code.
#include "pageprep/picture_mask_clean.h"

#include <gtest/gtest.h>

#include "raster/rast_image.h"
#include "raster/rast_stats.h"
#include "raster/raster_start.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int32_t kWidth = 1600, kRows = 1000;  // the page copy; the mask is half of it

struct Box {
  int32_t left, top, right, bottom;  // page copy pixels, exclusive right and bottom
};
// A photograph in the mask with a white window that holds the strokes of
// a drawing (ink of the picture that the mask missed).
constexpr Box kPhoto{200, 200, 520, 560}, kWindow{300, 300, 400, 400}, kText{960, 200, 1500, 700};

bool In(const Box& b, int32_t x, int32_t y) {
  return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

void Set(RastImage* b, int32_t x, int32_t y) { RastSetPixel(b, x + b->marginLeft, y + b->marginTop, 1); }

// Black pixels of the bitmap inside the box at its scale (1 or 2 page
// pixels per bitmap pixel).
int64_t Black(const RastImage* b, const Box& box, int32_t scale) {
  int64_t n = 0;
  for (int32_t y = box.top / scale; y < box.bottom / scale; ++y)
    for (int32_t x = box.left / scale; x < box.right / scale; ++x) n += RastGetImagePixel(b, x, y);
  return n;
}

using PictureMaskCleanTest = testbench::StartedEngineTest;

TEST_F(PictureMaskCleanTest, TakesInADrawingInAWindowOfAPictureAndLeavesText) {
  ASSERT_EQ(RasterElementsEnsure(), 0);
  RastImage* page = RastCreate(kWidth, kRows, kFrame);
  RastImage* mask = RastCreate(kWidth / 2, kRows / 2, kFrame);
  ASSERT_TRUE(page && mask);
  RastClear(page), RastClear(mask);
  for (int32_t y = kPhoto.top; y < kPhoto.bottom; ++y)
    for (int32_t x = kPhoto.left; x < kPhoto.right; ++x)
      if (!In(kWindow, x, y) && (x + 2 * y) % 3 != 0) Set(page, x, y), Set(mask, x / 2, y / 2);
  // Two-pixel strokes in the window, 24 pixels apart, in short pieces.
  for (int32_t x = kWindow.left + 12; x + 2 <= kWindow.right - 10; x += 24)
    for (int32_t y = kWindow.top + 10; y < kWindow.bottom - 10; ++y)
      if (y % 40 < 30) Set(page, x, y), Set(page, x + 1, y);
  // Lines of strokes 3 wide and 25 high, 12 apart, lines 50 apart.
  for (int32_t line = kText.top; line + 25 < kText.bottom; line += 50)
    for (int32_t x = kText.left; x + 3 < kText.right; x += 12 + (x / 12) % 5)
      for (int32_t y = line; y < line + 25; ++y)
        for (int32_t k = 0; k < 3; ++k) Set(page, x + k, y);
  const int64_t textInk = Black(page, kText, 1), gapInk = Black(page, kWindow, 1);
  ASSERT_GT(gapInk, 0);
  const int64_t before = Black(mask, kWindow, 2);

  PictureMaskClean(mask, page);
  EXPECT_GT(Black(mask, kWindow, 2), before) << "the drawing in the window joins the picture";
  EXPECT_EQ(Black(mask, kText, 2), 0) << "the text stays out";
  EXPECT_EQ(Black(page, kPhoto, 1), 0) << "the picture leaves the page copy, the drawing with it";
  EXPECT_EQ(Black(page, kText, 1), textInk);
  RastFree(&page);
  RastFree(&mask);
}

}  // namespace
}  // namespace tvk
