// The zoning ink grid against a pixel count of each cell: cells of one and
// two black pixels, ink in every byte of a row wider than a word, and
// padding bits past the page's width that must not count.
#include "pageprep/zone_ink_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvk {
namespace {

TEST(ZoneInkGrid, CellsInkedFromTwoBlackPixelsWithinTheWidth) {
  // 300 dpi: cells 8 pixels by 4 rows; 21 bytes a row, width 163 (the
  // last byte holds 3 page pixels and 5 padding bits).
  constexpr int32_t kWidth = 163, kRows = 40, kStride = 24;
  std::vector<uint8_t> bits(static_cast<size_t>(kStride * kRows), 0);
  auto set = [&](int32_t x, int32_t y) { bits[static_cast<size_t>(y * kStride + x / 8)] |= 0x80 >> (x % 8); };
  // A block of 5 x 5 cells (kept by the speck filter), every cell two
  // pixels apart in rows, over cells 1..5 across and rows 1..5 down.
  for (int32_t cy = 1; cy <= 5; ++cy)
    for (int32_t cx = 1; cx <= 5; ++cx) set(cx * 8 + 3, cy * 4), set(cx * 8 + 3, cy * 4 + 3);
  // A row of ink right across the page on cell row 8, one pixel per cell
  // on two rows.
  for (int32_t x = 0; x < kWidth; x += 8) set(x, 32), set(x + 1 < kWidth ? x + 1 : x, 33);
  // Padding past the width, and lone pixels: neither inks a cell.
  for (int32_t y = 0; y < kRows; ++y) bits[static_cast<size_t>(y * kStride + 20)] |= 0x1F;
  for (int32_t y = 0; y < kRows; ++y) bits[static_cast<size_t>(y * kStride + 22)] = 0xFF;
  set(100, 12);
  const ZoneInkGrid g = ZoneInkGridBuild(bits.data(), kWidth, kRows, kStride, 300, 300);
  ASSERT_EQ(g.width, 21);
  ASSERT_EQ(g.height, 10);
  for (int32_t cy = 0; cy < g.height; ++cy)
    for (int32_t cx = 0; cx < g.width; ++cx) {
      const bool block = cx >= 1 && cx <= 5 && cy >= 1 && cy <= 5;
      EXPECT_EQ(g.At(cx, cy), block || cy == 8 ? 1 : 0) << cx << "," << cy;
    }
}

}  // namespace
}  // namespace tvk
