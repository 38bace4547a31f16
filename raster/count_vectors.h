// Count vectors and box helpers of the raster layer: a pool-held vector of
// unsigned 32-bit counts with column counting, peak heights and extreme
// queries over it, and the helpers of the shared Box type with the row
// limits that page preparation tests box middles against.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/rast_status.h"
#include "tvk/types.h"

namespace tvk {

struct U32Vec {
  uint32_t* elements;
  uint32_t count;
};

// A vector of n elements (not cleared) from the current lifetime pool; null
// when n is 0 or memory is short. U32VecFree frees it (null is a no-op).
U32Vec* U32VecCreate(uint32_t n);
void U32VecFree(U32Vec* vector);
void U32VecClear(U32Vec* vector);

// For image rows box.top..bottom, adds 1 to element i for every black pixel
// of column (box.left & ~7) + i, i below count & ~7 and inside the image.
// 0, or kRastBadArgument when the rows are empty or leave the image.
int RastColumnCounts(const RastImage* image, const RectI16& box, U32Vec* vector);

// out[i] = in[i] - the lower of the floors reached walking left and right
// from i while each step rises by at most a quarter (signed values).
void ProfilePeakHeights(const uint32_t* in, uint32_t* out, int32_t n);
// Index of the largest (wantLargest) or smallest element of first..last
// (signed compare, first index on ties), its value in *value; -1 when the
// range is empty or leaves the vector.
int32_t U32ArgExtreme(const U32Vec* vector, int32_t first, int32_t last, int wantLargest, uint32_t* value);

// ---- Boxes ---------------------------------------------------------------------

// The empty box {32767, 0, 32767, 0}.
void BoxEmpty(Box* box);
// box grows to hold other.
void BoxUnion(Box* box, const Box& other);
// Row limits for BoxMidOutsideLimits: -1 and 32767 after a reset.
void BoxLimitsReset();
void BoxLimitsSetMin(int32_t value);
int32_t BoxLimitsGetMin();
void BoxLimitsSetMax(int32_t value);
// 1 when the box's middle row lies below the lower or above the upper limit;
// 0 otherwise and for null.
int BoxMidOutsideLimits(const Box* box);

}  // namespace tvk
