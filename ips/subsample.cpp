// Row subsampling of 1-bit images by 2, 4, 8, 16 and 32: destination pixel
// x of row y is set when any of source pixels f*x .. f*x + f - 1 of row y
// is set. The plain path works a word at a time (a table for the factor
// 2); the MMX row kernels are in subsample_mmx.cpp.
#include "ips/ips_words.h"
#include "ips/subsample_kernels.h"

namespace tvk {

using ips::Load32;
using ips::Store32;

namespace {

// Reduces the width of a 1-bit image by a power of two, ORing each run of source pixels into one
// destination pixel and keeping the row count. IpsSubsample picks a path from the word size and
// the MMX permission, and either path then handles the rows one by one. The plain path has a
// separate row routine for factor 2, for 4 to 16 and for 32, while the MMX path builds 16 and 32
// from two passes through a scratch row.
constexpr const char* kUnit = "subsample";

// First r pixels of a 16-pixel unit (0: all 16).
inline uint32_t UnitMask(int32_t r) { return r == 0 ? 0xFFFFu : (0xFFFFu << (16 - r)) & 0xFFFFu; }

void RowPlain2(const uint8_t* src, int32_t width, uint8_t* dst, const uint16_t* t) {
  const int32_t units = (width + 15) / 16;
  uint32_t word = 0;
  for (int32_t u = 0; u < units; ++u) {
    const uint32_t w = Load32(src + 4 * static_cast<size_t>(u));
    // Each pair's OR lands on the pair's upper bit, leaving the even bits zero.
    uint32_t x = ((w & 0x55555555u) << 1) | (w & 0xAAAAAAAAu);
    // The free even bits take the upper half's pairs, so bits 16 to 1 hold pairs 0, 8, 1, 9 and so
    // on up to 7, 15. The table undoes this interleaving.
    x |= x >> 15;
    uint32_t unit = (uint32_t{t[(x >> 9) & 255]} << 4 | t[(x >> 1) & 255]) & 0xFFFFu;
    // Clears pixels past the width: for width 20 the second unit keeps 4 pixels, mask 0xF000.
    if (u == units - 1) unit &= UnitMask(width % 16);
    if (u % 2 == 0) {
      word = unit << 16;
    } else {
      Store32(dst + 4 * static_cast<size_t>(u / 2), word | unit);
      word = 0;
    }
  }
  // An odd unit count leaves the last unit in the upper half of a word not yet stored; the lower
  // half is written as zero.
  if (units % 2 == 1) Store32(dst + 4 * static_cast<size_t>(units / 2), word);
}

// Factors 4, 8, 16: a group mask of f bits walks along each source word.
void RowPlainGroups(const uint8_t* src, int32_t width, uint8_t* dst, int f) {
  const uint32_t top = ~0u << (32 - f);
  uint32_t out = 0, mask = 0, w = 0;
  int32_t srcWord = 0;
  for (int32_t x = 0; x < width; ++x) {
    // The mask runs out after 32 / f groups, and the next word is loaded only when another pixel
    // needs it, so nothing is read beyond the row's last group.
    if (mask == 0) {
      w = Load32(src + 4 * static_cast<size_t>(srcWord++));
      mask = top;
    }
    if (w & mask) out |= 0x80000000u >> (x % 32);
    mask >>= f;
    if (x % 32 == 31) {
      Store32(dst + 4 * static_cast<size_t>(x / 32), out);
      out = 0;
    }
  }
  if (width % 32 != 0) Store32(dst + 4 * static_cast<size_t>(width / 32), out);
}

// One whole source word per destination pixel. The group walk cannot serve here, as shifting its
// 32-bit mask by 32 is undefined.
void RowPlain32(const uint8_t* src, int32_t width, uint8_t* dst) {
  uint32_t out = 0;
  for (int32_t x = 0; x < width; ++x) {
    if (Load32(src + 4 * static_cast<size_t>(x)) != 0) out |= 0x80000000u >> (x % 32);
    if (x % 32 == 31) {
      Store32(dst + 4 * static_cast<size_t>(x / 32), out);
      out = 0;
    }
  }
  if (width % 32 != 0) Store32(dst + 4 * static_cast<size_t>(width / 32), out);
}

IpsStatus Plain(IpsContext* ctx, uint8_t* dst, int32_t width, int32_t height, int32_t dstStride,
                const uint8_t* src, int32_t srcStride, int32_t factor) {
  uint16_t* table = nullptr;
  if (factor == 2) {
    const IpsStatus s = IpsSubsampleTable2(ctx, &table);
    if (s != kIpsOk) return ips::Fail(ctx, kUnit, __LINE__, s);
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
    uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
    if (factor == 2) RowPlain2(s, width, d, table);
    else if (factor == 32) RowPlain32(s, width, d);
    else RowPlainGroups(s, width, d, factor);
  }
  ips::CtxFree(ctx, table);
  return kIpsOk;
}

IpsStatus Mmx(IpsContext* ctx, uint8_t* dst, int32_t width, int32_t height, int32_t dstStride,
              const uint8_t* src, int32_t srcStride, int32_t factor) {
  uint8_t* buffer = nullptr;
  if (factor >= 16) {
    const int32_t mid = (factor / 8) * width;  // pixels after the first pass
    // Rounded up to whole 8-byte units plus one more: width 100 at factor 32 gives 400 pixels, 7
    // units, 64 bytes.
    buffer = static_cast<uint8_t*>(ips::CtxCalloc(ctx, 1, static_cast<size_t>((mid + 63) / 64) * 8 + 8));
    if (!buffer) return kIpsNoMemory;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
    uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
    switch (factor) {
      case 2: ips::IpsRowOr2Mmx(ctx, s, width, d); break;
      case 4: ips::IpsRowOr4Mmx(ctx, s, width, d); break;
      case 8: ips::IpsRowOr8Mmx(ctx, s, width, d); break;
      case 16:
        // ORing two neighbouring groups of 8 equals ORing 16 pixels, so the first pass must
        // produce 2 x width pixels for the second.
        ips::IpsRowOr8Mmx(ctx, s, 2 * width, buffer);
        ips::IpsRowOr2Mmx(ctx, buffer, width, d);
        break;
      default: ips::IpsRowOr8Mmx(ctx, s, 4 * width, buffer); ips::IpsRowOr4Mmx(ctx, buffer, width, d);
    }
  }
  IpsEndMmx(ctx);
  ips::CtxFree(ctx, buffer);
  return kIpsOk;
}

}  // namespace

// The caller owns the table and releases it with CtxFree, as Plain does. Index bits 7, 5, 3, 1 go
// to bits 11 to 8 and bits 6, 4, 2, 0 to bits 3 to 0, so 0xC0 gives 0x808.
IpsStatus IpsSubsampleTable2(IpsContext* ctx, uint16_t** table) {
  if (!ctx) return kIpsNoMemory;
  *table = static_cast<uint16_t*>(ips::CtxCalloc(ctx, 256, 2));
  if (!*table) return kIpsNoMemory;
  for (uint32_t x = 0; x < 256; ++x) {
    uint32_t e = 0;
    for (int k = 0; k < 4; ++k) {
      e |= ((x >> (7 - 2 * k)) & 1u) << (11 - k);
      e |= ((x >> (6 - 2 * k)) & 1u) << (3 - k);
    }
    (*table)[x] = static_cast<uint16_t>(e);
  }
  return kIpsOk;
}

IpsStatus IpsSubsample(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                       const void* srcBits, int32_t srcStride, int32_t factor) {
  if (dstWidth < 1) return kIpsOk;
  const int size = IpsChooseWordSize(ctx, reinterpret_cast<intptr_t>(srcBits), 0,
                                     reinterpret_cast<intptr_t>(dstBits), dstStride, nullptr);
  if (size != 4 && size != 8) return kIpsNoWordSize;
  // Any other factor leaves the destination untouched and still returns kIpsOk.
  if (factor != 2 && factor != 4 && factor != 8 && factor != 16 && factor != 32) return kIpsOk;
  auto* dst = static_cast<uint8_t*>(dstBits);
  const auto* src = static_cast<const uint8_t*>(srcBits);
  if (size == 8 && IpsMmxAllowed2(ctx))
    return Mmx(ctx, dst, dstWidth, dstHeight, dstStride, src, srcStride, factor);
  return Plain(ctx, dst, dstWidth, dstHeight, dstStride, src, srcStride, factor);
}

}  // namespace tvk
