// Reduction of 1-bit images by 2, 4, 8 and 16: the entries IpsReduce2 to
// IpsReduce16, their compaction tables, the plain row kernels and the
// cascade of 2 x 2 threshold stages. Equal thresholds 1 (OR of the block) or
// 4 (AND) run in one pass; a pair of 2 x 2 stages runs fused as one 4 x 4
// pass, and longer cascades run their stages band by band through a small
// buffer of intermediate rows. The processor-specific kernels live in reduce_mmx.cpp and
// reduce_direct_mmx.cpp and give the same bits.
#include <algorithm>
#include <cstring>

#include "ips/ips_words.h"
#include "ips/mmx_lanes.h"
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
inline void Rows(const uint8_t* src, int32_t stride, int n, int32_t i, int32_t srcWords, uint32_t& o,
                 uint32_t& a) {
  o = 0;
  a = ~0u;
  for (int r = 0; r < n; ++r) {
    const uint32_t w = Word(src + static_cast<size_t>(r) * stride, i, srcWords);
    o |= w;
    a &= w;
  }
}

// Threshold rules of one 2 x 2 stage on pixels s apart (the OR and AND of
// the two rows): each pair's result lands on its first pixel, the other bits
// are left unmasked.
inline uint32_t Pair(int rule, uint32_t o, uint32_t a, int s) {
  switch (rule) {
    case 1: return o | o << s;
    case 2: return (o & o << s) | a | a << s;
    case 3: return (a | a << s) & o & (o << s);
    default: return a & a << s;
  }
}
inline uint32_t Rule2(int rule, uint32_t o, uint32_t a) { return Pair(rule, o, a, 1) & kFirst2; }

template <int rule>
void Reduce2Row(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords, int32_t srcWords,
                const uint32_t* t) {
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
void Reduce4Row(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords, int32_t srcWords,
                const uint32_t* t) {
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

// Both stages of a 4 x 4 cascade (rules r1 then r2) on four source rows
// without the intermediate row: the first stage's pair results stay in
// place, so the second pairs pixels two apart, its results on the first
// pixel of each group of four.
template <int r1, int r2>
inline uint32_t Cascade4Word(const uint8_t* p, int32_t stride, int32_t i, int32_t srcWords) {
  const uint32_t w0 = Word(p, i, srcWords), w1 = Word(p + stride, i, srcWords);
  const uint32_t w2 = Word(p + 2 * static_cast<size_t>(stride), i, srcWords);
  const uint32_t w3 = Word(p + 3 * static_cast<size_t>(stride), i, srcWords);
  const uint32_t a = Pair(r1, w0 | w1, w0 & w1, 1), b = Pair(r1, w2 | w3, w2 & w3, 1);
  return Pair(r2, a | b, a & b, 2) & kFirst4;
}

template <int r1, int r2>
void Reduce4CascadeRow(IpsContext*, const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords,
                       int32_t srcWords, const uint32_t* t) {
  for (int32_t d = 0; d < dstWords; ++d) {
    const uint32_t v = Cascade4Word<r1, r2>(src, stride, 4 * d, srcWords) |
                       Cascade4Word<r1, r2>(src, stride, 4 * d + 1, srcWords) >> 1 |
                       Cascade4Word<r1, r2>(src, stride, 4 * d + 2, srcWords) >> 2 |
                       Cascade4Word<r1, r2>(src, stride, 4 * d + 3, srcWords) >> 3;
    Store32(dst + 4 * static_cast<size_t>(d),
            t[v >> 24] << 6 | t[(v >> 16) & 255] << 4 | t[(v >> 8) & 255] << 2 | t[v & 255]);
  }
}

template <int r1>
constexpr ips::ReduceRowFn kCascade4Row[4] = {Reduce4CascadeRow<r1, 1>, Reduce4CascadeRow<r1, 2>,
                                              Reduce4CascadeRow<r1, 3>, Reduce4CascadeRow<r1, 4>};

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

void IpsReduce8Row(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords, int32_t srcWords,
                   const uint32_t* t, WordReducer reduce) {
  for (int32_t d = 0; d < dstWords; ++d) {
    uint32_t v = 0;
    for (int k = 0; k < 8 && 8 * d + k < srcWords; ++k)
      v |= reduce(src + 4 * static_cast<size_t>(8 * d + k), stride) >> k;
    Store32(dst + 4 * static_cast<size_t>(d),
            t[v >> 24] << 3 | t[(v >> 16) & 255] << 2 | t[(v >> 8) & 255] << 1 | t[v & 255]);
  }
}

void IpsReduce16Row(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstWords, int32_t srcWords,
                    WordReducer reduce) {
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

// One pass of a reduction: a direct f x f kernel (or one 2 x 2 threshold
// stage) with its two paths, the path chosen and the table it needs.
struct Stage {
  int f = 0;
  ips::ReduceRowFn plain = nullptr;
  ips::ReduceRowMmxFn mmx = nullptr;
  IpsStatus (*build)(IpsContext*, uint32_t**) = nullptr;
  bool useMmx = false;
  uint32_t* table = nullptr;
};

// Chooses the stage's path for these images by the dispatch rule and builds
// the plain path's table. 12 (word size) or the table's status.
IpsStatus Prepare(IpsContext* ctx, Stage& st, const uint8_t* src, int32_t srcStride, const uint8_t* dst,
                  int32_t dstStride) {
  if (st.mmx) {
    const int size = IpsChooseWordSize(ctx, reinterpret_cast<intptr_t>(src), srcStride,
                                       reinterpret_cast<intptr_t>(dst), dstStride, nullptr);
    if (size != 4 && size != 8) return kIpsNoWordSize;
    st.useMmx = size == 8 && IpsMmxAllowed2(ctx);
  }
  if (!st.useMmx && st.build) return st.build(ctx, &st.table);
  return kIpsOk;
}

// dstHeight destination rows of the stage, f source rows each.
void RunStage(IpsContext* ctx, const Stage& st, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
              int32_t dstStride, const uint8_t* src, int32_t srcStride) {
  const int32_t dstWords = (dstWidth + 31) / 32;
  const int32_t srcWords = static_cast<int32_t>((int64_t{st.f} * dstWidth + 31) / 32);
  for (int32_t y = 0; y < dstHeight; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * st.f * srcStride;
    uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
    if (st.useMmx) st.mmx(ctx, s, srcStride, d, dstWords, srcWords);
    else st.plain(ctx, s, srcStride, d, dstWords, srcWords, st.table);
  }
}

Stage Stage2(int threshold) {
  static constexpr ips::ReduceRowFn kPlain[] = {ips::IpsReduce2RowOr, ips::IpsReduce2RowAtLeast2,
                                                ips::IpsReduce2RowAtLeast3, ips::IpsReduce2RowAnd};
  static constexpr ips::ReduceRowMmxFn kMmx[] = {ips::IpsReduce2RowOrMmx, ips::IpsReduce2RowAtLeast2Mmx,
                                                 ips::IpsReduce2RowAtLeast3Mmx, ips::IpsReduce2RowAndMmx};
  const int rule = RuleOf(threshold) - 1;
  return {2, kPlain[rule], kMmx[rule], IpsReduceTableBuild2};
}
// Two 2 x 2 threshold stages fused into one 4 x 4 pass.
Stage Cascade4(int t1, int t2) {
  static constexpr const ips::ReduceRowFn* kPlain[4] = {kCascade4Row<1>, kCascade4Row<2>, kCascade4Row<3>,
                                                        kCascade4Row<4>};
  const int r1 = RuleOf(t1), r2 = RuleOf(t2);
  return {4, kPlain[r1 - 1][r2 - 1], ips::IpsReduce4CascadeRowSse2(r1, r2), IpsReduceTableBuild4};
}
Stage Direct4(bool orRule) {
  return {4, orRule ? ips::IpsReduce4RowOr : ips::IpsReduce4RowAnd,
          orRule ? ips::IpsReduce4RowOrMmx : ips::IpsReduce4RowAndMmx, IpsReduceTableBuild4};
}
Stage Direct8(bool orRule) {
  return {8, orRule ? ips::IpsReduce8RowOr : ips::IpsReduce8RowAnd,
          orRule ? ips::IpsReduce8RowOrMmx : ips::IpsReduce8RowAndMmx, IpsReduceTableBuild8};
}
Stage Direct16(bool orRule) {
  return {16, orRule ? ips::IpsReduce16RowOr : ips::IpsReduce16RowAnd, nullptr, nullptr};
}

// A one-pass reduction: the stage over every row, then the row tails cleared.
IpsStatus RunDirect(IpsContext* ctx, Stage st, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                    int32_t dstStride, const uint8_t* src, int32_t srcStride) {
  if (dstWidth < 1) return kIpsOk;
  const IpsStatus s = Prepare(ctx, st, src, srcStride, dst, dstStride);
  if (s == kIpsOk) {
    RunStage(ctx, st, dst, dstWidth, dstHeight, dstStride, src, srcStride);
    if (st.useMmx) IpsEndMmx(ctx);
    IpsClearRowTails(ctx, dst, dstWidth, dstHeight, dstStride, 1);
  }
  ips::CtxFree(ctx, st.table);
  return s;
}

// Stage of a reduction by 4 with thresholds t1, t2: the direct kernel when
// they allow it, else the fused pair of 2 x 2 stages.
Stage Stage4(int t1, int t2) { return Direct(t1, t2) ? Direct4(t1 == 1) : Cascade4(t1, t2); }

constexpr int kMaxStages = 2;
constexpr size_t kBandBytes = 16 * 1024;  // intermediate rows kept per band

// A cascade of n stages (the first reads the source, the last writes the
// destination) run band by band: each band of destination rows is made from
// its own intermediate rows, kept in one small class-0 buffer, so no full
// intermediate image is written. The pixels equal the stage-by-stage result.
IpsStatus RunCascade(IpsContext* ctx, Stage* st, int n, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                     int32_t dstStride, const uint8_t* src, int32_t srcStride) {
  if (!ctx) return kIpsNoMemory;
  if (dstWidth < 1 || dstHeight < 1) return kIpsOk;
  // Intermediate k (the output of stage k): rows and width per destination
  // row, stride, and its offset in the band buffer (per band row until the
  // band is known).
  int32_t scale[kMaxStages] = {}, width[kMaxStages] = {}, stride[kMaxStages] = {};
  size_t offset[kMaxStages] = {}, perRow = 0;
  int32_t later = 1;
  scale[n - 1] = 1;
  for (int k = n - 2; k >= 0; --k) {
    later *= st[k + 1].f;
    scale[k] = later;
    width[k] = later * dstWidth;
    stride[k] = (width[k] + 63) / 64 * 8;
  }
  for (int k = 0; k + 1 < n; ++k) {
    offset[k] = perRow;
    perRow += static_cast<size_t>(stride[k]) * scale[k];
  }
  const int32_t band =
      perRow == 0
          ? dstHeight
          : static_cast<int32_t>(std::clamp<size_t>(kBandBytes / perRow, 1, static_cast<size_t>(dstHeight)));
  for (int k = 0; k + 1 < n; ++k) offset[k] *= static_cast<size_t>(band);
  // A single fused stage keeps no intermediate rows, yet still takes its
  // working memory, so every cascade fails alike when memory is refused.
  auto* buffer = static_cast<uint8_t*>(ctx->alloc[0](std::max<size_t>(perRow * band, 8), 0, ctx->user[0]));
  if (!buffer) return kIpsNoMemory;
  IpsStatus s = kIpsOk;
  for (int k = 0; k < n && s == kIpsOk; ++k) {
    const uint8_t* in = k == 0 ? src : buffer + offset[k - 1];
    const int32_t inStride = k == 0 ? srcStride : stride[k - 1];
    s = k + 1 < n ? Prepare(ctx, st[k], in, inStride, buffer + offset[k], stride[k])
                  : Prepare(ctx, st[k], in, inStride, dst, dstStride);
  }
  bool mmxUsed = false;
  for (int k = 0; k < n; ++k) mmxUsed = mmxUsed || st[k].useMmx;
  const int32_t total = scale[0] * st[0].f;  // source rows per destination row
  for (int32_t y0 = 0; y0 < dstHeight && s == kIpsOk; y0 += band) {
    const int32_t rows = std::min(band, dstHeight - y0);
    const uint8_t* in = src + static_cast<size_t>(y0) * total * srcStride;
    int32_t inStride = srcStride;
    for (int k = 0; k + 1 < n; ++k) {
      uint8_t* out = buffer + offset[k];
      RunStage(ctx, st[k], out, width[k], rows * scale[k], stride[k], in, inStride);
      IpsClearRowTails(ctx, out, width[k], rows * scale[k], stride[k], 1);
      in = out;
      inStride = stride[k];
    }
    RunStage(ctx, st[n - 1], dst + static_cast<size_t>(y0) * dstStride, dstWidth, rows, dstStride, in,
             inStride);
  }
  if (mmxUsed) IpsEndMmx(ctx);
  if (s == kIpsOk) IpsClearRowTails(ctx, dst, dstWidth, dstHeight, dstStride, 1);
  for (int k = 0; k < n; ++k) ips::CtxFree(ctx, st[k].table);
  ips::CtxFree(ctx, buffer);
  return s;
}

}  // namespace

// ---- Plain row kernels ------------------------------------------------------

namespace ips {
void IpsReduce2RowOr(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                     const uint32_t* t) {
  Reduce2Row<1>(s, st, d, dw, sw, t);
}
void IpsReduce2RowAtLeast2(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                           const uint32_t* t) {
  Reduce2Row<2>(s, st, d, dw, sw, t);
}
void IpsReduce2RowAtLeast3(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                           const uint32_t* t) {
  Reduce2Row<3>(s, st, d, dw, sw, t);
}
void IpsReduce2RowAnd(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                      const uint32_t* t) {
  Reduce2Row<4>(s, st, d, dw, sw, t);
}
void IpsReduce4RowOr(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                     const uint32_t* t) {
  Reduce4Row<true>(s, st, d, dw, sw, t);
}
void IpsReduce4RowAnd(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                      const uint32_t* t) {
  Reduce4Row<false>(s, st, d, dw, sw, t);
}
void IpsReduce8RowOr(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                     const uint32_t* t) {
  IpsReduce8Row(s, st, d, dw, sw, t, IpsReduce8WordOr);
}
void IpsReduce8RowAnd(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                      const uint32_t* t) {
  IpsReduce8Row(s, st, d, dw, sw, t, IpsReduce8WordAnd);
}
void IpsReduce16RowOr(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                      const uint32_t*) {
  IpsReduce16Row(s, st, d, dw, sw, IpsReduce16WordOr);
}
void IpsReduce16RowAnd(IpsContext*, const uint8_t* s, int32_t st, uint8_t* d, int32_t dw, int32_t sw,
                       const uint32_t*) {
  IpsReduce16Row(s, st, d, dw, sw, IpsReduce16WordAnd);
}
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

IpsStatus IpsReduce2(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                     const void* srcBits, int32_t, int32_t srcStride, int32_t threshold) {
  return RunDirect(ctx, Stage2(threshold), static_cast<uint8_t*>(dstBits), dstWidth, dstHeight, dstStride,
                   static_cast<const uint8_t*>(srcBits), srcStride);
}

IpsStatus IpsReduce4(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                     const void* srcBits, int32_t, int32_t, int32_t srcStride, int32_t t1, int32_t t2) {
  auto* dst = static_cast<uint8_t*>(dstBits);
  const auto* src = static_cast<const uint8_t*>(srcBits);
  if (Direct(t1, t2))
    return RunDirect(ctx, Direct4(t1 == 1), dst, dstWidth, dstHeight, dstStride, src, srcStride);
  Stage st[] = {Cascade4(t1, t2)};
  return RunCascade(ctx, st, 1, dst, dstWidth, dstHeight, dstStride, src, srcStride);
}

IpsStatus IpsReduce8(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                     const void* srcBits, int32_t, int32_t, int32_t srcStride, int32_t t1, int32_t t2,
                     int32_t t3) {
  auto* dst = static_cast<uint8_t*>(dstBits);
  const auto* src = static_cast<const uint8_t*>(srcBits);
  if (Direct(t1, t2) && t2 == t3)
    return RunDirect(ctx, Direct8(t1 == 1), dst, dstWidth, dstHeight, dstStride, src, srcStride);
  Stage st[] = {Stage4(t1, t2), Stage2(t3)};
  return RunCascade(ctx, st, 2, dst, dstWidth, dstHeight, dstStride, src, srcStride);
}

IpsStatus IpsReduce16(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                      const void* srcBits, int32_t, int32_t, int32_t srcStride, int32_t t1, int32_t t2,
                      int32_t t3, int32_t t4) {
  auto* dst = static_cast<uint8_t*>(dstBits);
  const auto* src = static_cast<const uint8_t*>(srcBits);
  if (Direct(t1, t2) && t2 == t3 && t3 == t4)
    return RunDirect(ctx, Direct16(t1 == 1), dst, dstWidth, dstHeight, dstStride, src, srcStride);
  Stage st[] = {Stage4(t1, t2), Stage4(t3, t4)};
  return RunCascade(ctx, st, 2, dst, dstWidth, dstHeight, dstStride, src, srcStride);
}

}  // namespace tvk
