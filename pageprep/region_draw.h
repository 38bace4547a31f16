// Drawing and counting regions of the registry that pass a predicate, at a
// reduction of the page (a bitmap pixel covers 2^xShift x 2^yShift page
// pixels): from the region's map-level run list while the run lists are
// valid, else from its rectangle list or its outline polygon.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"

namespace tvk {

using RegionPredicate = bool (*)(int handle);

// Read inverted (property 9 = 1).
bool RegionIsInverted(int handle);
// A user zone whose inversion is to be detected (property 9 = 2).
bool RegionIsDetectInverted(int handle);

// Draws the region with the origin (in bitmap pixels) subtracted: its run
// list, its rectangles or its outline polygon; 0, or -1 when it has none.
int RegionDrawImage(int handle, RastImage* bitmap, int32_t xShift, int32_t yShift, int32_t xOrigin = 0,
                    int32_t yOrigin = 0);
// Draws every region (all regions, iterator positions kept) that passes; 0.
int RegionsDrawIf(RastImage* bitmap, int32_t xShift, int32_t yShift, RegionPredicate predicate);
// The number of regions that pass.
int RegionsCountIf(RegionPredicate predicate);
// Sets property id of every region that passes to value.
void RegionsPropSetIf(RegionPredicate predicate, int id, int32_t value);

}  // namespace tvk
