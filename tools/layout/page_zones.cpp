/*
 * Finds the box around a bilevel page's ink and measures the ink inside a given zone, both by
 * testing single pixels. Measuring clips the zone to the page, then collects row runs and
 * horizontal black runs in one pass.
 */
#include "tools/layout/page_zones.h"

#include <algorithm>

namespace tvklayout {

namespace {

bool Black(const tvkcli::Page& page, int32_t x, int32_t y) {
  return (page.bits[static_cast<size_t>(y) * page.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1;
}

// Reorders v. An even count gives the upper of the two middle values: 2, 4, 6, 8 gives 6.
int32_t Median(std::vector<int32_t>& v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace

std::vector<PixelBox> InkBox(const tvkcli::Page& page) {
  // Starts inside out, so the first black pixel sets all four sides and right stays -1 on a blank
  // page.
  PixelBox b{page.width, page.rows, -1, -1};
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x)
      if (Black(page, x, y))
        b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
        b.bottom = std::max(b.bottom, y);
  if (b.right < 0) return {};
  return {b};
}

ZoneMeasures MeasureZone(const tvkcli::Page& page, const PixelBox& box) {
  const int32_t l = std::max(box.left, 0), r = std::min(box.right, page.width - 1);
  const int32_t t = std::max(box.top, 0), btm = std::min(box.bottom, page.rows - 1);
  std::vector<int32_t> lineHeights, strokes;
  int32_t runStart = -1;
  // The extra row, like the extra column below, counts as blank and closes a run that reaches the
  // edge: ink in rows 10 to 14 closes at y = 15, height 5.
  for (int32_t y = t; y <= btm + 1; ++y) {
    bool inked = false;
    if (y <= btm) {
      int32_t run = 0;
      for (int32_t x = l; x <= r + 1; ++x) {
        const bool black = x <= r && Black(page, x, y);
        inked = inked || black;
        if (black) {
          ++run;
        } else if (run > 0) {
          strokes.push_back(run);
          run = 0;
        }
      }
    }
    if (inked && runStart < 0) runStart = y;
    if (!inked && runStart >= 0) {
      lineHeights.push_back(y - runStart);
      runStart = -1;
    }
  }
  const int32_t lines = static_cast<int32_t>(lineHeights.size());
  return ZoneMeasures{Median(lineHeights), lines, Median(strokes)};
}

}  // namespace tvklayout
