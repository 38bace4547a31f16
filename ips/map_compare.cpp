// Comparison of two byte maps into a 1-bit image: a pixel is set where map B
// scaled by its factor lies below map A scaled by its own. The map with the
// smaller factor is scaled down by the ratio of the two factors through a
// 256-entry table, so the test stays in bytes. Plain code.
#include <algorithm>

#include "ips/ips_words.h"
#include "tvk/ipsgrey.h"

namespace tvk {

namespace {

// Element i of a map row in pixel order.
inline uint32_t Element(const uint8_t* row, int32_t i) { return row[i ^ 3]; }

// One output row: bit i (word i / 32, first element in bit 31) from element
// i of both rows; a last partial word keeps its bits at the top, the rest 0.
template <bool kScaleA>
void CompareRow(const uint8_t* rowA, const uint8_t* rowB, uint8_t* outRow, const uint8_t* table,
                int32_t width) {
  for (int32_t k = 0; 32 * k < width; ++k) {
    const int32_t n = std::min(32, width - 32 * k);
    uint32_t word = 0;
    for (int32_t j = 0; j < n; ++j) {
      const uint32_t a = Element(rowA, 32 * k + j), b = Element(rowB, 32 * k + j);
      const bool set = kScaleA ? b < table[a] : table[b] < a;
      word |= static_cast<uint32_t>(set) << (31 - j);
    }
    ips::Store32(outRow + 4 * static_cast<size_t>(k), word);
  }
}

// Row kernels: A scaled by the table (factor A smaller), or B scaled.
void IpsGreyCompareRowScaleA(IpsContext*, const uint8_t* rowA, const uint8_t* rowB, uint8_t* outRow,
                             const uint8_t* table, int32_t width) {
  CompareRow<true>(rowA, rowB, outRow, table, width);
}
void IpsGreyCompareRowScaleB(IpsContext*, const uint8_t* rowA, const uint8_t* rowB, uint8_t* outRow,
                             const uint8_t* table, int32_t width) {
  CompareRow<false>(rowA, rowB, outRow, table, width);
}

}  // namespace

void IpsScaleTable(IpsContext*, uint32_t a, uint32_t b, uint8_t* table) {
  const uint32_t s = static_cast<uint32_t>(65536u * a) / b;
  for (uint32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * s / 65536u);
}

IpsStatus IpsGreyCompare(IpsContext* ctx, const void* mapA, int32_t pitchA, int32_t factorA, const void* mapB,
                         int32_t pitchB, int32_t factorB, int32_t width, int32_t height, int32_t depth,
                         void* output, int32_t outputStride) {
  if (depth != 8) return kIpsBadDepth;
  if (factorA < 1 || factorA > 65535 || factorB < 1 || factorB > 65535) return kIpsBadArgument;
  uint8_t table[256];
  const bool scaleA = factorA < factorB;
  if (scaleA) IpsScaleTable(ctx, static_cast<uint32_t>(factorA), static_cast<uint32_t>(factorB), table);
  else IpsScaleTable(ctx, static_cast<uint32_t>(factorB), static_cast<uint32_t>(factorA), table);
  const uint8_t* a = static_cast<const uint8_t*>(mapA) + static_cast<size_t>(kIpsFrame) * pitchA + kIpsFrame;
  const uint8_t* b = static_cast<const uint8_t*>(mapB) + static_cast<size_t>(kIpsFrame) * pitchB + kIpsFrame;
  uint8_t* out =
      static_cast<uint8_t*>(output) + static_cast<size_t>(kIpsFrame) * outputStride + kIpsFrame / 8;
  for (int32_t y = 0; y < height - 2 * kIpsFrame; ++y) {
    if (scaleA) IpsGreyCompareRowScaleA(ctx, a, b, out, table, width - 2 * kIpsFrame);
    else IpsGreyCompareRowScaleB(ctx, a, b, out, table, width - 2 * kIpsFrame);
    a += pitchA;
    b += pitchB;
    out += outputStride;
  }
  return kIpsOk;
}

}  // namespace tvk
