#include "tools/layout/page_zones.h"

#include <algorithm>

#include "pageprep/zone_text_measure.h"

namespace tvklayout {

namespace {

bool Black(const tvkcli::Page& page, int32_t x, int32_t y) {
  return (page.bits[static_cast<size_t>(y) * page.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1;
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

// The engine's own zone measure over the page's bits, so that the analysis
// here sees the line counts and heights the page layout pass sees.
ZoneMeasures MeasureZone(const tvkcli::Page& page, const PixelBox& box) {
  // ZoneTextMeasure only reads the bits.
  const tvk::PrepPageImage image{const_cast<uint8_t*>(page.bits.data()),
                                 page.width,
                                 page.rows,
                                 page.BytesPerRow(),
                                 0,
                                 0,
                                 false,
                                 page.bits.size(),
                                 0};
  tvk::ZoneTextMeasures m{};
  if (!tvk::ZoneTextMeasure(image, box.left, box.top, box.right, box.bottom, &m))
    return ZoneMeasures{0, 1, 0};
  return ZoneMeasures{m.lineHeight, m.lines, m.stroke};
}

}  // namespace tvklayout
