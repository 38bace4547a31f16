// Grey reduction of 1-bit images by 2, 4 and 8 into 4-bit cells (15 all
// white, 0 all black): the entries IpsReduceToGrey2/4/8, their tables and
// row kernels. Each table entry, indexed by one source byte, holds the
// white-pixel counts of the byte's cells pre-scaled into bit fields, so a
// cell is the sum of its f rows' entries read from its field. Plain code;
// there is no processor-specific twin.
#include "ips/ips_words.h"
#include "tvk/ipsgrey.h"

namespace tvk {

using ips::HighBits;
using ips::Store32;

namespace {

constexpr size_t kTableBytes = 1024;

// Byte i of a row in pixel order (the library's words are little-endian).
inline uint32_t SourceByte(const uint8_t* row, int32_t i) { return row[i ^ 3]; }

inline int WhitePixels(uint32_t bits, int count) {
  return count - __builtin_popcount(bits & ((1u << count) - 1));
}

using CellsOfSum = uint32_t (*)(uint32_t sum, int byte);  // the byte's cells, placed in the grey word

// Factor 2: pair k of the sum holds l at bits 15-4k.. and h at bits 31-4k..;
// the cell is l + h / 4 (at most 15, so the four nibbles add without carry).
uint32_t Cells2(uint32_t sum, int byte) {
  return ((sum & 0xFFFFu) + ((sum >> 18) & 0x3333u)) << (16 - 16 * byte);
}
// Factor 4: the byte's two cells are bits 15..12 and 7..4 of the sum.
uint32_t Cells4(uint32_t sum, int byte) {
  return (((sum >> 12) & 15) << 4 | ((sum >> 4) & 15)) << (24 - 8 * byte);
}
// Factor 8: the cell is bits 11..8 of the sum.
uint32_t Cells8(uint32_t sum, int byte) { return ((sum >> 8) & 15) << (28 - 4 * byte); }

// One grey row: word j takes 8 cells from source bytes f*j .. f*j + f - 1 of
// f rows. The last word reads only the bytes its kept cells need.
void GreyRow(int f, uint8_t* greyRow, int32_t cells, const uint8_t* sourceRow, int32_t sourceStride,
             const uint32_t* table, uint32_t mask, CellsOfSum cellsOf) {
  const int32_t words = (cells + 7) / 8;
  for (int32_t j = 0; j < words; ++j) {
    const int32_t left = cells - 8 * j;
    const int bytes = left >= 8 ? f : (left * f + 7) / 8;
    uint32_t word = 0;
    for (int b = 0; b < bytes; ++b) {
      uint32_t sum = 0;
      for (int r = 0; r < f; ++r)
        sum += table[SourceByte(sourceRow + static_cast<ptrdiff_t>(r) * sourceStride, f * j + b)];
      word |= cellsOf(sum, b);
    }
    Store32(greyRow + 4 * static_cast<size_t>(j), j == words - 1 ? word & mask : word);
  }
}

// Row kernels: ceil(cells / 8) words of a grey row from f source rows; the
// last word is ANDed with mask.
void IpsGreyRow2(IpsContext*, uint8_t* greyRow, int32_t cells, const uint8_t* sourceRow, int32_t sourceStride,
                 const uint32_t* table, uint32_t mask) {
  GreyRow(2, greyRow, cells, sourceRow, sourceStride, table, mask, Cells2);
}
void IpsGreyRow4(IpsContext*, uint8_t* greyRow, int32_t cells, const uint8_t* sourceRow, int32_t sourceStride,
                 const uint32_t* table, uint32_t mask) {
  GreyRow(4, greyRow, cells, sourceRow, sourceStride, table, mask, Cells4);
}
void IpsGreyRow8(IpsContext*, uint8_t* greyRow, int32_t cells, const uint8_t* sourceRow, int32_t sourceStride,
                 const uint32_t* table, uint32_t mask) {
  GreyRow(8, greyRow, cells, sourceRow, sourceStride, table, mask, Cells8);
}

using GreyRowFn = void (*)(IpsContext*, uint8_t*, int32_t, const uint8_t*, int32_t, const uint32_t*,
                           uint32_t);
using GreyTableFn = IpsStatus (*)(IpsContext*, uint32_t*, size_t);

IpsStatus ReduceToGrey(IpsContext* ctx, int f, void* grey, int32_t greyWidth, int32_t greyHeight,
                       int32_t greyPitch, const void* source, int32_t sourceStride, const uint32_t* table,
                       GreyTableFn fill, GreyRowFn row) {
  uint32_t* own = nullptr;
  if (!table) {
    size_t size = 0;
    if (IpsGreyTableSize(ctx, &size) != kIpsOk) return kIpsNoWordSize;
    if (!ctx) return kIpsNoMemory;
    own = static_cast<uint32_t*>(ctx->alloc[0](size, 0, ctx->user[0]));
    if (!own) return kIpsNoMemory;
    if (fill(ctx, own, size) != kIpsOk) {
      ips::CtxFree(ctx, own);
      return kIpsNoWordSize;
    }
    table = own;
  }
  const int32_t rows = greyHeight - 2 * kIpsFrame, cells = greyWidth - 2 * kIpsFrame;
  const uint32_t mask = cells % 8 == 0 ? ~0u : HighBits(4 * (cells % 8));
  uint8_t* g = static_cast<uint8_t*>(grey) + static_cast<size_t>(kIpsFrame) * greyPitch + kIpsFrame / 2;
  const uint8_t* s =
      static_cast<const uint8_t*>(source) + static_cast<size_t>(kIpsFrame) * sourceStride + kIpsFrame / 8;
  for (int32_t y = 0; y < rows; ++y) {
    row(ctx, g, cells, s, sourceStride, table, mask);
    g += greyPitch;
    s += static_cast<ptrdiff_t>(f) * sourceStride;
  }
  if (own) ips::CtxFree(ctx, own);
  return kIpsOk;
}

}  // namespace

IpsStatus IpsGreyTableSize(IpsContext*, size_t* size) {
  if (size) *size = kTableBytes;
  return kIpsOk;
}

IpsStatus IpsGreyTable2(IpsContext*, uint32_t* table, size_t size) {
  if (!table || size < kTableBytes) return kIpsBadArgument;
  static constexpr uint32_t kPair[3] = {0, 0x30003u, 0x20007u};  // by white pixels of the pair
  for (uint32_t x = 0; x < 256; ++x) {
    uint32_t e = 0;
    for (int k = 0; k < 4; ++k) e += kPair[WhitePixels(x >> (6 - 2 * k), 2)] << (12 - 4 * k);
    table[x] = e;
  }
  return kIpsOk;
}

IpsStatus IpsGreyTable4(IpsContext*, uint32_t* table, size_t size) {
  if (!table || size < kTableBytes) return kIpsBadArgument;
  for (uint32_t x = 0; x < 256; ++x)
    table[x] = static_cast<uint32_t>(WhitePixels(x >> 4, 4)) * 0xF00u +
               static_cast<uint32_t>(WhitePixels(x, 4)) * 0xFu;
  return kIpsOk;
}

IpsStatus IpsGreyTable8(IpsContext*, uint32_t* table, size_t size) {
  if (!table || size < kTableBytes) return kIpsBadArgument;
  for (uint32_t x = 0; x < 256; ++x) table[x] = static_cast<uint32_t>(WhitePixels(x, 8)) * 60u;
  return kIpsOk;
}

IpsStatus IpsReduceToGrey2(IpsContext* ctx, void* grey, int32_t greyWidth, int32_t greyHeight,
                           int32_t greyPitch, const void* source, int32_t sourceStride,
                           const uint32_t* table) {
  return ReduceToGrey(ctx, 2, grey, greyWidth, greyHeight, greyPitch, source, sourceStride, table,
                      IpsGreyTable2, IpsGreyRow2);
}

IpsStatus IpsReduceToGrey4(IpsContext* ctx, void* grey, int32_t greyWidth, int32_t greyHeight,
                           int32_t greyPitch, const void* source, int32_t sourceStride,
                           const uint32_t* table) {
  return ReduceToGrey(ctx, 4, grey, greyWidth, greyHeight, greyPitch, source, sourceStride, table,
                      IpsGreyTable4, IpsGreyRow4);
}

IpsStatus IpsReduceToGrey8(IpsContext* ctx, void* grey, int32_t greyWidth, int32_t greyHeight,
                           int32_t greyPitch, const void* source, int32_t sourceStride,
                           const uint32_t* table) {
  return ReduceToGrey(ctx, 8, grey, greyWidth, greyHeight, greyPitch, source, sourceStride, table,
                      IpsGreyTable8, IpsGreyRow8);
}

}  // namespace tvk
