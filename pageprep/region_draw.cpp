// Region drawing and counting over the registry.
#include "pageprep/region_draw.h"

#include "core/rect_list.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/zone_label_map.h"
#include "raster/shape_draw.h"

namespace tvk {
namespace {

// Calls visit(handle) for every region, the iterator positions kept.
template <typename Visit>
void EveryRegion(Visit visit) {
  // The walk ends at the first handle that is not positive. Saving the positions lets a caller
  // that is walking a list itself go on from its own region afterwards.
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionAll);
  for (int r = RegionIterNext(kRegionAll); r > 0; r = RegionIterNext(kRegionAll)) visit(r);
  RegionIterRestore(&saved);
}

}  // namespace

int RegionDrawImage(int handle, RastImage* bitmap, int32_t xShift, int32_t yShift, int32_t xOrigin,
                    int32_t yOrigin) {
  // Stale run lists are never read: while they are not valid, or the region has none, the
  // rectangles and then the outline are tried.
  const auto* runs =
      RegionRunsValid() ? static_cast<const RunList*>(RegionPropGetPtr(handle, kRpRuns)) : nullptr;
  // Run rows are already reduced by RegionRunsShift(), so only the difference is applied to y.
  // With a runs shift of 3 and yShift 2 the y shift is +1, where rectangles in page pixels get -2.
  if (runs) return RastDrawRuns(runs, bitmap, xOrigin, yOrigin, -xShift, RegionRunsShift() - yShift);
  // The list belongs to this call and has to be destroyed after drawing.
  if (RectList* rects = RegionRectList(handle, true)) {
    RastDrawBoxes(rects, bitmap, xOrigin, yOrigin, -xShift, -yShift);
    RectListDestroy(rects);
    return 0;
  }
  // Last resort: an outline with fewer than three points encloses no area and counts as no shape.
  PointList outline{};
  if (RegionPropGet(handle, kRpShapeKind) != kRegionShapeOutline ||
      RegionPropsGet(handle, 0, nullptr, &outline) <= 0 || outline.count < 3)
    return -1;
  return RastFillPolygon(&outline, bitmap, xShift, yShift, xOrigin, yOrigin) == 0 ? 0 : -1;
}

int RegionsDrawIf(RastImage* bitmap, int32_t xShift, int32_t yShift, RegionPredicate predicate) {
  EveryRegion([&](int r) {
    // A region that cannot be drawn is passed over, and the result stays 0.
    if (predicate(r)) RegionDrawImage(r, bitmap, xShift, yShift);
  });
  return 0;
}

int RegionsCountIf(RegionPredicate predicate) {
  int n = 0;
  EveryRegion([&](int r) { n += predicate(r) ? 1 : 0; });
  return n;
}

bool RegionIsInverted(int handle) { return RegionPropGet(handle, kRpInversion) == 1; }

bool RegionIsDetectInverted(int handle) {
  return RegionPropGet(handle, kRpKind) == kRegionKindUserZone && RegionPropGet(handle, kRpInversion) == 2;
}

void RegionsPropSetIf(RegionPredicate predicate, int id, int32_t value) {
  EveryRegion([&](int r) {
    if (predicate(r)) RegionPropSet(r, id, value);
  });
}

}  // namespace tvk
