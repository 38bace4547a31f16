// Rectangle lists against a bitmap: the union of two boxes, whether the gap
// a pair of rectangles leaves inside their union is blank in the bitmap,
// and the merging of a list of rectangles across blank gaps. Rectangles are
// in a grid finer than the bitmap by 2^xShift and 2^yShift.
#pragma once

#include <cstdint>

#include "core/rect_list.h"
#include "raster/rast_image.h"
#include "tvk/types.h"

namespace tvk {

// out = {min left, min top, max right, max bottom} of a and b.
void BoxUnionXY(const RectI16& a, const RectI16& b, RectI16* out);

// True when the part of box covered by neither a nor b, each remaining
// rectangle grown by 2^xShift and 2^yShift, holds no black pixel of the
// bitmap once scaled into it (clipped to the image). False on no memory.
bool RectPairGapIsBlank(const RectI16& box, const RectI16& a, const RectI16& b, RastImage* bitmap,
                        int32_t xShift, int32_t yShift);

// Clears every rectangle's area, then replaces the list by its bounds when
// they are 85% covered and blank, or else merges neighbours in list order
// whose gap is blank unless both are at least minWidth by minHeight (right
// - left, bottom - top), and paints the result black. 1 when done, 0 (and
// nothing changed) for a list without array or with fewer than 2 rectangles.
int RastPaintMergedRects(RectList* list, int32_t minWidth, int32_t minHeight, RastImage* bitmap,
                         int32_t xShift, int32_t yShift);

}  // namespace tvk
