// Filling a region outline into the zone label map with a label.
#pragma once

#include <cstdint>

#include "pageprep/zone_label_map.h"
#include "tvk/types.h"

namespace tvk {

// Fills the outline (page coordinates) with the label into the map's label
// image at the map's shifts. Unless kind is 3512 the map's extent first
// grows by the outline's box at the map's scale (clamped to the map), and
// for kind 3513 its zone extent too; unused is not read. 0, a raster error
// for a bad outline or map, or 3 when work memory cannot be had.
int PixmapFillPolygon(const PointList* outline, ZoneLabelMap* map, uint16_t label, int32_t unused,
                      int32_t kind);

}  // namespace tvk
