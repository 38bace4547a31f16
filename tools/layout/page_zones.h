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

// Measures of a zone's pixels, as the engine takes them for the page
// layout pass: text height (the inked row run that holds the middle of the
// ink), line count (inked row runs at least a third of that high), stroke
// width (most frequent horizontal black run).
struct ZoneMeasures {
  int32_t textHeight, lines, stroke;
};
ZoneMeasures MeasureZone(const tvkcli::Page& page, const PixelBox& box);

}  // namespace tvklayout
