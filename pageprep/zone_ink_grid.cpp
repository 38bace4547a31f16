// Counting black pixels per cell row by row, then the speck filter.
#include "pageprep/zone_ink_grid.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tvk {
namespace {

constexpr int32_t kCellsPerInchDown = 75;
// Black pixels a cell needs (of 8 x cellHeight) to count as inked.
constexpr int32_t kCellInkMin = 2;
constexpr int32_t kSpeckCells = 3;

// Set bits of every byte value.
constexpr std::array<uint8_t, 256> kByteBits = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 1; v < 256; ++v)
    t[static_cast<size_t>(v)] = static_cast<uint8_t>(t[static_cast<size_t>(v / 2)] + (v & 1));
  return t;
}();

// Adds the black pixels of the row's bytes to the cell counts: white
// words are skipped whole, the last byte only up to the page's width.
void RowCountsAdd(const uint8_t* row, int32_t bytes, uint8_t lastMask, std::vector<uint16_t>& counts) {
  const int32_t last = bytes - 1;
  int32_t x = 0;
  for (; x + 8 <= last; x += 8) {
    uint64_t w;
    std::memcpy(&w, row + x, sizeof w);
    if (w == 0) continue;
    for (int32_t k = x; k < x + 8; ++k) counts[static_cast<size_t>(k)] += kByteBits[row[k]];
  }
  for (; x < last; ++x) counts[static_cast<size_t>(x)] += kByteBits[row[x]];
  counts[static_cast<size_t>(last)] += kByteBits[row[last] & lastMask];
}

// Drops every 8-connected group of inked cells that fits in a square of
// kSpeckCells cells: specks, clusters of them, broken dots and dust.
void SpecksDrop(ZoneInkGrid& g) {
  std::vector<uint8_t> seen(g.ink.size(), 0);
  std::vector<int32_t> group, stack;
  for (size_t start = 0; start < g.ink.size(); ++start) {
    if (!g.ink[start] || seen[start]) continue;
    group.clear();
    stack.assign(1, static_cast<int32_t>(start));
    seen[start] = 1;
    int32_t x0 = g.width, x1 = -1, y0 = g.height, y1 = -1;
    while (!stack.empty()) {
      const int32_t c = stack.back();
      stack.pop_back();
      group.push_back(c);
      const int32_t x = c % g.width, y = c / g.width;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      for (int32_t ny = std::max(0, y - 1); ny <= std::min(g.height - 1, y + 1); ++ny)
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(g.width - 1, x + 1); ++nx) {
          const size_t n = static_cast<size_t>(ny) * g.width + nx;
          if (g.ink[n] && !seen[n]) {
            seen[n] = 1;
            stack.push_back(static_cast<int32_t>(n));
          }
        }
    }
    if (x1 - x0 < kSpeckCells && y1 - y0 < kSpeckCells)
      for (int32_t c : group) g.ink[static_cast<size_t>(c)] = 0;
  }
}

}  // namespace

ZoneInkGrid ZoneInkGridBuild(const uint8_t* bits, int32_t width, int32_t rows, int32_t bytesPerRow,
                             int32_t xResolution, int32_t yResolution) {
  ZoneInkGrid g;
  if (!bits || width < 1 || rows < 1 || xResolution < 1 || yResolution < 1 || bytesPerRow * 8 < width)
    return g;
  g.xResolution = xResolution;
  g.yResolution = yResolution;
  g.cellHeight = std::max<int32_t>(1, yResolution / kCellsPerInchDown);
  g.width = (width + 7) / 8;
  g.height = (rows + g.cellHeight - 1) / g.cellHeight;
  g.ink.assign(static_cast<size_t>(g.width) * g.height, 0);
  std::vector<uint16_t> counts(static_cast<size_t>(g.width), 0);
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
  for (int32_t cy = 0; cy < g.height; ++cy) {
    std::fill(counts.begin(), counts.end(), 0);
    const int32_t last = std::min(rows, (cy + 1) * g.cellHeight);
    for (int32_t y = cy * g.cellHeight; y < last; ++y) {
      RowCountsAdd(bits + static_cast<ptrdiff_t>(y) * bytesPerRow, g.width, lastMask, counts);
    }
    uint8_t* out = g.ink.data() + static_cast<size_t>(cy) * g.width;
    for (int32_t x = 0; x < g.width; ++x) out[x] = counts[x] >= kCellInkMin;
  }
  SpecksDrop(g);
  return g;
}

}  // namespace tvk
