// A zone's text measured on the prepared page: its typical line height,
// its number of text lines and its typical stroke, for the layout pass.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"

namespace tvk {

struct ZoneTextMeasures {
  int32_t lineHeight;  // height of the inked row run that holds the middle of the ink (runs
                       // by height), in rows
  int32_t lines;       // inked row runs at least a third of that high
  int32_t stroke;      // most frequent horizontal black run, in pixels
};

// The measures of the box (inclusive, page pixels) on the page; false when
// the box holds no ink or lies off the page.
bool ZoneTextMeasure(const PrepPageImage& page, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     ZoneTextMeasures* out);

// The layout pass's image statistics of a region (values: line height,
// lines, stroke, then two texture values left at 0) from its box on the
// prepared page.
bool ZoneRegionTextStats(int region, int32_t values[5]);

}  // namespace tvk
