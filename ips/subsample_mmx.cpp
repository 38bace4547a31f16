// MMX row kernels of the row subsampling: OR of 2, 4 or 8 adjacent pixels
// on 64-bit units, packed into destination pixel order with the reduction
// kernels' lane helpers. They give the plain path's pixels.
#include <mmintrin.h>

#include "ips/pcredm_lanes.h"
#include "ips/subsample_kernels.h"

namespace tvk::ips {

namespace {

template <int f>
void RowOrMmx(const uint8_t* src, int32_t width, uint8_t* dst) {
  const uint32_t firstBits = f == 2 ? 0xAAAAAAAAu : f == 4 ? 0x88888888u : 0x80808080u;
  const __m64 first = _mm_set1_pi32(static_cast<int>(firstBits));
  const int32_t dstWords = (width + 31) / 32;
  const int32_t srcWords = static_cast<int32_t>((int64_t{f} * width + 31) / 32);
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
      for (int s = 1; s < f; s <<= 1) x = _mm_or_si64(x, _mm_slli_pi32(x, s));
      units[k] = CompactLanes<f>(_mm_and_si64(x, first));
    }
    StoreUnit(dst, d, dstWords, JoinLanes<f>(units));
  }
}

}  // namespace

void IpsRowOr2Mmx(IpsContext*, const uint8_t* src, int32_t width, uint8_t* dst) { RowOrMmx<2>(src, width, dst); }
void IpsRowOr4Mmx(IpsContext*, const uint8_t* src, int32_t width, uint8_t* dst) { RowOrMmx<4>(src, width, dst); }
void IpsRowOr8Mmx(IpsContext*, const uint8_t* src, int32_t width, uint8_t* dst) { RowOrMmx<8>(src, width, dst); }

}  // namespace tvk::ips
