// The rectangles of the regions that may lie over others, kept in a tree
// of bounding boxes while the registry stays as it is: the regions over
// one region are found by descending the tree, not by testing every other
// region against it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rect_list.h"

namespace tvk {

// One region that may cover others: its outline box, its rectangles (a
// view of the index's own array) and its place in the ordered list 3521.
struct RegionCover {
  int handle;
  RectI16 box;
  RectList rects;
};

// The covers that may lie over the region (handle, order key, outline box,
// rectangles own): those over it (a higher order key and property 19 of 0,
// or type 20) whose rectangles touch its own rectangles, in the order of
// the list 3521. The index is rebuilt when the registry changed.
std::vector<const RegionCover*> RegionCoversOver(int handle, int32_t order, const RectI16& box,
                                                 const RectList& own);

}  // namespace tvk
