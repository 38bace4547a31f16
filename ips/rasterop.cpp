// The raster-operation blitter: combines a rectangle of a source image with a
// destination rectangle through any of the sixteen Boolean functions of two
// bits, or fills, clears or inverts a destination rectangle without a source.
//
// The blit works on bit columns (a multi-bit pixel is d bit columns, each
// combined by the same truth table). Per row it touches the destination words
// from the one holding the first bit to the one holding the last: the first
// and last under edge masks, the whole words between without. Each truth
// table has three row kernels: constant source word (no source), same phase
// (source and destination bit phases agree) and shifted (the aligned source
// word is assembled from two neighbours). Source words holding no pixel of
// the row's rectangle are never read. Clear, set and copy move whole words
// in block operations.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "ips/ips_words.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using ips::Load32;
using ips::Store32;

// Geometry of one blit, shared by the row kernels.
struct BlitGeom {
  uint8_t* dest;          // first destination word of the rectangle, row 0
  const uint8_t* source;  // first source word holding a rectangle bit, row 0
  ptrdiff_t destStride;
  ptrdiff_t sourceStride;
  int64_t rows;
  int64_t words;       // destination words per row
  uint32_t firstMask;  // mask of the first word (both edges when words == 1)
  uint32_t lastMask;   // mask of the last word when words > 1
  int shift;           // source phase minus destination phase
  int64_t sourceLast;  // index of the last source word holding a rectangle bit
  uint32_t constant;   // source word without a source
};

enum class SrcForm { kConstant, kSamePhase, kShifted };

// Bit 2s + d of the truth table T gives the result for source s, destination d.
template <int T, typename W>
inline W Combine(W s, W d) {
  W r = 0;
  if constexpr ((T & 1) != 0) r |= ~s & ~d;
  if constexpr ((T & 2) != 0) r |= ~s & d;
  if constexpr ((T & 4) != 0) r |= s & ~d;
  if constexpr ((T & 8) != 0) r |= s & d;
  return r;
}

// The source word aligned to destination word k of a row, reading only
// source words 0 .. sourceLast of the row's rectangle.
inline uint32_t AlignedEdge(const uint8_t* s, int64_t k, const BlitGeom& g) {
  auto at = [&](int64_t i) { return i >= 0 && i <= g.sourceLast ? Load32(s + 4 * i) : 0u; };
  if (g.shift > 0) return (at(k) << g.shift) | (at(k + 1) >> (32 - g.shift));
  const int e = -g.shift;
  return (at(k - 1) << (32 - e)) | (at(k) >> e);
}

// Aligned source word k for a whole destination word (both neighbours hold
// rectangle bits there).
inline uint32_t AlignedInner(const uint8_t* s, int64_t k, int shift) {
  if (shift > 0) return (Load32(s + 4 * k) << shift) | (Load32(s + 4 * k + 4) >> (32 - shift));
  const int e = -shift;
  return (Load32(s + 4 * k - 4) << (32 - e)) | (Load32(s + 4 * k) >> e);
}

template <int T, SrcForm F>
inline uint32_t SourceWord(const uint8_t* s, int64_t k, bool edge, const BlitGeom& g) {
  if constexpr (F == SrcForm::kConstant) return g.constant;
  else if constexpr (F == SrcForm::kSamePhase) return Load32(s + 4 * k);
  else return edge ? AlignedEdge(s, k, g) : AlignedInner(s, k, g.shift);
}

template <int T, SrcForm F>
inline void MaskedWord(uint8_t* d, const uint8_t* s, int64_t k, uint32_t mask, const BlitGeom& g) {
  const uint32_t dw = Load32(d + 4 * k);
  const uint32_t r = Combine<T>(SourceWord<T, F>(s, k, true, g), dw);
  Store32(d + 4 * k, (r & mask) | (dw & ~mask));
}

// Whole words 1 .. n of a shifted row, two per step. Destination word k is
// source words k + lo and k + lo + 1 shifted left by l as one 64-bit pixel
// stream; a pair of destination words is a 64-bit stream whose halves are
// swapped in memory. Reads the same source words as AlignedInner.
template <int T>
inline void ShiftedInner(uint8_t* d, const uint8_t* s, int64_t n, int shift) {
  const uint8_t* src = shift > 0 ? s : s - 4;
  const int l = shift > 0 ? shift : 32 + shift;
  int64_t k = 1;
  for (; k < n; k += 2) {
    const uint64_t pair = uint64_t{Load32(src + 4 * k)} << 32 | Load32(src + 4 * k + 4);
    const uint64_t stream = pair << l | Load32(src + 4 * k + 8) >> (32 - l);
    const uint64_t memory = stream << 32 | stream >> 32;
    Store64(d + 4 * k, Combine<T>(memory, Load64(d + 4 * k)));
  }
  if (k == n) Store32(d + 4 * k, Combine<T>(AlignedInner(s, k, shift), Load32(d + 4 * k)));
}

// Whole words 1 .. words - 2 of one row.
template <int T, SrcForm F>
inline void InnerWords(uint8_t* d, const uint8_t* s, const BlitGeom& g) {
  const int64_t n = g.words - 2;
  if (n <= 0) return;
  uint8_t* dd = d + 4;
  if constexpr (T == 0 || T == 15) {
    std::memset(dd, T == 0 ? 0 : 0xFF, static_cast<size_t>(n) * 4);
  } else if constexpr (T == 12 && F == SrcForm::kConstant) {
    std::memset(dd, g.constant ? 0xFF : 0, static_cast<size_t>(n) * 4);
  } else if constexpr (T == 12 && F == SrcForm::kSamePhase) {
    std::memcpy(dd, s + 4, static_cast<size_t>(n) * 4);
  } else if constexpr (F == SrcForm::kShifted) {
    ShiftedInner<T>(d, s, n, g.shift);
  } else {
    for (int64_t k = 1; k <= n; ++k)
      Store32(d + 4 * k, Combine<T>(SourceWord<T, F>(s, k, false, g), Load32(d + 4 * k)));
  }
}

template <int T, SrcForm F>
void BlitRows(const BlitGeom& g) {
  uint8_t* d = g.dest;
  const uint8_t* s = g.source;
  for (int64_t j = 0; j < g.rows; ++j, d += g.destStride) {
    MaskedWord<T, F>(d, s, 0, g.firstMask, g);
    if (g.words > 1) {
      InnerWords<T, F>(d, s, g);
      MaskedWord<T, F>(d, s, g.words - 1, g.lastMask, g);
    }
    if constexpr (F != SrcForm::kConstant) s += g.sourceStride;
  }
}

using RowKernel = void (*)(const BlitGeom&);

template <size_t... T>
constexpr auto MakeKernels(std::index_sequence<T...>) {
  return std::array<std::array<RowKernel, 3>, sizeof...(T)>{
      {{BlitRows<T, SrcForm::kConstant>, BlitRows<T, SrcForm::kSamePhase>,
        BlitRows<T, SrcForm::kShifted>}...}};
}

constexpr auto kKernels = MakeKernels(std::make_index_sequence<16>{});

bool ValidDepth(int32_t d) { return d == 1 || d == 2 || d == 4 || d == 8 || d == 16; }

// Truth tables whose result does not depend on the source.
bool IgnoresSource(int t) { return t == 0 || t == 5 || t == 15; }

}  // namespace

IpsStatus IpsRasterOp(IpsContext*, void* destBits, int32_t destWidth, int32_t destHeight, int32_t destOriginX,
                      int32_t destOriginY, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t destDepth, int32_t destStride, int32_t code, const void* sourceBits,
                      int32_t sourceWidth, int32_t sourceHeight, int32_t sourceX, int32_t sourceY,
                      int32_t sourceOriginX, int32_t sourceOriginY, int32_t sourceDepth,
                      int32_t sourceStride) {
  const bool hasSource = sourceBits != nullptr;
  if ((hasSource && sourceDepth != destDepth) || !ValidDepth(destDepth)) return kIpsBadDepth;

  // Horizontal quantities in bit columns, all arithmetic 64-bit.
  const int64_t d = destDepth;
  int64_t dw = destWidth * d, dox = destOriginX * d, dx = x * d, w = width * d;
  int64_t sw = sourceWidth * d, sx = sourceX * d, sox = sourceOriginX * d;
  int64_t dy = y, h = height, sy = sourceY;
  const int64_t doy = destOriginY, soy = sourceOriginY;

  const bool clipBoth = (code & 1) == 0;
  if (clipBoth) {
    if (dx < 0) {
      sx -= dx;
      w += dx;
      dx = 0;
    }
    if (dy < 0) {
      sy -= dy;
      h += dy;
      dy = 0;
    }
    if (sx < 0) {
      dx -= sx;
      w += sx;
      sx = 0;
    }
    if (sy < 0) {
      dy -= sy;
      h += sy;
      sy = 0;
    }
  } else {
    if (const int64_t a = dox + dx; a < 0) {
      sx -= a;
      w += a;
      dx -= a;
    }
    if (const int64_t b = doy + dy; b < 0) {
      sy -= b;
      h += b;
      dy -= b;
    }
  }
  if (w == 0 || h == 0) return kIpsOk;
  if (w < 0 || h < 0) return kIpsBadArgument;
  if (clipBoth) {
    w = std::min(w, dw - dx);
    h = std::min(h, int64_t{destHeight} - dy);
    if (hasSource) {
      w = std::min(w, sw - sx);
      h = std::min(h, int64_t{sourceHeight} - sy);
    }
    if (w <= 0 || h <= 0) return kIpsOk;
  }

  const int t = (code >> 1) & 15;
  if (t == 10) return kIpsOk;

  BlitGeom g{};
  const int64_t destBit = dox + dx;
  const int p = static_cast<int>(destBit & 31);
  g.dest = static_cast<uint8_t*>(destBits) + (doy + dy) * destStride + (destBit >> 5) * 4;
  g.destStride = destStride;
  g.rows = h;
  g.words = (p + w + 31) / 32;
  const int end = static_cast<int>((p + w) & 31);
  const uint32_t endMask = end == 0 ? ~0u : ips::HighBits(end);
  g.firstMask = ~0u >> p;
  if (g.words == 1) g.firstMask &= endMask;
  g.lastMask = endMask;
  g.constant = (code >> 5) != 0 ? ~0u : 0u;

  SrcForm form = SrcForm::kConstant;
  if (hasSource && !IgnoresSource(t)) {
    const int64_t sourceBit = sox + sx;
    const int q = static_cast<int>(sourceBit & 31);
    g.source = static_cast<const uint8_t*>(sourceBits) + (soy + sy) * sourceStride + (sourceBit >> 5) * 4;
    g.sourceStride = sourceStride;
    g.shift = q - p;
    g.sourceLast = (q + w - 1) / 32;
    form = g.shift == 0 ? SrcForm::kSamePhase : SrcForm::kShifted;
  }
  kKernels[t][static_cast<int>(form)](g);
  return kIpsOk;
}

}  // namespace tvk
