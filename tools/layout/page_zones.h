// The page side of tarvisk-layout: the page's zones become user-zone
// regions, with the measures the zone access reads of them (text height,
// line count, stroke width) taken from the page's pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/page_readers.h"

namespace tvklayout {

struct PixelBox {
  int32_t left, top, right, bottom;  // inclusive
};

// The box around the page's ink; a page without ink gives an empty list.
std::vector<PixelBox> InkBox(const tvkcli::Page& page);

// Measures of a zone's pixels: text height (median height of the inked
// row runs, specks left out), line count (the number of such runs),
// stroke width (median horizontal black run).
struct ZoneMeasures {
  int32_t textHeight, lines, stroke;
};
ZoneMeasures MeasureZone(const tvkcli::Page& page, const PixelBox& box);

}  // namespace tvklayout
