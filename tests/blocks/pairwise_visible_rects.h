// The visible rectangles of a region as every other region is tested
// against it, in the order of list 3521: the reference that the cover
// index of RegionVisibleRects must match, in the tests and the benchmark.
#pragma once

#include "core/regions.h"
#include "pageprep/pageprep_services.h"

namespace tvk {

inline RectList* PairwiseVisibleRects(int handle) {
  RectList* list = RegionRectList(handle, true);
  PointList own;
  if (!list || RegionPropsGet(handle, 0, nullptr, &own) <= 0 || !own.points) return list;
  const int32_t order = RegionPropGet(handle, kRpOrder);
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionOrderedB);
  for (int g = RegionIterNext(kRegionOrderedB); g > 0; g = RegionIterNext(kRegionOrderedB)) {
    const int32_t type = RegionPropGet(g, kRpType);
    PointList other;
    if (g == handle || type == kRegionTypeProtected || RegionPropsGet(g, 0, nullptr, &other) <= 0 ||
        !other.points || !RectsOverlap(other.box, own.box))
      continue;
    const bool above = RegionPropGet(g, kRpBelowFlag) == 0 && RegionPropGet(g, kRpOrder) > order;
    if (!above && type != 20) continue;
    if (RectList* cover = RegionRectList(g, true)) {
      RectListSubtract(list, cover);
      RectListDestroy(cover);
    }
  }
  RegionIterRestore(&saved);
  return list;
}

}  // namespace tvk
