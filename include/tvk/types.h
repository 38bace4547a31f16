// Geometry types shared across the engine.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace tvk {

// Inclusive rectangle of signed 16-bit values; the element of rectangle lists.
struct RectI16 {
  int16_t left, top, right, bottom;
  // Inclusive extents, as Box's.
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// Inclusive box of signed 16-bit values in {top, bottom, left, right} order;
// the empty form is {32767, 0, 32767, 0}.
struct Box {
  int16_t top, bottom, left, right;
  // Inclusive extents: a box of one pixel is 1 wide and 1 high.
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// Whether two boxes agree in top, bottom and width within slack rows or
// columns (the two strokes of one straight double mark).
inline bool BoxesAlike(const Box& a, const Box& b, int slack) {
  return std::abs(a.top - b.top) <= slack && std::abs(a.bottom - b.bottom) <= slack &&
         std::abs((a.right - a.left) - (b.right - b.left)) <= slack;
}

struct PointI16 {
  int16_t x, y;
};

// A list of points with their bounding box: region outlines and polygons.
struct PointList {
  int32_t count;
  RectI16 box;
  PointI16* points;
};

}  // namespace tvk
