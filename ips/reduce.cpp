// Reduction of 1-bit images by 2, 4, 8 and 16: the entries IpsReduce2 to
// IpsReduce16, their compaction tables, the plain row kernels and the
// cascade of 2 x 2 threshold stages. Equal thresholds 1 (OR of the block) or
// 4 (AND) run in one pass; other combinations run stage by stage through a
// temporary image. The processor-specific kernels live in pcredm.cpp and
// pcredmn.cpp and give the same bits.
#include <cstring>

#include "ips/ips_words.h"
#include "ips/reduce_kernels.h"

namespace tvk {

using ips::Load32;
using ips::Store32;

namespace {

constexpr uint32_t kFirst2 = 0xAAAAAAAAu;  // first pixel of each pair
constexpr uint32_t kFirst4 = 0x88888888u;  // first pixel of each group of four
constexpr uint32_t kFirst8 = 0x80808080u;  // first pixel of each byte

// Source word i of a row, 0 past the words the kernel may read.
inline uint32_t Word(const uint8_t* row, int32_t i, int32_t srcWords) {
  return i < srcWords ? Load32(row + 4 * static_cast<size_t>(i)) : 0u;
}

// OR and AND of n rows of word i.
inline void Rows(const uint8_t* src, int32_t stride, int n, int32_t i, int32_t srcWords,
                 uint32_t& o, uint32_t& a) {
  o = 0;
  a = ~0u;
  for (int r = 0; r < n; ++r) {
    const uint32_t w = Word(src + static_cast<size_t>(r) * stride, i, srcWords);
    o |= w;
    a &= w;
  }
}

// Threshold rules of one 2 x 2 stage on a word pair: the result of each pair
// lands on its first bit.
inline uint32_t Rule2(int rule, uint32_t o, uint32_t a) {
  switch (rule) {
    case 1: return (o | o << 1) & kFirst2;
    case 2: return ((o & o << 1) | a | a << 1) & kFirst2;
    case 3: return ((a | a << 1) & o & (o << 1)) & kFirst2;
    default: return (a & a << 1) & kFirst2;
  }
}

template <int rule>
void Reduce2Row(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                int32_t srcWords, const uint32_t* t) {
  for (int32_t d = 0; d < dstWords; ++d) {
    uint32_t o0, a0, o1, a1;
    Rows(src, stride, 2, 2 * d, srcWords, o0, a0);
    Rows(src, stride, 2, 2 * d + 1, srcWords, o1, a1);
    const uint32_t v = Rule2(rule, o0, a0) | Rule2(rule, o1, a1) >> 1;
    Store32(dst + 4 * static_cast<size_t>(d),
            t[v >> 24] << 12 | t[(v >> 16) & 255] << 8 | t[(v >> 8) & 255] << 4 | t[v & 255]);
  }
}

// Groups of 2^k adjacent pixels combined onto the group's first bit.
inline uint32_t GroupOr(uint32_t x, int bits) {
  for (int s = 1; s < bits; s <<= 1) x |= x << s;
  return x;
}
inline uint32_t GroupAnd(uint32_t x, int bits) {
  for (int s = 1; s < bits; s <<= 1) x &= x << s;
  return x;
}

template <bool kOr>
void Reduce4Row(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                int32_t srcWords, const uint32_t* t) {
  for (int32_t d = 0; d < dstWords; ++d) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      uint32_t o, a;
      Rows(src, stride, 4, 4 * d + k, srcWords, o, a);
      v |= ((kOr ? GroupOr(o, 4) : GroupAnd(a, 4)) & kFirst4) >> k;
    }
    Store32(dst + 4 * static_cast<size_t>(d),
            t[v >> 24] << 6 | t[(v >> 16) & 255] << 4 | t[(v >> 8) & 255] << 2 | t[v & 255]);
  }
}

// Word reducers of the factors 8 and 16: rows of one source word combined,
// each group reduced to its first bit.
uint32_t IpsReduce8WordOr(const uint8_t* p, int32_t stride) {
  uint32_t o = 0;
  for (int r = 0; r < 8; ++r) o |= Load32(p + static_cast<size_t>(r) * stride);
  return GroupOr(o, 8) & kFirst8;
}
uint32_t IpsReduce8WordAnd(const uint8_t* p, int32_t stride) {
  uint32_t a = ~0u;
  for (int r = 0; r < 8; ++r) a &= Load32(p + static_cast<size_t>(r) * stride);
  return GroupAnd(a, 8) & kFirst8;
}
// Results at bits 31 (first 16 pixels) and 30 (last 16).
uint32_t IpsReduce16WordOr(const uint8_t* p, int32_t stride) {
  uint32_t o = 0;
  for (int r = 0; r < 16; ++r) o |= Load32(p + static_cast<size_t>(r) * stride);
  return ((o >> 16) != 0 ? 0x80000000u : 0u) | ((o & 0xFFFFu) != 0 ? 0x40000000u : 0u);
}
uint32_t IpsReduce16WordAnd(const uint8_t* p, int32_t stride) {
  uint32_t a = ~0u;
  for (int r = 0; r < 16; ++r) a &= Load32(p + static_cast<size_t>(r) * stride);
  return ((a >> 16) == 0xFFFFu ? 0x80000000u : 0u) | ((a & 0xFFFFu) == 0xFFFFu ? 0x40000000u : 0u);
}

using WordReducer = uint32_t (*)(const uint8_t*, int32_t);

void IpsReduce8Row(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                   int32_t srcWords, const uint32_t* t, WordReducer reduce) {
  for (int32_t d = 0; d < dstWords; ++d) {
    uint32_t v = 0;
    for (int k = 0; k < 8 && 8 * d + k < srcWords; ++k)
      v |= reduce(src + 4 * static_cast<size_t>(8 * d + k), stride) >> k;
    Store32(dst + 4 * static_cast<size_t>(d),
            t[v >> 24] << 3 | t[(v >> 16) & 255] << 2 | t[(v >> 8) & 255] << 1 | t[v & 255]);
  }
}

void IpsReduce16Row(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                    int32_t srcWords, WordReducer reduce) {
  for (int32_t d = 0; d < dstWords; ++d) {
    uint32_t v = 0;
    for (int k = 0; k < 16 && 16 * d + k < srcWords; ++k)
      v |= reduce(src + 4 * static_cast<size_t>(16 * d + k), stride) >> (2 * k);
    Store32(dst + 4 * static_cast<size_t>(d), v);
  }
}

// Allocates (or clears) a 1024-byte table for a builder.
IpsStatus TableMemory(IpsContext* ctx, uint32_t** table) {
  if (*table) {
    std::memset(*table, 0, 1024);
    return kIpsOk;
  }
  if (!ctx) return kIpsNoMemory;
  size_t size = 0;
  IpsReduceTableSize(ctx, 2, 1, 0, &size);
  *table = static_cast<uint32_t*>(ctx->calloc[0](size, 1, 0, ctx->user[0]));
  return *table ? kIpsOk : kIpsNoMemory;
}

inline bool Direct(int t, int u) { return t == u && (t == 1 || t == 4); }
inline int RuleOf(int threshold) { return threshold >= 1 && threshold <= 3 ? threshold : 4; }

// Runs a one-pass reduction by f with the plain kernel or, when the dispatch
// rule allows, the processor-specific one; then clears the row tails.
IpsStatus RunRows(IpsContext* ctx, int f, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                  int32_t dstStride, const uint8_t* src, int32_t srcStride, bool mmxAllowed,
                  ips::ReduceRowFn plain, ips::ReduceRowMmxFn mmx,
                  IpsStatus (*build)(IpsContext*, uint32_t**)) {
  if (dstWidth < 1) return kIpsOk;
  bool useMmx = false;
  if (mmx) {
    const int size = IpsChooseWordSize(ctx, reinterpret_cast<intptr_t>(src), srcStride,
                                       reinterpret_cast<intptr_t>(dst), dstStride, nullptr);
    if (size != 4 && size != 8) return kIpsNoWordSize;
    useMmx = size == 8 && mmxAllowed && IpsMmxAllowed2(ctx);
  }
  uint32_t* table = nullptr;
  if (!useMmx && build) {
    const IpsStatus s = build(ctx, &table);
    if (s != kIpsOk) return s;
  }
  const int32_t dstWords = (dstWidth + 31) / 32;
  const int32_t srcWords = static_cast<int32_t>((int64_t{f} * dstWidth + 31) / 32);
  for (int32_t y = 0; y < dstHeight; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * f * srcStride;
    uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
    if (useMmx) mmx(ctx, s, srcStride, d, dstWords, srcWords);
    else plain(ctx, s, srcStride, d, dstWords, srcWords, table);
  }
  if (useMmx) IpsEndMmx(ctx);
  IpsClearRowTails(ctx, dst, dstWidth, dstHeight, dstStride, 1);
  ips::CtxFree(ctx, table);
  return kIpsOk;
}

// The temporary image of a cascade, not cleared.
struct Temp {
  IpsContext* ctx;
  uint8_t* bits = nullptr;
  int32_t width, height, stride;
  Temp(IpsContext* c, int32_t w, int32_t h)
      : ctx(c), width(w), height(h), stride((w + 31) / 32 * 4) {
    bits = static_cast<uint8_t*>(ctx->alloc[0](static_cast<size_t>(stride) * h, 0, ctx->user[0]));
  }
  ~Temp() { ips::CtxFree(ctx, bits); }
};

}  // namespace

// ---- Plain row kernels ------------------------------------------------------

namespace ips {
void IpsReduce2RowOr(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                     const uint32_t* t) { Reduce2Row<1>(s, st, d, dw, sw, t); }
void IpsReduce2RowAtLeast2(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                           int32_t sw, const uint32_t* t) { Reduce2Row<2>(s, st, d, dw, sw, t); }
void IpsReduce2RowAtLeast3(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                           int32_t sw, const uint32_t* t) { Reduce2Row<3>(s, st, d, dw, sw, t); }
void IpsReduce2RowAnd(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                      const uint32_t* t) { Reduce2Row<4>(s, st, d, dw, sw, t); }
void IpsReduce4RowOr(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                     const uint32_t* t) { Reduce4Row<true>(s, st, d, dw, sw, t); }
void IpsReduce4RowAnd(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                      const uint32_t* t) { Reduce4Row<false>(s, st, d, dw, sw, t); }
void IpsReduce8RowOr(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                     const uint32_t* t) { IpsReduce8Row(s, st, d, dw, sw, t, IpsReduce8WordOr); }
void IpsReduce8RowAnd(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                      const uint32_t* t) { IpsReduce8Row(s, st, d, dw, sw, t, IpsReduce8WordAnd); }
void IpsReduce16RowOr(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                      const uint32_t*) { IpsReduce16Row(s, st, d, dw, sw, IpsReduce16WordOr); }
void IpsReduce16RowAnd(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw,
                       int32_t sw, const uint32_t*) { IpsReduce16Row(s, st, d, dw, sw, IpsReduce16WordAnd); }
}  // namespace ips

// ---- Tables -------------------------------------------------------------------

IpsStatus IpsReduceTableSize(IpsContext*, int32_t factor, int32_t depth, int32_t, size_t* size) {
  if ((factor != 2 && factor != 4 && factor != 8) || depth < 1 || depth > 4 || depth == 3)
    return kIpsBadArgument;
  if (size) *size = factor == 8 && depth == 4 ? 0 : 1024;
  return kIpsOk;
}

IpsStatus IpsReduceTableBuild2(IpsContext* ctx, uint32_t** table) {
  const IpsStatus s = TableMemory(ctx, table);
  if (s != kIpsOk) return s;
  for (uint32_t x = 0; x < 256; ++x) {
    uint32_t e = 0;
    for (int k = 0; k < 4; ++k) {
      e |= ((x >> (7 - 2 * k)) & 1u) << (19 - k);
      e |= ((x >> (6 - 2 * k)) & 1u) << (3 - k);
    }
    (*table)[x] = e;
  }
  return kIpsOk;
}

IpsStatus IpsReduceTableBuild4(IpsContext* ctx, uint32_t** table) {
  const IpsStatus s = TableMemory(ctx, table);
  if (s != kIpsOk) return s;
  for (uint32_t x = 0; x < 256; ++x) {
    uint32_t e = 0;
    for (int k = 0; k < 4; ++k) {
      e |= ((x >> (7 - k)) & 1u) << (25 - 8 * k);
      e |= ((x >> (3 - k)) & 1u) << (24 - 8 * k);
    }
    (*table)[x] = e;
  }
  return kIpsOk;
}

IpsStatus IpsReduceTableBuild8(IpsContext* ctx, uint32_t** table) {
  const IpsStatus s = TableMemory(ctx, table);
  if (s != kIpsOk) return s;
  for (uint32_t x = 0; x < 256; ++x) {
    uint32_t e = 0;
    for (int k = 0; k < 8; ++k) e |= ((x >> (7 - k)) & 1u) << (28 - 4 * k);
    (*table)[x] = e;
  }
  return kIpsOk;
}

// ---- Entries --------------------------------------------------------------------

IpsStatus IpsReduce2(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight,
                     int32_t dstStride, const void* srcBits, int32_t, int32_t srcStride,
                     int32_t threshold) {
  static constexpr ips::ReduceRowFn kPlain[] = {ips::IpsReduce2RowOr, ips::IpsReduce2RowAtLeast2,
                                                ips::IpsReduce2RowAtLeast3, ips::IpsReduce2RowAnd};
  static constexpr ips::ReduceRowMmxFn kMmx[] = {
      ips::IpsReduce2RowOrMmx, ips::IpsReduce2RowAtLeast2Mmx, ips::IpsReduce2RowAtLeast3Mmx,
      ips::IpsReduce2RowAndMmx};
  const int rule = RuleOf(threshold) - 1;
  return RunRows(ctx, 2, static_cast<uint8_t*>(dstBits), dstWidth, dstHeight, dstStride,
                 static_cast<const uint8_t*>(srcBits), srcStride, true, kPlain[rule], kMmx[rule],
                 IpsReduceTableBuild2);
}

IpsStatus IpsReduce4(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight,
                     int32_t dstStride, const void* srcBits, int32_t srcWidth,
                     [[maybe_unused]] int32_t srcHeight, int32_t srcStride, int32_t t1, int32_t t2) {
  if (Direct(t1, t2)) {
    const bool orRule = t1 == 1;
    return RunRows(ctx, 4, static_cast<uint8_t*>(dstBits), dstWidth, dstHeight, dstStride,
                   static_cast<const uint8_t*>(srcBits), srcStride, true,
                   orRule ? ips::IpsReduce4RowOr : ips::IpsReduce4RowAnd,
                   orRule ? ips::IpsReduce4RowOrMmx : ips::IpsReduce4RowAndMmx,
                   IpsReduceTableBuild4);
  }
  if (!ctx) return kIpsNoMemory;
  if (dstWidth < 1 || dstHeight < 1) return kIpsOk;
  Temp temp(ctx, 2 * dstWidth, 2 * dstHeight);
  if (!temp.bits) return kIpsNoMemory;
  IpsStatus s = IpsReduce2(ctx, temp.bits, temp.width, temp.height, temp.stride, srcBits, srcWidth,
                           srcStride, t1);
  if (s == kIpsOk)
    s = IpsReduce2(ctx, dstBits, dstWidth, dstHeight, dstStride, temp.bits, temp.width,
                   temp.stride, t2);
  return s;
}

IpsStatus IpsReduce8(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight,
                     int32_t dstStride, const void* srcBits, int32_t srcWidth, int32_t srcHeight,
                     int32_t srcStride, int32_t t1, int32_t t2, int32_t t3) {
  if (Direct(t1, t2) && t2 == t3) {
    const bool orRule = t1 == 1;
    return RunRows(ctx, 8, static_cast<uint8_t*>(dstBits), dstWidth, dstHeight, dstStride,
                   static_cast<const uint8_t*>(srcBits), srcStride, true,
                   orRule ? ips::IpsReduce8RowOr : ips::IpsReduce8RowAnd,
                   orRule ? ips::IpsReduce8RowOrMmx : ips::IpsReduce8RowAndMmx,
                   IpsReduceTableBuild8);
  }
  if (!ctx) return kIpsNoMemory;
  if (dstWidth < 1 || dstHeight < 1) return kIpsOk;
  Temp temp(ctx, 2 * dstWidth, 2 * dstHeight);
  if (!temp.bits) return kIpsNoMemory;
  IpsStatus s = IpsReduce4(ctx, temp.bits, temp.width, temp.height, temp.stride, srcBits, srcWidth,
                           srcHeight, srcStride, t1, t2);
  if (s == kIpsOk)
    s = IpsReduce2(ctx, dstBits, dstWidth, dstHeight, dstStride, temp.bits, temp.width,
                   temp.stride, t3);
  return s;
}

IpsStatus IpsReduce16(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight,
                      int32_t dstStride, const void* srcBits, int32_t srcWidth, int32_t srcHeight,
                      int32_t srcStride, int32_t t1, int32_t t2, int32_t t3, int32_t t4) {
  if (Direct(t1, t2) && t2 == t3 && t3 == t4) {
    const bool orRule = t1 == 1;
    return RunRows(ctx, 16, static_cast<uint8_t*>(dstBits), dstWidth, dstHeight, dstStride,
                   static_cast<const uint8_t*>(srcBits), srcStride, false,
                   orRule ? ips::IpsReduce16RowOr : ips::IpsReduce16RowAnd, nullptr, nullptr);
  }
  if (!ctx) return kIpsNoMemory;
  if (dstWidth < 1 || dstHeight < 1) return kIpsOk;
  Temp temp(ctx, 4 * dstWidth, 4 * dstHeight);
  if (!temp.bits) return kIpsNoMemory;
  IpsStatus s = IpsReduce4(ctx, temp.bits, temp.width, temp.height, temp.stride, srcBits, srcWidth,
                           srcHeight, srcStride, t1, t2);
  if (s == kIpsOk)
    s = IpsReduce4(ctx, dstBits, dstWidth, dstHeight, dstStride, temp.bits, temp.width,
                   temp.height, temp.stride, t3, t4);
  return s;
}

}  // namespace tvk
