// Independent references for the component tests: a breadth-first labeller
// over single pixels, and the component record both sides are compared as.
#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "tests/support/testbench.h"

namespace tvk::reference {

struct Component {
  int32_t x0, y0, x1, y1;  // inclusive box
  int64_t pixels;
  auto Key() const { return std::tie(x0, y0, x1, y1, pixels); }
  bool operator<(const Component& o) const { return Key() < o.Key(); }
  bool operator==(const Component& o) const { return Key() == o.Key(); }
};

// Components of the black pixels of the inner area (4- or 8-connected),
// sorted; coordinates of the inner area.
inline std::vector<Component> BreadthFirst(const testbench::WordImage& img, bool eight) {
  const int32_t w = img.width, h = img.height;
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  std::vector<Component> out;
  std::vector<std::pair<int32_t, int32_t>> queue;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (seen[static_cast<size_t>(y) * w + x] || !img.Get(x, y)) continue;
      Component c{x, y, x, y, 0};
      queue.assign(1, {x, y});
      seen[static_cast<size_t>(y) * w + x] = 1;
      for (size_t i = 0; i < queue.size(); ++i) {
        const auto [px, py] = queue[i];
        ++c.pixels;
        c.x0 = std::min(c.x0, px), c.x1 = std::max(c.x1, px);
        c.y0 = std::min(c.y0, py), c.y1 = std::max(c.y1, py);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int32_t nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            uint8_t& s = seen[static_cast<size_t>(ny) * w + nx];
            if (s || !img.Get(nx, ny)) continue;
            s = 1;
            queue.push_back({nx, ny});
          }
      }
      out.push_back(c);
    }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tvk::reference
