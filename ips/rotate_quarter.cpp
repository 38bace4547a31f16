// Quarter-turn rotation of 1-, 2-, 4- and 8-bit images, clockwise and
// counter-clockwise, between images with a 32-pixel frame on every side.
//
// The source is taken in strips of 32 / depth rows, from the bottom upward;
// one strip fills one 32-bit word column of the destination. Each source
// word of a strip's rows is one row of a square matrix of pixels; the matrix
// is transposed in place by swapping half-blocks (five passes for 1-bit
// pixels, fewer for wider ones), and its rows become destination words. The
// progress callback is asked once per strip.
#include <algorithm>

#include "ips/ips_words.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using ips::Load32;
using ips::Store32;

// Mask of the low `shift` bits of every 2 * shift bit group.
uint32_t SwapMask(int shift) {
  switch (shift) {
    case 16: return 0x0000FFFFu;
    case 8: return 0x00FF00FFu;
    case 4: return 0x0F0F0F0Fu;
    case 2: return 0x33333333u;
    default: return 0x55555555u;
  }
}

// Transposes the n x n matrix (n = 32 / depth) of depth-bit pixels held one
// row per word, pixel 0 of a row in the word's most significant bits.
template <int Depth>
inline void TransposeBlock(uint32_t* a) {
  constexpr int n = 32 / Depth;
  for (int m = n / 2; m >= 1; m /= 2) {
    const int shift = m * Depth;
    const uint32_t mask = SwapMask(shift);
    for (int k = 0; k < n; k += 2 * m) {
      for (int i = k; i < k + m; ++i) {
        const uint32_t t = (a[i] ^ (a[i + m] >> shift)) & mask;
        a[i] ^= t;
        a[i + m] ^= t << shift;
      }
    }
  }
}

struct RotGeom {
  const uint8_t* source;  // first inner pixel
  uint8_t* dest;          // first inner pixel
  ptrdiff_t sourceStride;
  ptrdiff_t destStride;
  int64_t width;    // inner source width
  int64_t height;   // inner source height
  int64_t columns;  // source pixel columns handled: whole bytes of each row
};

// One strip: source rows firstRow + rowStep * i (i = 0 .. n - 1) into
// destination word column k; source column c goes to destination row
// rowOf(c).
template <int Depth, bool Clockwise>
void RotateStrip(const RotGeom& g, int64_t k) {
  constexpr int n = 32 / Depth;
  const int64_t firstRow = Clockwise ? g.height - 1 - n * k : n * k;
  const ptrdiff_t rowStep = Clockwise ? -g.sourceStride : g.sourceStride;
  const uint8_t* src = g.source + firstRow * g.sourceStride;
  uint8_t* dst = g.dest + 4 * k;
  const int64_t wordColumns = (g.columns + n - 1) / n;
  uint32_t a[n];
  for (int64_t wc = 0; wc < wordColumns; ++wc) {
    const uint8_t* s = src + 4 * wc;
    for (int i = 0; i < n; ++i) a[i] = Load32(s + i * rowStep);
    TransposeBlock<Depth>(a);
    const int count = static_cast<int>(std::min<int64_t>(n, g.columns - n * wc));
    for (int c = 0; c < count; ++c) {
      const int64_t column = n * wc + c;
      const int64_t row = Clockwise ? column : g.width - 1 - column;
      Store32(dst + row * g.destStride, a[c]);
    }
  }
}

template <bool Clockwise>
IpsStatus Rotate(IpsContext* ctx, void* destination, const void* source, int32_t width, int32_t height,
                 int32_t sourceStride, int32_t destStride, int32_t depth) {
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return kIpsBadDepth;
  if (!ctx) return kIpsNoContext;
  if (!destination || !source || width < 64 || height < 64) return kIpsBadArgument;
  RotGeom g;
  g.sourceStride = sourceStride;
  g.destStride = destStride;
  g.source = static_cast<const uint8_t*>(source) + 32 * g.sourceStride + 4 * depth;
  g.dest = static_cast<uint8_t*>(destination) + 32 * g.destStride + 4 * depth;
  g.width = width - 64;
  g.height = height - 64;
  g.columns = (g.width * depth + 7) / 8 * 8 / depth;
  if (g.width == 0 || g.height == 0) return kIpsOk;

  const int n = 32 / depth;
  const int64_t strips = (g.height + n - 1) / n;
  void (*strip)(const RotGeom&, int64_t) = nullptr;
  switch (depth) {
    case 1: strip = RotateStrip<1, Clockwise>; break;
    case 2: strip = RotateStrip<2, Clockwise>; break;
    case 4: strip = RotateStrip<4, Clockwise>; break;
    default: strip = RotateStrip<8, Clockwise>; break;
  }
  // Both directions take the strips from the bottom of the source upward.
  for (int64_t i = 0; i < strips; ++i) {
    strip(g, Clockwise ? i : strips - 1 - i);
    if (ctx->progress && ctx->progress(ctx->progressArgument) != 0)
      return ips::Fail(ctx, "rotate_quarter", __LINE__, kIpsCancelled);
  }
  return kIpsOk;
}

}  // namespace

IpsStatus IpsRotate90Cw(IpsContext* ctx, void* destination, const void* source, int32_t width, int32_t height,
                        int32_t sourceStride, int32_t destStride, int32_t depth) {
  return Rotate<true>(ctx, destination, source, width, height, sourceStride, destStride, depth);
}

IpsStatus IpsRotate90Ccw(IpsContext* ctx, void* destination, const void* source, int32_t width,
                         int32_t height, int32_t sourceStride, int32_t destStride, int32_t depth) {
  return Rotate<false>(ctx, destination, source, width, height, sourceStride, destStride, depth);
}

}  // namespace tvk
