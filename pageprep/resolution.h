// Resolution classes of page preparation. Every resolution-dependent table
// of the subsystem is indexed on the class pair of the page (100, 200, 300,
// 400 or 600 dpi per axis); ResolutionNormalize settles the pair and the
// work resolution of the pyramid's finest level, and ResolutionReduction the
// shifts of the zone label map.
#pragma once

#include <cstdint>

namespace tvk {

struct WorkResolution {
  int32_t xClass, yClass;  // 100, 200, 300, 400 or 600; 0 when refused
  int32_t xDpi, yDpi;      // resolution of the pyramid's finest level
  int32_t xShift, yShift;  // that level is the page reduced by 2^shift
};

// The class of a resolution: below 150 100, below 250 200, below 350 300,
// below 475 400, else 600.
int32_t ResolutionClassOf(int32_t dpi);
// Settles the classes and work shifts of a page at x by y dpi into the
// module's resolution state; 0, or -1 (state cleared) for a resolution
// outside 70..900 or an unequal pair that is neither near-equal nor one of
// 100/200, 200/100, 200/400, 400/200.
int ResolutionNormalize(int32_t xDpi, int32_t yDpi);
// The state of the last ResolutionNormalize.
const WorkResolution& ResolutionState();
// The zone label map's shifts for the state's class pair: 1/1 for 100/100,
// 1/2 for 100/200, 2/1 for 200/100, 2/2 for 200/200, 3/3 for 200/400,
// 300/300, 400/200 and 400/400, 4/4 for any other pair or a refused page.
void ResolutionReduction(int32_t* xShift, int32_t* yShift);
// A length of the mask passes given at 75 dpi, scaled by the state's work
// resolution on that axis (truncated, at least 1).
int32_t LengthOnX(int32_t k);
int32_t LengthOnY(int32_t k);

}  // namespace tvk
