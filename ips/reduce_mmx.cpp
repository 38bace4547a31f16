// Processor-specific (MMX) row kernels of the 2 x 2 reduction: the four
// threshold rules on 64-bit units of two source rows. A unit holds two
// library words, the first word in its low half; every operation works per
// 32-bit lane, so both halves keep the word layout. Results equal the plain
// kernels of reduce.cpp bit for bit. The fused two-stage kernels of the
// 4 x 4 cascades work on 128-bit units (SSE2) of four source words.
#include <emmintrin.h>
#include <mmintrin.h>

#include <cstring>

#include "ips/mmx_lanes.h"
#include "ips/reduce_kernels.h"

namespace tvk::ips {

namespace {

template <int rule>
inline __m64 Rule2(__m64 o, __m64 a) {
  const __m64 first = _mm_set1_pi32(static_cast<int>(0xAAAAAAAAu));
  __m64 r;
  if constexpr (rule == 1) r = _mm_or_si64(o, _mm_slli_pi32(o, 1));
  else if constexpr (rule == 2)
    r = _mm_or_si64(_mm_and_si64(o, _mm_slli_pi32(o, 1)), _mm_or_si64(a, _mm_slli_pi32(a, 1)));
  else if constexpr (rule == 3)
    r = _mm_and_si64(_mm_or_si64(a, _mm_slli_pi32(a, 1)), _mm_and_si64(o, _mm_slli_pi32(o, 1)));
  else r = _mm_and_si64(a, _mm_slli_pi32(a, 1));
  return _mm_and_si64(r, first);
}

template <int rule>
void Reduce2RowMmx(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords, int32_t srcWords) {
  const uint8_t* row1 = src + stride;
  const int32_t srcUnits = (srcWords + 1) / 2;
  for (int32_t d = 0; 2 * d < dstWords; ++d) {
    __m64 half[2];
    for (int k = 0; k < 2; ++k) {
      const int32_t u = 2 * d + k;
      if (u >= srcUnits) {
        half[k] = _mm_setzero_si64();
        continue;
      }
      const __m64 w0 = LoadUnit(src, u, srcWords), w1 = LoadUnit(row1, u, srcWords);
      half[k] = CompactLanes<2>(Rule2<rule>(_mm_or_si64(w0, w1), _mm_and_si64(w0, w1)));
    }
    StoreUnit(dst, d, dstWords, JoinLanes<2>(half));
  }
}

// Rule of a 2 x 2 stage on pixels s apart: each pair's result lands on its
// first pixel; the other bits are left unmasked.
template <int rule>
inline __m128i Pair(__m128i o, __m128i a, int s) {
  const __m128i os = _mm_slli_epi32(o, s), as = _mm_slli_epi32(a, s);
  if constexpr (rule == 1) return _mm_or_si128(o, os);
  else if constexpr (rule == 2) return _mm_or_si128(_mm_and_si128(o, os), _mm_or_si128(a, as));
  else if constexpr (rule == 3) return _mm_and_si128(_mm_or_si128(a, as), _mm_and_si128(o, os));
  else return _mm_and_si128(a, as);
}

// Four words of a row from word i, the words at or past `words` as 0.
inline __m128i LoadQuad(const uint8_t* row, int32_t i, int32_t words) {
  const uint8_t* p = row + 4 * static_cast<size_t>(i);
  if (i + 4 <= words) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  alignas(16) uint8_t part[16] = {};
  std::memcpy(part, p, 4 * static_cast<size_t>(words - i));
  return _mm_load_si128(reinterpret_cast<const __m128i*>(part));
}

// Both stages of a 4 x 4 cascade on four source rows at once: the first
// stage's pair results stay in place (first pixel of each pair), so the
// second stage pairs pixels two apart and its results sit on the first pixel
// of each group of four, which are then packed to one destination word.
template <int r1, int r2>
void Reduce4CascadeRow(IpsContext*, const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                       int32_t srcWords) {
  const uint8_t* r[4] = {src, src + stride, src + 2 * static_cast<size_t>(stride),
                         src + 3 * static_cast<size_t>(stride)};
  const __m128i first = _mm_set1_epi32(static_cast<int>(0x88888888u));
  auto step = [](__m128i x, int s, uint32_t mask) {
    return _mm_and_si128(_mm_or_si128(x, _mm_srli_epi32(x, s)), _mm_set1_epi32(static_cast<int>(mask)));
  };
  for (int32_t d = 0; d < dstWords; ++d) {
    const int32_t i = 4 * d;
    const __m128i w0 = LoadQuad(r[0], i, srcWords), w1 = LoadQuad(r[1], i, srcWords);
    const __m128i w2 = LoadQuad(r[2], i, srcWords), w3 = LoadQuad(r[3], i, srcWords);
    const __m128i a = Pair<r1>(_mm_or_si128(w0, w1), _mm_and_si128(w0, w1), 1);
    const __m128i b = Pair<r1>(_mm_or_si128(w2, w3), _mm_and_si128(w2, w3), 1);
    __m128i x = _mm_and_si128(Pair<r2>(_mm_or_si128(a, b), _mm_and_si128(a, b), 2), first);
    x = step(_mm_srli_epi32(x, 3), 3, 0x03030303u);
    x = step(x, 6, 0x000F000Fu);
    x = step(x, 12, 0x000000FFu);
    x = _mm_packs_epi32(x, x);  // lane bytes fit both packs unchanged
    x = _mm_packus_epi16(x, x);
    // Bytes of words 4d .. 4d + 3 in memory order; the first is the most significant.
    const uint32_t v = __builtin_bswap32(static_cast<uint32_t>(_mm_cvtsi128_si32(x)));
    std::memcpy(dst + 4 * static_cast<size_t>(d), &v, 4);
  }
}

template <int r1>
constexpr ReduceRowMmxFn kCascade4Row[4] = {Reduce4CascadeRow<r1, 1>, Reduce4CascadeRow<r1, 2>,
                                            Reduce4CascadeRow<r1, 3>, Reduce4CascadeRow<r1, 4>};

}  // namespace

ReduceRowMmxFn IpsReduce4CascadeRowSse2(int rule1, int rule2) {
  static constexpr const ReduceRowMmxFn* kRows[4] = {kCascade4Row<1>, kCascade4Row<2>, kCascade4Row<3>,
                                                     kCascade4Row<4>};
  return kRows[rule1 - 1][rule2 - 1];
}

void IpsReduce2RowOrMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw) {
  Reduce2RowMmx<1>(s, st, d, dw, sw);
}
void IpsReduce2RowAtLeast2Mmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw) {
  Reduce2RowMmx<2>(s, st, d, dw, sw);
}
void IpsReduce2RowAtLeast3Mmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw) {
  Reduce2RowMmx<3>(s, st, d, dw, sw);
}
void IpsReduce2RowAndMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw) {
  Reduce2RowMmx<4>(s, st, d, dw, sw);
}

}  // namespace tvk::ips
