// Reference for the container tests: an area as the set of its covered
// pixels, built naively from rectangles, with the set operations on it.
#pragma once

#include <ostream>
#include <set>
#include <utility>

#include "tvk/types.h"

namespace tvk {
inline bool operator==(const RectI16& a, const RectI16& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const PointI16& a, const PointI16& b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const PointI16& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const RectI16& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace tvk

namespace ref {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

inline void AddRect(PixelSet& s, const tvk::RectI16& r) {
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) s.insert({x, y});
}

inline PixelSet Of(const tvk::RectI16* rects, int count) {
  PixelSet s;
  for (int i = 0; i < count; ++i) AddRect(s, rects[i]);
  return s;
}

inline PixelSet Minus(const PixelSet& a, const PixelSet& b) {
  PixelSet out;
  for (const auto& p : a)
    if (!b.count(p)) out.insert(p);
  return out;
}

// Pixels whose (2dx+1) x (2dy+1) neighbourhood meets s (dilation), or lies in
// s wholly (erosion); the world outside s is background.
inline PixelSet Dilate(const PixelSet& s, int dx, int dy) {
  PixelSet out;
  for (const auto& [x, y] : s)
    for (int v = -dy; v <= dy; ++v)
      for (int u = -dx; u <= dx; ++u) out.insert({x + u, y + v});
  return out;
}

inline PixelSet Erode(const PixelSet& s, int dx, int dy) {
  PixelSet out;
  for (const auto& [x, y] : s) {
    bool all = true;
    for (int v = -dy; v <= dy && all; ++v)
      for (int u = -dx; u <= dx && all; ++u) all = s.count({x + u, y + v}) != 0;
    if (all) out.insert({x, y});
  }
  return out;
}

}  // namespace ref
