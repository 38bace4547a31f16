// Row projection of a zone: inked rows make runs, one per text line.
#include "pageprep/zone_text_measure.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/regions.h"
#include "pageprep/prep_state.h"

namespace tvk {

namespace {

bool Black(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

int32_t Median(std::vector<int32_t> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

bool ZoneTextMeasure(const PrepPageImage& page, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     ZoneTextMeasures* out) {
  if (!page.bits || page.inParts) return false;
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, page.width - 1), bottom = std::min(bottom, page.rows - 1);
  if (left > right || top > bottom) return false;
  std::vector<int32_t> runs;
  std::array<int32_t, 64> strokes{};
  int32_t start = -1;
  for (int32_t y = top; y <= bottom + 1; ++y) {
    bool inked = false;
    if (y <= bottom) {
      const uint8_t* row = page.bits + static_cast<size_t>(y) * static_cast<size_t>(page.bytesPerRow);
      // Whole bytes inside the box first; their runs sample the stroke on every eighth row.
      for (int32_t x = left; x <= right && !inked; ++x) {
        if ((x & 7) == 0 && x + 7 <= right && row[x >> 3] == 0) {
          x += 7;
          continue;
        }
        inked = Black(row, x);
      }
      if (inked && (y & 7) == 0)
        for (int32_t x = left, run = 0; x <= right + 1; ++x) {
          if (x <= right && Black(row, x)) {
            ++run;
          } else if (run > 0) {
            ++strokes[static_cast<size_t>(std::min<int32_t>(run, 63))];
            run = 0;
          }
        }
    }
    if (inked && start < 0) start = y;
    if (!inked && start >= 0) runs.push_back(y - start), start = -1;
  }
  if (runs.empty()) return false;
  const int32_t height = Median(runs);
  int32_t lines = 0;
  for (int32_t r : runs)
    if (3 * r >= height) ++lines;
  out->lineHeight = height;
  out->lines = std::max(lines, 1);
  out->stroke = static_cast<int32_t>(std::max_element(strokes.begin() + 1, strokes.end()) - strokes.begin());
  return true;
}

bool ZoneRegionTextStats(int region, int32_t values[5]) {
  PointList outline{};
  if (region < 1 || RegionPropsGet(region, 0, nullptr, &outline) != region) return false;
  ZoneTextMeasures m{};
  if (!ZoneTextMeasure(PrepPage(), outline.box.left, outline.box.top, outline.box.right, outline.box.bottom,
                       &m))
    return false;
  values[0] = m.lineHeight, values[1] = m.lines, values[2] = m.stroke, values[3] = 0, values[4] = 0;
  return true;
}

}  // namespace tvk
