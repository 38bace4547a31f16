// 64-bit unit helpers of the processor-specific reduction kernels (MMX):
// loading and storing units of a row within its needed words, and packing
// the results of pixel groups (one bit at the first pixel of each group of
// f) of both 32-bit lanes into destination pixel order. Also the fused
// two-stage kernels of the 4 x 4 cascades (reduce_mmx.cpp) and the block
// packing loop shared by the direct reductions and the row subsampling.
#pragma once

#include <mmintrin.h>

#include <cstdint>
#include <cstring>

#include "ips/reduce_kernels.h"

namespace tvk::ips {

// The fused kernel of a 4 x 4 cascade whose stages use threshold rules
// rule1 then rule2 (1 to 4, as the 2 x 2 kernels), on 128-bit units (SSE2);
// same bits as the two stages run one after the other.
ReduceRowMmxFn IpsReduce4CascadeRowSse2(int rule1, int rule2);

// Unit u of a row; a unit whose second word lies past `words` loads only its first.
inline __m64 LoadUnit(const uint8_t* row, int32_t u, int32_t words) {
  int64_t v = 0;
  std::memcpy(&v, row + 8 * static_cast<size_t>(u), 2 * u + 1 < words ? 8 : 4);
  return _mm_cvtsi64_m64(v);
}

// Stores unit d, or only its first word when the second lies past `words`.
inline void StoreUnit(uint8_t* row, int32_t d, int32_t words, __m64 v) {
  const int64_t x = _mm_cvtm64_si64(v);
  std::memcpy(row + 8 * static_cast<size_t>(d), &x, 2 * d + 1 < words ? 8 : 4);
}

// Moves the first-pixel bits of the groups of f in each lane to the lane's
// low 32 / f bits, the first group highest.
template <int f>
inline __m64 CompactLanes(__m64 r) {
  auto step = [](__m64 x, int s, uint32_t mask) {
    return _mm_and_si64(_mm_or_si64(x, _mm_srli_pi32(x, s)), _mm_set1_pi32(static_cast<int>(mask)));
  };
  if constexpr (f == 2) {
    __m64 x = _mm_srli_pi32(r, 1);
    x = step(x, 1, 0x33333333u);
    x = step(x, 2, 0x0F0F0F0Fu);
    x = step(x, 4, 0x00FF00FFu);
    return step(x, 8, 0x0000FFFFu);
  } else if constexpr (f == 4) {
    __m64 x = _mm_srli_pi32(r, 3);
    x = step(x, 3, 0x03030303u);
    x = step(x, 6, 0x000F000Fu);
    return step(x, 12, 0x000000FFu);
  } else {
    __m64 x = _mm_srli_pi32(r, 7);
    x = step(x, 7, 0x00030003u);
    return step(x, 14, 0x0000000Fu);
  }
}

// Joins the compacted results of the f source units of one destination unit.
template <int f>
inline __m64 JoinLanes(const __m64* units) {
  constexpr int bits = 64 / f;  // destination pixels per source unit
  const __m64 low = _mm_cvtsi32_si64(-1);
  __m64 words[2];
  for (int w = 0; w < 2; ++w) {
    __m64 acc = _mm_setzero_si64();
    for (int k = 0; k < f / 2; ++k) {
      const __m64 h = units[w * (f / 2) + k];
      const __m64 v = _mm_and_si64(_mm_or_si64(_mm_slli_pi32(h, bits / 2), _mm_srli_si64(h, 32)), low);
      acc = _mm_or_si64(_mm_slli_si64(acc, bits), v);
    }
    words[w] = acc;
  }
  return _mm_unpacklo_pi32(words[0], words[1]);
}

// One destination row from groups of f source pixels across `rows` source
// rows (stride apart): each destination pixel is the OR (kOr) or AND of its
// rows x f block, on 64-bit units; only the needed words are read and written.
template <int f, bool kOr, int rows>
inline void PackBlocksMmx(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                          int32_t srcWords) {
  const uint32_t firstBits = f == 2 ? 0xAAAAAAAAu : f == 4 ? 0x88888888u : 0x80808080u;
  const __m64 first = _mm_set1_pi32(static_cast<int>(firstBits));
  auto combine = [](__m64 a, __m64 b) { return kOr ? _mm_or_si64(a, b) : _mm_and_si64(a, b); };
  const int32_t srcUnits = (srcWords + 1) / 2;
  for (int32_t d = 0; 2 * d < dstWords; ++d) {
    __m64 units[f];
    for (int k = 0; k < f; ++k) {
      const int32_t u = f * d + k;
      if (u >= srcUnits) {
        units[k] = _mm_setzero_si64();
        continue;
      }
      __m64 x = LoadUnit(src, u, srcWords);
      for (int r = 1; r < rows; ++r)
        x = combine(x, LoadUnit(src + static_cast<size_t>(r) * stride, u, srcWords));
      for (int s = 1; s < f; s <<= 1) x = combine(x, _mm_slli_pi32(x, s));
      units[k] = CompactLanes<f>(_mm_and_si64(x, first));
    }
    StoreUnit(dst, d, dstWords, JoinLanes<f>(units));
  }
}

}  // namespace tvk::ips
