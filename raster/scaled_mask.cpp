// Scaled mask application. The expanded mask row is built in the bitmap's
// current order, so the word operations line up with its pixels.
#include "raster/scaled_mask.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "raster/rast_context.h"
#include "raster/rast_status.h"

namespace tvk {

void RowWordsXor(const uint32_t* mask, uint32_t* row, int32_t words, void*) {
  for (int32_t i = 0; i < words; ++i) row[i] ^= mask[i];
}
// A blank mask word clears the bitmap word here, while it changes nothing in the other two
// operations, so skipBlank matters most for this one.
void RowWordsAnd(const uint32_t* mask, uint32_t* row, int32_t words, void*) {
  for (int32_t i = 0; i < words; ++i) row[i] &= mask[i];
}
void RowWordsAndNot(const uint32_t* mask, uint32_t* row, int32_t words, void*) {
  for (int32_t i = 0; i < words; ++i) row[i] &= ~mask[i];
}

namespace {

// Reads in byte order: the leftmost pixel of a byte is its high bit, and the margins shift image
// coordinates to stored ones.
bool MaskPixel(const RastImage* mask, int32_t x, int32_t y) {
  const uint8_t* row = mask->bits + static_cast<int64_t>(mask->marginTop + y) * mask->stride;
  const int32_t bx = mask->marginLeft + x;
  return (row[bx >> 3] >> (7 - (bx & 7))) & 1;
}

// Expands mask row y (blank beyond the mask) into words; returns the range
// of words under inked mask bytes as [first, last], first > last when blank.
std::pair<int32_t, int32_t> ExpandRow(const RastImage* mask, int32_t y, int32_t columns, int32_t xShift,
                                      int32_t width, bool swapped, uint32_t* out, int32_t words) {
  std::memset(out, 0, sizeof(uint32_t) * words);
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  int32_t firstByte = -1, lastByte = -1;
  if (y < mask->height)
    for (int32_t mx = 0; mx < columns; ++mx) {
      if (!MaskPixel(mask, mx, y)) continue;
      if (firstByte < 0) firstByte = mx / 8;
      lastByte = mx / 8;
      // The last mask pixel may stand for more columns than the bitmap has left, so its block is
      // cut at width and no bits are set past the row.
      const int32_t end = std::min((mx + 1) << xShift, width);
      for (int32_t x = mx << xShift; x < end; ++x) bytes[x >> 3] |= 0x80 >> (x & 7);
    }
  // Bits were set in byte order above; reversing each word afterwards lines them up with a bitmap
  // row held in word order.
  if (swapped)
    for (int32_t i = 0; i < words; ++i) out[i] = __builtin_bswap32(out[i]);
  if (firstByte < 0) return {1, 0};
  return {(firstByte << xShift) / 4, std::min(words - 1, ((lastByte + 1) << xShift) / 4)};
}

}  // namespace

int RastApplyScaledMask(RastImage* bitmap, const RastImage* mask, int32_t xShift, int32_t yShift,
                        bool skipBlank, RowWordsFn operation, void* argument) {
  if (!bitmap || !bitmap->bits || !operation || xShift < 0 || xShift > 15 || yShift < 0 || yShift > 15)
    return kRastBadArgument;
  if (!mask || !mask->bits || bitmap->height < 1) return 0;
  const int32_t scale = 1 << xShift;
  // Rounds up so that a partly covered mask pixel still counts: width 10 with xShift 2 gives (10 +
  // 3) / 4 = 3 columns, the third covering only pixels 8 and 9.
  const int32_t columns = std::min((bitmap->width + scale - 1) / scale, int32_t{mask->width});
  const int32_t words = (bitmap->width + 31) / 32;
  std::vector<uint32_t> expanded(static_cast<size_t>(words) + 1);
  const bool swapped = bitmap->wordOrder == 1 && RastCodePath() == 1;
  std::pair<int32_t, int32_t> range{1, 0};
  for (int32_t y = 0; y < bitmap->height; ++y) {
    // The expanded row and its range are reused until y reaches the next multiple of 2^yShift.
    // With yShift 2, rows 0 to 3 share mask row 0 and y = 4 expands mask row 1. Row 0 meets the
    // test for any shift, so both are set before use.
    if ((y & ((1 << yShift) - 1)) == 0)
      range = ExpandRow(mask, y >> yShift, columns, xShift, bitmap->width, swapped, expanded.data(), words);
    auto* row = reinterpret_cast<uint32_t*>(
        bitmap->bits + static_cast<int64_t>(bitmap->marginTop + y) * bitmap->stride + bitmap->marginLeft / 8);
    // Without skipBlank the operation also sees blank mask rows, which an AND turns into cleared
    // bitmap rows.
    if (!skipBlank) operation(expanded.data(), row, words, argument);
    else if (range.first <= range.second)
      operation(expanded.data() + range.first, row + range.first, range.second - range.first + 1, argument);
  }
  return 0;
}

}  // namespace tvk
