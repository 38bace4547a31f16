// Matrix-vector product of signed 8-bit weights and 32-bit integers, the
// inner product of the neural-network classifiers: a portable loop and an
// MMX path (weights sign-extended to 16 bits, vector entries narrowed to 16
// bits with signed saturation, pairs multiplied and added into 32-bit
// lanes). Both give the same sums while every vector entry fits 16 bits.
#include <mmintrin.h>

#include <cstring>

#include "tvk/ipslib.h"

namespace tvk {

namespace {

void MatVecPlain(const int8_t* m, const int32_t* v, int32_t* out, int32_t rows, int32_t columns,
                 int32_t stride) {
  for (int32_t r = 0; r < rows; ++r) {
    const int8_t* row = m + static_cast<size_t>(r) * stride;
    uint32_t sum = 0;  // two's-complement wrapping
    for (int32_t c = 0; c < columns; ++c) sum += static_cast<uint32_t>(row[c] * int64_t{1} * v[c]);
    out[r] = static_cast<int32_t>(sum);
  }
}

inline __m64 Load64(const void* p) {
  int64_t x;
  std::memcpy(&x, p, 8);
  return _mm_cvtsi64_m64(x);
}

// Eight columns from c: the weights (bytes past `columns` cleared) times the
// saturated vector entries, added into the two 32-bit lanes of acc.
inline __m64 Step8(__m64 acc, const int8_t* row, const int32_t* v, int32_t c, int32_t columns) {
  __m64 w = Load64(row + c);
  __m64 a = Load64(v + c), b, d, e;
  if (c + 8 <= columns) {
    b = Load64(v + c + 2);
    d = Load64(v + c + 4);
    e = Load64(v + c + 6);
  } else {
    int32_t tail[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(tail, v + c, 4 * static_cast<size_t>(columns - c));
    const int keep = columns - c;
    w = _mm_and_si64(w, _mm_cvtsi64_m64(static_cast<int64_t>(~0ull >> (64 - 8 * keep))));
    a = Load64(tail);
    b = Load64(tail + 2);
    d = Load64(tail + 4);
    e = Load64(tail + 6);
  }
  const __m64 lo = _mm_srai_pi16(_mm_unpacklo_pi8(w, w), 8);
  const __m64 hi = _mm_srai_pi16(_mm_unpackhi_pi8(w, w), 8);
  acc = _mm_add_pi32(acc, _mm_madd_pi16(lo, _mm_packs_pi32(a, b)));
  return _mm_add_pi32(acc, _mm_madd_pi16(hi, _mm_packs_pi32(d, e)));
}

void IpsMatVecS8Mmx(const int8_t* m, const int32_t* v, int32_t* out, int32_t rows, int32_t columns,
                    int32_t stride) {
  for (int32_t r = 0; r < rows; ++r) {
    const int8_t* row = m + static_cast<size_t>(r) * stride;
    __m64 acc = _mm_setzero_si64();
    int32_t c = 0;
    for (; c + 16 <= columns; c += 16) acc = Step8(Step8(acc, row, v, c, columns), row, v, c + 8, columns);
    for (; c < columns; c += 8) acc = Step8(acc, row, v, c, columns);
    const uint32_t low = static_cast<uint32_t>(_mm_cvtsi64_si32(acc));
    const uint32_t high = static_cast<uint32_t>(_mm_cvtsi64_si32(_mm_srli_si64(acc, 32)));
    out[r] = static_cast<int32_t>(low + high);
  }
}

}  // namespace

IpsStatus IpsMatVecS8(IpsContext* ctx, const int8_t* matrix, const int32_t* vector, int32_t* out,
                      int32_t rows, int32_t columns) {
  if (rows < 1 || columns < 1) return kIpsOk;
  const int32_t stride = columns + (8 - columns % 8) % 8;
  const int size = IpsChooseWordSize(ctx, reinterpret_cast<intptr_t>(matrix), stride,
                                     reinterpret_cast<intptr_t>(vector), reinterpret_cast<intptr_t>(out),
                                     nullptr);
  if (size == 8 && IpsMmxAllowed(ctx)) {
    IpsMatVecS8Mmx(matrix, vector, out, rows, columns, stride);
    IpsEndMmx(ctx);
    return kIpsOk;
  }
  if (size != 4 && size != 8) return kIpsNoWordSize;
  MatVecPlain(matrix, vector, out, rows, columns, stride);
  return kIpsOk;
}

}  // namespace tvk
