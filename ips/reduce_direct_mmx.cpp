// Processor-specific (MMX) row kernels of the direct 4 x 4 and 8 x 8
// reductions (OR and AND of the block) on 64-bit units. Results equal the
// plain kernels of reduce.cpp bit for bit.
#include <mmintrin.h>

#include "ips/mmx_lanes.h"
#include "ips/reduce_kernels.h"

namespace tvk::ips {

void IpsReduce4RowOrMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw) {
  PackBlocksMmx<4, true, 4>(s, st, d, dw, sw);
}
void IpsReduce4RowAndMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw) {
  PackBlocksMmx<4, false, 4>(s, st, d, dw, sw);
}
void IpsReduce8RowOrMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw) {
  PackBlocksMmx<8, true, 8>(s, st, d, dw, sw);
}
void IpsReduce8RowAndMmx(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw) {
  PackBlocksMmx<8, false, 8>(s, st, d, dw, sw);
}

}  // namespace tvk::ips
