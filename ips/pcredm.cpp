// Processor-specific (MMX) row kernels of the 2 x 2 reduction: the four
// threshold rules on 64-bit units of two source rows. A unit holds two
// library words, the first word in its low half; every operation works per
// 32-bit lane, so both halves keep the word layout. Results equal the plain
// kernels of reduce.cpp bit for bit.
#include <mmintrin.h>

#include "ips/pcredm_lanes.h"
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
void Reduce2RowMmx(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                   int32_t srcWords) {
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

}  // namespace

void IpsReduce2RowOrMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                        int32_t sw) { Reduce2RowMmx<1>(s, st, d, dw, sw); }
void IpsReduce2RowAtLeast2Mmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                              int32_t sw) { Reduce2RowMmx<2>(s, st, d, dw, sw); }
void IpsReduce2RowAtLeast3Mmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                              int32_t sw) { Reduce2RowMmx<3>(s, st, d, dw, sw); }
void IpsReduce2RowAndMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                         int32_t sw) { Reduce2RowMmx<4>(s, st, d, dw, sw); }

}  // namespace tvk::ips
