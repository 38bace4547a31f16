// Passes over the regions of the registry that page preparation shares:
// overlap and area tests, the inversion of zones marked read-inverted into
// the page image, the type rewrite at the end of zoning, and the update
// after a half turn of the page.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"

namespace tvk {

// True when the two regions' bounding boxes share a pixel.
bool RegionsOverlap(int a, int b);
// The sum of the rectangle areas (inclusive) of a rectangle-list region,
// else its outline's polygon area; 0 when it has neither.
int64_t RegionArea(int handle);
// Every zone read inverted (property 9 = 1) is drawn at the shifts into a
// mask of width x height and set to normal (0); the mask is XORed into the
// page image at the same shifts. 0, or -2 when the mask cannot be made.
int ZonesInvertMarked(const PrepPageImage& page, int32_t width, int32_t height, int32_t xShift,
                      int32_t yShift);
// With final set, type 16 becomes 0 and type 17 becomes 1 for regions not
// added by the caller and not of kind 3517; otherwise every region of type
// 18, 12 or 11 is deleted with its children. 0.
int ZoneTypesFinish(bool final);
// After the page turned by half a turn: the regions and both ruling-box
// arrays turned within the page, in outline shape mode the neighbour merge
// pass run again, the run lists valid. 0, or the merge pass's failure.
int PageTurned180Update(const PrepPageImage& page);

}  // namespace tvk
