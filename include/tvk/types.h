// Geometry types shared across the engine.
#pragma once

#include <cstdint>

namespace tvk {

// Inclusive rectangle of signed 16-bit values; the element of rectangle lists.
struct RectI16 {
  int16_t left, top, right, bottom;
};

// Inclusive box of signed 16-bit values in {top, bottom, left, right} order;
// the empty form is {32767, 0, 32767, 0}.
struct Box {
  int16_t top, bottom, left, right;
};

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
