// Geometry types shared across the engine.
#pragma once

#include <cstdint>

namespace tvk {

// Inclusive rectangle of signed 16-bit values; the element of rectangle lists.
struct RectI16 {
  int16_t left, top, right, bottom;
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
