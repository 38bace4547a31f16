// Enlargement by 2, 4, 8 and 16 by pixel replication: the entries
// IpsExpand2 to IpsExpand16 and their expansion tables (for every source
// byte, its pixels each repeated f times). The row kernels are in
// expand_rows.cpp. Images carry 32-pixel margins; both pointers address the
// top-left corner of the margin.
#include <cstring>

#include "ips/expand_kernels.h"
#include "ips/ips_words.h"

namespace tvk {

namespace {

constexpr const char* kUnit = "expand";

// Bit j (0 = most significant) of the 8f-bit expansion of byte x at depth d.
uint32_t ExpandedBit(uint32_t x, int f, int d, int j) {
  const int p = j / (f * d), b = (j % (f * d)) % d;
  return (x >> (7 - (p * d + b))) & 1u;
}

// Fills a table of f / 4 blocks of 256 words (f = 2: 256 halves); the block
// at the highest address holds the most significant part.
IpsStatus BuildTable(IpsContext* ctx, int f, int32_t depth, void** table) {
  size_t size = 0;
  IpsExpandTableSize(ctx, f, depth, &size);
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) {
    if (ctx && *table) ips::CtxFree(ctx, *table);
    *table = nullptr;
    return kIpsBadDepth;
  }
  if (*table) {
    std::memset(*table, 0, size);
  } else {
    if (!ctx) return kIpsNoMemory;
    *table = ips::CtxCalloc(ctx, 1, size);
    if (!*table) return kIpsNoMemory;
  }
  for (uint32_t x = 0; x < 256; ++x) {
    if (f == 2) {
      uint16_t e = 0;
      for (int j = 0; j < 16; ++j) e = static_cast<uint16_t>(e << 1 | ExpandedBit(x, f, depth, j));
      static_cast<uint16_t*>(*table)[x] = e;
      continue;
    }
    const int blocks = f / 4;
    for (int blk = 0; blk < blocks; ++blk) {
      uint32_t e = 0;
      const int first = (blocks - 1 - blk) * 32;  // block 0 holds the least significant part
      for (int j = 0; j < 32; ++j) e = e << 1 | ExpandedBit(x, f, depth, first + j);
      static_cast<uint32_t*>(*table)[blk * 256 + x] = e;
    }
  }
  return kIpsOk;
}

using RowsFn = void (*)(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t,
                        const void*);

IpsStatus Expand(IpsContext* ctx, int f, RowsFn rows, void* dst, int32_t dstStride, const void* src,
                 int32_t width, int32_t height, int32_t depth, int32_t srcStride) {
  const int32_t w = width - 64, h = height - 64;
  if (w < 1 || h < 1) return ips::Fail(ctx, kUnit, __LINE__, kIpsBadArgument);
  void* table = nullptr;
  const IpsStatus s = BuildTable(ctx, f, depth, &table);
  if (s != kIpsOk) return s;
  const auto* so = static_cast<const uint8_t*>(src) + 32 * static_cast<size_t>(srcStride) + 4 * depth;
  auto* d = static_cast<uint8_t*>(dst) + 32 * static_cast<size_t>(dstStride) + 4 * depth;
  rows(ctx, so, srcStride, d, dstStride, w * depth, h, table);
  ips::CtxFree(ctx, table);
  return kIpsOk;
}

}  // namespace

IpsStatus IpsExpandTableSize(IpsContext*, int32_t factor, int32_t, size_t* size) {
  size_t s = 0;
  switch (factor) {
    case 2: s = 512; break;
    case 4: s = 1024; break;
    case 8: s = 2048; break;
    case 16: s = 4096; break;
    default: return kIpsBadArgument;
  }
  if (size) *size = s;
  return kIpsOk;
}

IpsStatus IpsExpandTable2(IpsContext* ctx, int32_t depth, void** table) {
  return BuildTable(ctx, 2, depth, table);
}
IpsStatus IpsExpandTable4(IpsContext* ctx, int32_t depth, void** table) {
  return BuildTable(ctx, 4, depth, table);
}
IpsStatus IpsExpandTable8(IpsContext* ctx, int32_t depth, void** table) {
  return BuildTable(ctx, 8, depth, table);
}
IpsStatus IpsExpandTable16(IpsContext* ctx, int32_t depth, void** table) {
  return BuildTable(ctx, 16, depth, table);
}

IpsStatus IpsExpand2(IpsContext* ctx, void* dst, int32_t dstStride, const void* src, int32_t width,
                     int32_t height, int32_t depth, int32_t srcStride) {
  return Expand(ctx, 2, ips::IpsExpandRows2, dst, dstStride, src, width, height, depth, srcStride);
}
IpsStatus IpsExpand4(IpsContext* ctx, void* dst, int32_t dstStride, const void* src, int32_t width,
                     int32_t height, int32_t depth, int32_t srcStride) {
  return Expand(ctx, 4, ips::IpsExpandRows4, dst, dstStride, src, width, height, depth, srcStride);
}
IpsStatus IpsExpand8(IpsContext* ctx, void* dst, int32_t dstStride, const void* src, int32_t width,
                     int32_t height, int32_t depth, int32_t srcStride) {
  return Expand(ctx, 8, ips::IpsExpandRows8, dst, dstStride, src, width, height, depth, srcStride);
}
IpsStatus IpsExpand16(IpsContext* ctx, void* dst, int32_t dstStride, const void* src, int32_t width,
                      int32_t height, int32_t depth, int32_t srcStride) {
  return Expand(ctx, 16, ips::IpsExpandRows16, dst, dstStride, src, width, height, depth, srcStride);
}

}  // namespace tvk
