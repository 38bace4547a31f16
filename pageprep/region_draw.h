// Drawing and counting regions of the registry that pass a predicate, at a
// reduction of the page (a bitmap pixel covers 2^xShift x 2^yShift page
// pixels): from the region's map-level run list while the run lists are
// valid, else from its rectangle list.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"

namespace tvk {

using RegionPredicate = bool (*)(int handle);

// Draws the region; 0, or -1 when it has neither run list nor rectangles.
int RegionDrawImage(int handle, RastImage* bitmap, int32_t xShift, int32_t yShift);
// Draws every region (all regions, iterator positions kept) that passes; 0.
int RegionsDrawIf(RastImage* bitmap, int32_t xShift, int32_t yShift, RegionPredicate predicate);
// The number of regions that pass.
int RegionsCountIf(RegionPredicate predicate);
// Sets property id of every region that passes to value.
void RegionsPropSetIf(RegionPredicate predicate, int id, int32_t value);

}  // namespace tvk
