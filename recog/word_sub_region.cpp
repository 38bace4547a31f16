/*
 * Looks up which child region of a recognizable zone contains a rectangle; childBox is written
 * only when the result is nonzero, so a 0 leaves the caller's box untouched.
 */
#include "recog/word_sub_region.h"

#include "core/regions.h"

namespace tvk {

int WordSubRegionOf(int zone, const Box& rect, Box* childBox) {
  const int slot = RegionIndexChecked(zone);
  if (slot < 1 || !RegionIsRecognizable(slot) || RegionPropGet(slot, kRpChild) < 1) return 0;
  const int child = RegionFindChildContaining(slot, rect.top, rect.bottom, rect.left, rect.right);
  PointList outline{};
  if (child < 1 || RegionPropsGet(child, 0, nullptr, &outline) < 1) return 0;
  const RectI16& b = outline.box;
  *childBox = Box{b.top, b.bottom, b.left, b.right};
  return child;
}

}  // namespace tvk
