// Row kernels of the enlargement by 2, 4, 8 and 16: one table lookup per
// source byte (most significant byte of a word first) and one store per
// output word and destination row. Plain integer code.
#include "ips/expand_kernels.h"
#include "ips/ips_words.h"

namespace tvk::ips {

namespace {

// Writes word w at word position i of the f rows starting at dst.
inline void Put(uint8_t* dst, int32_t stride, int f, int32_t i, uint32_t w) {
  for (int r = 0; r < f; ++r) Store32(dst + static_cast<size_t>(r) * stride + 4 * static_cast<size_t>(i), w);
}

template <int f>
void ExpandRows(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t rowBits,
                int32_t rows, const void* table) {
  const int64_t outWords = (int64_t{f} * rowBits + 31) / 32;
  const auto* t16 = static_cast<const uint16_t*>(table);
  const auto* t32 = static_cast<const uint32_t*>(table);
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
    uint8_t* d = dst + static_cast<size_t>(y) * f * dstStride;
    int32_t out = 0;
    for (int32_t i = 0; out < outWords; ++i) {
      const uint32_t w = Load32(s + 4 * static_cast<size_t>(i));
      if constexpr (f == 2) {
        Put(d, dstStride, f, out++, uint32_t{t16[w >> 24]} << 16 | t16[(w >> 16) & 255]);
        if (out < outWords) Put(d, dstStride, f, out++, uint32_t{t16[(w >> 8) & 255]} << 16 | t16[w & 255]);
      } else {
        for (int b = 3; b >= 0 && out < outWords; --b) {
          const uint32_t x = (w >> (8 * b)) & 255;
          for (int blk = f / 4 - 1; blk >= 0 && out < outWords; --blk)
            Put(d, dstStride, f, out++, t32[blk * 256 + x]);
        }
      }
    }
  }
}

}  // namespace

void IpsExpandRows2(IpsContext*, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t bits,
                    int32_t rows, const void* t) {
  ExpandRows<2>(s, ss, d, ds, bits, rows, t);
}
void IpsExpandRows4(IpsContext*, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t bits,
                    int32_t rows, const void* t) {
  ExpandRows<4>(s, ss, d, ds, bits, rows, t);
}
void IpsExpandRows8(IpsContext*, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t bits,
                    int32_t rows, const void* t) {
  ExpandRows<8>(s, ss, d, ds, bits, rows, t);
}
void IpsExpandRows16(IpsContext*, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t bits,
                     int32_t rows, const void* t) {
  ExpandRows<16>(s, ss, d, ds, bits, rows, t);
}

}  // namespace tvk::ips
