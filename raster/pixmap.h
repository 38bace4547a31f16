// Pixmap: the engine's image of 8-bit (type 1) or 16-bit (types 2 and 3,
// 3 for labels) elements with `margin` elements on every side. Page
// preparation keeps the zone label map and its coarse grids in them. This
// file holds the record and its whole-image fills.
#pragma once

#include <cstdint>

namespace tvk {

struct Pixmap {
  uint16_t width;   // image elements per row
  uint16_t height;  // image rows
  uint16_t margin;  // margin elements on each side
  uint16_t stride;  // elements per stored row
  uint32_t type;    // 1: 1-byte elements; 2, 3: 2-byte elements
  uint32_t flag;    // kept for the image's users
  void* data;       // (height + 2 margin) x stride elements
};

// A new image of width x height elements of the type with margin elements
// on every side, every element 0, rows of width + 2 margin elements; header
// and elements from the current lifetime pool. Null for a size below 1, a
// row or height beyond 65535 elements, an unknown type or no memory.
Pixmap* PixmapCreate(int32_t width, int32_t height, int32_t margin, uint32_t type);
// Frees *image and nulls the pointer; a null pointer does nothing.
void PixmapFree(Pixmap** image);

// Sets every margin element (rows above and below, the left margin and
// everything right of the image in each row) to the value's low 8 or 16
// bits. 0, or 4 for an unknown type (nothing written).
int PixmapFillMargins(Pixmap* image, uint32_t value);
// Sets every stored element; nothing for an unknown type.
void PixmapFill(Pixmap* image, uint32_t value);
// Every stored element equal to oldValue (as an element) becomes newValue.
void PixmapReplaceValue(Pixmap* image, uint32_t oldValue, uint32_t newValue);

}  // namespace tvk
