// Matrix-vector product of signed 8-bit weights and 32-bit integers, the
// inner product of the neural-network classifiers: a portable loop and a
// processor-specific path (weights sign-extended to 16 bits, vector entries
// narrowed to 16 bits with signed saturation, pairs multiplied and added
// into 32-bit lanes), written with SSE2, which does the MMX arithmetic on
// twice the width. Both give the same sums while every entry fits 16 bits.
#include <emmintrin.h>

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

// Sixteen vector entries narrowed to 16 bits with signed saturation.
struct Narrowed {
  __m128i lo, hi;
};
inline Narrowed Narrow16(const int32_t* v) {
  const auto* p = reinterpret_cast<const __m128i*>(v);
  return {_mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
          _mm_packs_epi32(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3))};
}

// Sixteen weights sign-extended to 16 bits, multiplied by the narrowed
// entries in pairs and added into the four 32-bit lanes of acc.
inline __m128i Step16(__m128i acc, __m128i w, const Narrowed& n) {
  const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(w, w), 8);
  const __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(w, w), 8);
  return _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(lo, n.lo), _mm_madd_epi16(hi, n.hi)));
}

inline __m128i LoadWeights(const int8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The weights of the last, partial block of a row: columns past `count` are 0.
inline __m128i TailWeights(const int8_t* p, int32_t count) {
  alignas(16) int8_t w[16] = {};
  std::memcpy(w, p, static_cast<size_t>(count));
  return _mm_load_si128(reinterpret_cast<const __m128i*>(w));
}

inline int32_t LaneSum(__m128i acc) {
  alignas(16) uint32_t lane[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), acc);
  return static_cast<int32_t>(lane[0] + lane[1] + lane[2] + lane[3]);  // wrapping
}

// The processor-specific path, in SSE2 (wider than MMX, the same
// arithmetic): 16 columns per step, four rows at a time sharing each block
// of narrowed vector entries. Reads no weight byte past a row's columns.
void IpsMatVecS8Mmx(const int8_t* m, const int32_t* v, int32_t* out, int32_t rows, int32_t columns,
                    int32_t stride) {
  const int32_t full = columns / 16 * 16, tail = columns - full;
  Narrowed last{};
  if (tail > 0) {
    alignas(16) int32_t entries[16] = {};
    std::memcpy(entries, v + full, 4 * static_cast<size_t>(tail));
    last = Narrow16(entries);
  }
  int32_t r = 0;
  for (; r + 4 <= rows; r += 4) {
    const int8_t* row = m + static_cast<size_t>(r) * stride;
    __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (int32_t c = 0; c < full; c += 16) {
      const Narrowed n = Narrow16(v + c);
      for (int k = 0; k < 4; ++k) acc[k] = Step16(acc[k], LoadWeights(row + k * stride + c), n);
    }
    for (int k = 0; k < 4; ++k) {
      if (tail > 0) acc[k] = Step16(acc[k], TailWeights(row + k * stride + full, tail), last);
      out[r + k] = LaneSum(acc[k]);
    }
  }
  for (; r < rows; ++r) {
    const int8_t* row = m + static_cast<size_t>(r) * stride;
    __m128i acc = _mm_setzero_si128();
    for (int32_t c = 0; c < full; c += 16) acc = Step16(acc, LoadWeights(row + c), Narrow16(v + c));
    if (tail > 0) acc = Step16(acc, TailWeights(row + full, tail), last);
    out[r] = LaneSum(acc);
  }
}

}  // namespace

IpsStatus IpsMatVecS8(IpsContext* ctx, const int8_t* matrix, const int32_t* vector, int32_t* out,
                      int32_t rows, int32_t columns) {
  if (rows < 1 || columns < 1) return kIpsOk;
  const int32_t stride = columns + (8 - columns % 8) % 8;
  const int size =
      IpsChooseWordSize(ctx, reinterpret_cast<intptr_t>(matrix), stride, reinterpret_cast<intptr_t>(vector),
                        reinterpret_cast<intptr_t>(out), nullptr);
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
