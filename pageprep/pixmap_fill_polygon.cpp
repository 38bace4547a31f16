// An outline filled into the zone label map.
#include "pageprep/pixmap_fill_polygon.h"

#include <algorithm>

#include "core/regions.h"
#include "raster/rast_status.h"
#include "raster/shape_draw.h"

namespace tvk {
namespace {

// The box is scaled by the map's shifts and clamped before narrowing to 16 bits. Both ends are
// inclusive: a right edge of 1000 at shift 3 gives column 125, or 99 in a map 100 wide. The extent
// can only grow.
void ExtentGrow(ZoneExtent* e, const RectI16& box, const ZoneLabelMap& map) {
  const auto x0 = static_cast<int16_t>(std::max(0, box.left >> map.xShift));
  const auto y0 = static_cast<int16_t>(std::max(0, box.top >> map.yShift));
  const auto x1 = static_cast<int16_t>(std::min(box.right >> map.xShift, map.width - 1));
  const auto y1 = static_cast<int16_t>(std::min(box.bottom >> map.yShift, map.height - 1));
  e->x0 = std::min(e->x0, x0), e->y0 = std::min(e->y0, y0);
  e->x1 = std::max(e->x1, x1), e->y1 = std::max(e->y1, y1);
}

}  // namespace

int PixmapFillPolygon(const PointList* outline, ZoneLabelMap* map, uint16_t label, int32_t, int32_t kind) {
  if (!outline || !outline->points || outline->count < 1 || !map || !map->labels) return kRastBadArgument;
  RowWriter writer;
  // A writer that cannot be set up returns here, before either extent has changed.
  if (const int r = RowWriterPixmap(&writer, map->labels, label); r != 0)
    return r == kRastNoMemory ? kPolygonNoMemory : r;
  // The extents grow from the outline's box before the fill and stay grown even if the fill then
  // fails.
  if (kind != kRegionKindHeaderFooter) ExtentGrow(&map->extent, outline->box, *map);
  if (kind == kRegionKindUserZone) ExtentGrow(&map->zoneExtent, outline->box, *map);
  const int result = PolygonFillRows(outline->points, outline->count, &writer, map->xShift, map->yShift, 0, 0,
                                     map->width, map->height);
  RowWriterFree(&writer);
  return result;
}

}  // namespace tvk
