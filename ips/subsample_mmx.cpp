// MMX row kernels of the row subsampling: OR of 2, 4 or 8 adjacent pixels
// on 64-bit units, packed into destination pixel order with the reduction
// kernels' lane helpers. They give the plain path's pixels.
#include <mmintrin.h>

#include "ips/mmx_lanes.h"
#include "ips/subsample_kernels.h"

namespace tvk::ips {

namespace {

template <int f>
void RowOrMmx(const uint8_t* src, int32_t width, uint8_t* dst) {
  PackBlocksMmx<f, true, 1>(src, 0, dst, (width + 31) / 32,
                            static_cast<int32_t>((int64_t{f} * width + 31) / 32));
}

}  // namespace

void IpsRowOr2Mmx(IpsContext*, const uint8_t* src, int32_t width, uint8_t* dst) {
  RowOrMmx<2>(src, width, dst);
}
void IpsRowOr4Mmx(IpsContext*, const uint8_t* src, int32_t width, uint8_t* dst) {
  RowOrMmx<4>(src, width, dst);
}
void IpsRowOr8Mmx(IpsContext*, const uint8_t* src, int32_t width, uint8_t* dst) {
  RowOrMmx<8>(src, width, dst);
}

}  // namespace tvk::ips
