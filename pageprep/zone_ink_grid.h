// The page's ink at the coarse scale of zoning: one cell per byte of a page
// row (8 pixels) by a few rows, about 75 cells to the inch down the page.
// A cell is inked when enough of its pixels are black, and a group of
// inked cells no larger than three cells square is dropped, so that scattered
// specks close no gutter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvk {

struct ZoneInkGrid {
  int32_t width = 0, height = 0;  // cells
  int32_t cellWidth = 8;          // page pixels per cell, across
  int32_t cellHeight = 1;         // page rows per cell
  int32_t xResolution = 0, yResolution = 0;
  std::vector<uint8_t> ink;  // width * height, 1 inked
  uint8_t At(int32_t x, int32_t y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

// The grid of a page of 1-bit rows (1 black, leftmost pixel in the top
// bit); an empty grid for an empty page or a resolution below 1.
ZoneInkGrid ZoneInkGridBuild(const uint8_t* bits, int32_t width, int32_t rows, int32_t bytesPerRow,
                             int32_t xResolution, int32_t yResolution);

}  // namespace tvk
