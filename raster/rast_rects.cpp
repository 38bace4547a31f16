// Rectangle merging against a bitmap. The bitmap is held in the imaging
// library's order while pixels are counted, so counts of partial words are
// exact, and handed back in its own order.
#include "raster/rast_rects.h"

#include <algorithm>

#include "raster/rast_context.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

// A rectangle of the fine grid in image pixels.
RectI16 Scaled(const RectI16& r, int32_t xShift, int32_t yShift) {
  // Edges are inclusive and shifting rounds down, so with xShift 2 the fine columns 5..11 become
  // pixels 1..2, covering each pixel the rectangle touches.
  return {static_cast<int16_t>(r.left >> xShift), static_cast<int16_t>(r.top >> yShift),
          static_cast<int16_t>(r.right >> xShift), static_cast<int16_t>(r.bottom >> yShift)};
}

// Black pixels of the bitmap (in word order) under the scaled rectangle.
int64_t CountScaled(const RastImage* bitmap, const RectI16& fine, int32_t xShift, int32_t yShift) {
  const RectI16 r = Scaled(fine, xShift, yShift);
  const int32_t left = std::max<int32_t>(r.left, 0), top = std::max<int32_t>(r.top, 0);
  const int32_t right = std::min<int32_t>(r.right, bitmap->width - 1);
  const int32_t bottom = std::min<int32_t>(r.bottom, bitmap->height - 1);
  int64_t count = 0;
  // A rectangle wholly outside the image counts as blank.
  if (right < left || bottom < top) return 0;
  // The counter works from the buffer origin, so margins are added after clipping in image
  // coordinates.
  IpsCountPixels(RastIpsContext(), bitmap->bits, bitmap->marginLeft + left, bitmap->marginTop + top,
                 right - left + 1, bottom - top + 1, 1, bitmap->stride, &count);
  return count;
}

// Raster operation op over the scaled rectangle.
void BlitScaled(RastImage* bitmap, const RectI16& fine, int32_t xShift, int32_t yShift, int32_t op) {
  const RectI16 r = Scaled(fine, xShift, yShift);
  // The bitmap is passed as both source and destination. The operation numbers here are not those
  // of RastOp: 0 clears and 30 paints black.
  RastBlitRect(bitmap, r.left, r.top, r.Width(), r.Height(), bitmap, r.left, r.top, op);
}

bool GapIsBlank(const RectI16& box, const RectI16& a, const RectI16& b, const RastImage* bitmap,
                int32_t xShift, int32_t yShift) {
  RectList rest;
  // Starts with the whole box and cuts both rectangles out, leaving only the pieces of the gap.
  RectListInitSingle(&rest, &box, true);
  RectListMinusRect(&rest, a);
  RectListMinusRect(&rest, b);
  // Two rectangles that cover the box leave no gap to test.
  if (rest.count == 0) {
    RectListClear(&rest);
    return true;
  }
  // Each piece grows by the size of one bitmap pixel, 4 grid units for a shift of 2. The grown
  // pieces reach into a and b, so black pixels there would count against the gap.
  RectList* grown =
      RectListInflate(&rest, static_cast<int16_t>(1 << xShift), static_cast<int16_t>(1 << yShift));
  RectListClear(&rest);
  if (!grown) return false;
  bool blank = true;
  for (int32_t i = 0; blank && i < grown->count; ++i)
    blank = CountScaled(bitmap, grown->rects[i], xShift, yShift) == 0;
  RectListDestroy(grown);
  return blank;
}

// Measures right - left, so a rectangle over columns 0..9 gives 9 and fails a minimum of 10.
bool Large(const RectI16& r, int32_t minWidth, int32_t minHeight) {
  return r.right - r.left >= minWidth && r.bottom - r.top >= minHeight;
}

}  // namespace

void BoxUnionXY(const RectI16& a, const RectI16& b, RectI16* out) {
  *out = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool RectPairGapIsBlank(const RectI16& box, const RectI16& a, const RectI16& b, RastImage* bitmap,
                        int32_t xShift, int32_t yShift) {
  RastWordOrderScope order(bitmap);
  return GapIsBlank(box, a, b, bitmap, xShift, yShift);
}

int RastPaintMergedRects(RectList* list, int32_t minWidth, int32_t minHeight, RastImage* bitmap,
                         int32_t xShift, int32_t yShift) {
  RectI16 bounds;
  // These checks come before the bitmap is touched, so a return of 0 leaves it and the list as
  // they were.
  if (!list || !list->rects || list->count < 2 || RectListBounds(list, &bounds) != 0) return 0;
  RastWordOrderScope order(bitmap);
  RectI16* rects = list->rects;
  // All rectangles are cleared before any test, so black pixels found later belong to something
  // else and not to the rectangles themselves.
  for (int32_t i = 0; i < list->count; ++i) BlitScaled(bitmap, rects[i], xShift, yShift, 0);
  const int64_t boundsArea = int64_t{bounds.Width()} * bounds.Height();
  // The share is compared in whole numbers: with bounds of area 200, the rectangles must cover
  // more than 170. Black pixels anywhere in the bounds rule out this shortcut.
  if (RectListArea(list) * 100 > boundsArea * 85 && CountScaled(bitmap, bounds, xShift, yShift) == 0) {
    rects[0] = bounds;
    list->count = 1;
  } else {
    RectI16 current = rects[0];
    int32_t out = 0;
    for (int32_t i = 1; i < list->count; ++i) {
      const RectI16 next = rects[i];
      RectI16 both;
      BoxUnionXY(current, next, &both);
      // Two large rectangles stay apart even across a blank gap, and the size test spares the
      // costlier pixel count. A merged rectangle becomes current, so it may count as large against
      // the next one.
      if (!(Large(current, minWidth, minHeight) && Large(next, minWidth, minHeight)) &&
          GapIsBlank(both, current, next, bitmap, xShift, yShift)) {
        current = both;
        continue;
      }
      // At most one rectangle is written per one read, so out stays below i and no unread entry is
      // overwritten.
      rects[out++] = current;
      current = next;
    }
    rects[out] = current;
    list->count = out + 1;
  }
  // Painting the merged rectangles also blackens the blank gaps they now span.
  for (int32_t i = 0; i < list->count; ++i) BlitScaled(bitmap, rects[i], xShift, yShift, 30);
  return 1;
}

}  // namespace tvk
