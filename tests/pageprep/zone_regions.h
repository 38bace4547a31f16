// A user zone of the region registry for the page-preparation tests: a
// rectangle-list region of kind 3513 with its order, type and inversion.
#pragma once

#include <vector>

#include "core/lifetime_pools.h"
#include "core/rect_list.h"
#include "core/regions.h"

namespace tvk::testzones {

inline int AddZone(RectI16 r, int32_t order, int32_t type, int32_t inversion) {
  PointI16 corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  PointList outline{2, r, corners};
  const PropRecord requests[6] = {{kRpKind, kRegionKindUserZone, 0, nullptr},
                                  {kRpOrder, order, 0, nullptr},
                                  {kRpHostZoneIndex, order, 0, nullptr},
                                  {kRpShapeKind, 2, 0, nullptr},
                                  {kRpType, type, 0, nullptr},
                                  {kRpInversion, inversion, 0, nullptr}};
  return RegionPropsSet(kRegionNew, 6, requests, &outline);
}

// A rectangle-list region of the kind made of the rectangles, with its
// type and inversion.
inline int AddRegion(int32_t kind, std::vector<RectI16> rects, int32_t type = 0, int32_t inversion = 0) {
  RectList list{0, static_cast<int32_t>(rects.size()), static_cast<int32_t>(rects.size()), rects.data()};
  PointList outline{};
  RectListToPointList(&list, &outline, true);
  const PropRecord props[4] = {{kRpKind, kind, 0, nullptr},
                               {kRpType, type, 0, nullptr},
                               {kRpShapeKind, 2, 0, nullptr},
                               {kRpInversion, inversion, 0, nullptr}};
  const int h = RegionPropsSet(kRegionNew, 4, props, &outline);
  PPFree(outline.points);
  return h;
}

}  // namespace tvk::testzones
