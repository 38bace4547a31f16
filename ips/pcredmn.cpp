// Processor-specific (MMX) row kernels of the direct 4 x 4 and 8 x 8
// reductions (OR and AND of the block) on 64-bit units. Results equal the
// plain kernels of reduce.cpp bit for bit.
#include <mmintrin.h>

#include "ips/pcredm_lanes.h"
#include "ips/reduce_kernels.h"

namespace tvk::ips {

namespace {

// Merges the f source rows of a unit first, then each group of f columns, and packs the surviving
// bits of f source units into one 64-bit destination unit.
template <int f, bool kOr>
void ReduceRowMmx(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                  int32_t srcWords) {
  const uint32_t firstBits = f == 4 ? 0x88888888u : 0x80808080u;
  const __m64 first = _mm_set1_pi32(static_cast<int>(firstBits));
  const int32_t srcUnits = (srcWords + 1) / 2;
  for (int32_t d = 0; 2 * d < dstWords; ++d) {
    __m64 units[f];
    for (int k = 0; k < f; ++k) {
      const int32_t u = f * d + k;
      // Units past the source width become zero, under AND too: with f = 4, dstWords = 1 and
      // srcWords = 3, srcUnits is 2, so units 2 and 3 are cleared.
      if (u >= srcUnits) {
        units[k] = _mm_setzero_si64();
        continue;
      }
      __m64 x = LoadUnit(src, u, srcWords);
      for (int r = 1; r < f; ++r) {
        const __m64 w = LoadUnit(src + static_cast<size_t>(r) * stride, u, srcWords);
        x = kOr ? _mm_or_si64(x, w) : _mm_and_si64(x, w);
      }
      // Doubling shifts gather a group onto its first pixel: for f = 8, shifts 1, 2 and 4 cover
      // all eight. Zeros entering a lane's low end never reach a first pixel, so AND stays exact.
      for (int s = 1; s < f; s <<= 1)
        x = kOr ? _mm_or_si64(x, _mm_slli_pi32(x, s)) : _mm_and_si64(x, _mm_slli_pi32(x, s));
      units[k] = CompactLanes<f>(_mm_and_si64(x, first));
    }
    StoreUnit(dst, d, dstWords, JoinLanes<f>(units));
  }
}

}  // namespace

// No kernel here leaves MMX state; the drivers in reduce.cpp call IpsEndMmx once after their rows.
void IpsReduce4RowOrMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                        int32_t sw) { ReduceRowMmx<4, true>(s, st, d, dw, sw); }
void IpsReduce4RowAndMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                         int32_t sw) { ReduceRowMmx<4, false>(s, st, d, dw, sw); }
void IpsReduce8RowOrMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                        int32_t sw) { ReduceRowMmx<8, true>(s, st, d, dw, sw); }
void IpsReduce8RowAndMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                         int32_t sw) { ReduceRowMmx<8, false>(s, st, d, dw, sw); }

}  // namespace tvk::ips
