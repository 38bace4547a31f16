// Count vectors, profile peaks and box helpers (see count_vectors.h).
#include "raster/count_vectors.h"

#include <algorithm>
#include <cstring>

#include "core/lifetime_pools.h"
#include "raster/rast_status.h"
#include "raster/row_tables.h"

namespace tvk {
namespace {

// Both limits are module-wide, so a value set for one caller stays in force for the others until
// it is set again or BoxLimitsReset runs.
int32_t boxLimitLower = -1;
int32_t boxLimitUpper = 32767;

// Reads the count as signed, so 0xFFFFFFFF is -1; the 64-bit result keeps the products by 8 and 10
// in Floor from overflowing.
int64_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Lowest value met walking from i by step while no step rises by more than a
// quarter.
int64_t Floor(const uint32_t* in, int32_t n, int32_t i, int32_t step) {
  int64_t floor = Signed(in[i]);
  // Each step is compared with its neighbour, not with the start: after 10, a 12 passes (96 <=
  // 100) and a 13 stops the walk (104 > 100). After a 0, any positive value stops it.
  for (int32_t j = i + step; j >= 0 && j < n && Signed(in[j]) * 8 <= Signed(in[j - step]) * 10; j += step)
    floor = std::min(floor, Signed(in[j]));
  return floor;
}

}  // namespace

U32Vec* U32VecCreate(uint32_t n) {
  if (n == 0) return nullptr;
  auto* vector = static_cast<U32Vec*>(PPAlloc(sizeof(U32Vec)));
  if (!vector) return nullptr;
  vector->elements = static_cast<uint32_t*>(PPAlloc(sizeof(uint32_t) * n));
  if (!vector->elements) {
    PPFree(vector);
    return nullptr;
  }
  vector->count = n;
  return vector;
}

void U32VecFree(U32Vec* vector) {
  if (!vector) return;
  PPFree(vector->elements);
  PPFree(vector);
}

void U32VecClear(U32Vec* vector) { std::memset(vector->elements, 0, sizeof(uint32_t) * vector->count); }

int RastColumnCounts(const RastImage* image, const RectI16& box, U32Vec* vector) {
  if (box.top < 0 || box.bottom < box.top || box.bottom >= image->height || box.left < 0)
    return kRastBadArgument;
  // Element 0 stands for a column that is a multiple of 8: box.left 13 gives x0 8, so column 13 is
  // counted in element 5. The vector's size sets the width, as box.right is not read.
  const int32_t x0 = box.left & ~7;
  const int32_t n = std::min<int32_t>(vector->count & ~7u, std::max(0, image->width - x0));
  for (int32_t y = box.top; y <= box.bottom; ++y) {
    const uint8_t* row = image->bits + static_cast<size_t>(image->marginTop + y) * image->stride;
    // Adds to what the elements hold, so a fresh vector needs U32VecClear first.
    for (int32_t i = 0; i < n; ++i) vector->elements[i] += RowGetBit(row, image->marginLeft + x0 + i);
  }
  return 0;
}

void ProfilePeakHeights(const uint32_t* in, uint32_t* out, int32_t n) {
  // out must not overlap in, because later walks to the left read in[i] again. For 2, 9, 5 the
  // middle height is 9 - 2 = 7.
  for (int32_t i = 0; i < n; ++i)
    out[i] = static_cast<uint32_t>(Signed(in[i]) - std::min(Floor(in, n, i, -1), Floor(in, n, i, 1)));
}

int32_t U32ArgExtreme(const U32Vec* vector, int32_t first, int32_t last, int wantLargest, uint32_t* value) {
  if (first < 0 || last < first || last >= static_cast<int64_t>(vector->count)) return -1;
  int32_t best = first;
  for (int32_t i = first + 1; i <= last; ++i) {
    const int64_t v = Signed(vector->elements[i]), b = Signed(vector->elements[best]);
    if (wantLargest ? v > b : v < b) best = i;
  }
  *value = vector->elements[best];
  return best;
}

void BoxEmpty(Box* box) { *box = {32767, 0, 32767, 0}; }

void BoxUnion(Box* box, const Box& other) {
  box->top = std::min(box->top, other.top);
  box->left = std::min(box->left, other.left);
  box->bottom = std::max(box->bottom, other.bottom);
  box->right = std::max(box->right, other.right);
}

void BoxLimitsReset() {
  boxLimitLower = -1;
  boxLimitUpper = 32767;
}

void BoxLimitsSetMin(int32_t value) { boxLimitLower = value; }
int32_t BoxLimitsGetMin() { return boxLimitLower; }
void BoxLimitsSetMax(int32_t value) { boxLimitUpper = value; }

int BoxMidOutsideLimits(const Box* box) {
  if (!box) return 0;
  // The shift rounds down: rows 10 and 13 give 11. A middle equal to a limit counts as inside.
  const int32_t middle = (box->top + box->bottom) >> 1;
  return middle < boxLimitLower || middle > boxLimitUpper;
}

}  // namespace tvk
