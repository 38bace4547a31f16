// The zone label map: the page at the coarse resolution of the zone label
// map (a unit covers 2^xShift x 2^yShift page pixels, shifts by resolution
// class pair), each element the handle of the region covering it. Zoning
// paints it; ZoneMapToRegionRuns turns it into one map-level run list per
// region (kRpRuns: rows are map rows, run ends page
// pixels). The pyramid of the page pipeline is indexed on it: label-map
// level 0 is half the map's resolution, 1 the map, 2 twice the map's.
#pragma once

#include <cstdint>

#include "raster/pixmap.h"

namespace tvk {

// An extent box in map units; empty as {32767, -1, 32767, -1}.
struct ZoneExtent {
  int16_t x0, x1, y0, y1;
};
inline constexpr ZoneExtent kZoneExtentEmpty{32767, -1, 32767, -1};

struct ZoneLabelMap {
  Pixmap* labels;  // 16-bit labels, margin 1; null once turned into run lists
  uint16_t width, height;
  int16_t xShift, yShift;
  ZoneExtent extent;      // of everything painted
  ZoneExtent zoneExtent;  // of the zones painted
  int16_t maxLabel;       // labels 1 .. maxLabel are region handles
  int16_t highestLabel;   // highest label in use
  int16_t zoneCount;
  int16_t secondCapacity;
  int16_t secondUsed;
};

inline constexpr int16_t kZoneMapLabels = 2500;
inline constexpr int16_t kZoneMapSecondRecords = 100;

// A new map with a cleared label image, from the permanent lifetime pool;
// null for a size below 1 or no memory.
ZoneLabelMap* ZoneLabelMapCreate(int32_t width, int32_t height, int32_t xShift, int32_t yShift,
                                 int32_t maxLabel, int32_t secondCapacity);
// Frees the label image and the map and nulls *map; null does nothing.
void ZoneLabelMapFree(ZoneLabelMap** map);
// Recreates a missing label image (3 when that fails), empties the extents
// and counts and fills every element with value; 0.
int ZoneLabelMapReset(ZoneLabelMap* map, uint16_t value);
void ZoneLabelMapFreeImage(ZoneLabelMap* map);

// The engine's map of the current page (null before ZoneMapCreate).
ZoneLabelMap* ZoneMapGet();
// Engine start: forgets the map, the inverted-areas mask and the page masks
// and marks the run lists valid.
void ZoneMapReset();
// Frees the map and deletes every region of kRegionKindPageMask.
void ZoneMapFree();
// Size and shifts of a label-map level (0 half the map, 1 the map, 2
// twice); 0 without a map.
int32_t ZoneMapWidthAt(int level);
int32_t ZoneMapHeightAt(int level);
int32_t ZoneMapShiftXAt(int level);
int32_t ZoneMapShiftYAt(int level);

// Every region but those of kRegionKindPageMask loses its run list; every label with
// runs gets one (permanent pool) as kRpRuns of the region of that
// handle; the label image is freed. 0, or -2 without memory.
int ZoneMapToRegionRuns(ZoneLabelMap* map);
// The scale of the map-level run lists: their rows are map rows 2^shift
// page rows high.
int32_t RegionRunsShift();

}  // namespace tvk
