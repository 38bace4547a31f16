#include "tools/layout/page_zones.h"

#include <algorithm>

namespace tvklayout {

namespace {

bool Black(const tvkcli::Page& page, int32_t x, int32_t y) {
  return (page.bits[static_cast<size_t>(y) * page.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1;
}

int32_t Median(std::vector<int32_t>& v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace

std::vector<PixelBox> InkBox(const tvkcli::Page& page) {
  PixelBox b{page.width, page.rows, -1, -1};
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x)
      if (Black(page, x, y))
        b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
        b.bottom = std::max(b.bottom, y);
  if (b.right < 0) return {};
  return {b};
}

// A row is inked when it holds more than a sixty-fourth of the fullest
// row's black pixels (and more than two), so that specks between lines do
// not join them while the sparse rows of ascenders still count;
// a run of inked rows lower than a third of the median run is a speck
// band, not a line.
ZoneMeasures MeasureZone(const tvkcli::Page& page, const PixelBox& box) {
  const int32_t l = std::max(box.left, 0), r = std::min(box.right, page.width - 1);
  const int32_t t = std::max(box.top, 0), btm = std::min(box.bottom, page.rows - 1);
  std::vector<int32_t> counts, strokes;
  for (int32_t y = t; y <= btm; ++y) {
    int32_t run = 0, black = 0;
    for (int32_t x = l; x <= r + 1; ++x) {
      if (x <= r && Black(page, x, y)) {
        ++run, ++black;
      } else if (run > 0) {
        strokes.push_back(run);
        run = 0;
      }
    }
    counts.push_back(black);
  }
  const int32_t peak = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  const int32_t floor = std::max(2, peak / 64);
  std::vector<int32_t> runs;
  int32_t runStart = -1;
  for (size_t i = 0; i <= counts.size(); ++i) {
    const bool inked = i < counts.size() && counts[i] > floor;
    if (inked && runStart < 0) runStart = static_cast<int32_t>(i);
    if (!inked && runStart >= 0) {
      runs.push_back(static_cast<int32_t>(i) - runStart);
      runStart = -1;
    }
  }
  std::vector<int32_t> sorted = runs;
  const int32_t median = Median(sorted);
  std::vector<int32_t> lineHeights;
  for (int32_t h : runs)
    if (3 * h >= median) lineHeights.push_back(h);
  const int32_t lines = static_cast<int32_t>(lineHeights.size());
  return ZoneMeasures{Median(lineHeights), lines, Median(strokes)};
}

}  // namespace tvklayout
