// A user zone of the region registry for the page-preparation tests: a
// rectangle-list region of kind 3513 with its order, type and inversion.
#pragma once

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

}  // namespace tvk::testzones
