// Seed-fill passes of the imaging library (morphological reconstruction):
// every black mask pixel connected through black mask pixels to a black
// seed pixel becomes black. The caller repeats passes until one reports no
// change.
//
// Destination, seed and mask are 1-bit images in the library's row layout,
// each with its own stride, sharing width w and height h that include a
// 32-pixel frame on every side; the passes work on the interior (w - 64) x
// (h - 64). The frame and the bits right of the last interior column must be
// white in the mask and the destination. The destination may be the seed.
#pragma once

#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk {

// One downward and one upward sweep with 4- (or 8-) connectivity. The seed
// interior is first copied into the destination (unless they are the same
// buffer) and, when andFirst is set, ANDed with the mask; without it the
// destination must already lie inside the mask. *changed gets the number of
// destination words the pass changed (0: nothing changed). 0, or 2 for a null
// buffer or a size below 64.
IpsStatus IpsSeedFill4Pass(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                           int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w, int32_t h,
                           int32_t andFirst, int32_t* changed);
IpsStatus IpsSeedFill8Pass(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                           int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w, int32_t h,
                           int32_t andFirst, int32_t* changed);

// The same passes over buffers held in byte order (the first pixel in the
// most significant bit of the first byte), as the raster layer keeps its
// bitmaps: each row's result and the changed count are those of the passes
// above on the buffers with every word byte-reversed.
IpsStatus IpsSeedFill4PassBytes(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                                int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w,
                                int32_t h, int32_t andFirst, int32_t* changed);
IpsStatus IpsSeedFill8PassBytes(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                                int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w,
                                int32_t h, int32_t andFirst, int32_t* changed);

// Single-direction passes after copying the seed and ANDing the mask. Rows,
// top to bottom: variant 1 extends black pixels rightward to the end of their
// mask run, 2 leftward, 3 fills every mask run holding a black pixel.
// Columns: 1 downward, row y |= row y - 1 & mask y; 2 upward; 3 both. Other
// variants only prepare. 0, or 2 as above.
IpsStatus IpsSeedFillRowPass(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                             int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w, int32_t h,
                             int32_t variant);
IpsStatus IpsSeedFillColPass(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                             int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w, int32_t h,
                             int32_t variant);

}  // namespace tvk
