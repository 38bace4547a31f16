// Deskew rotation in place by a small angle (at most 910 units, 10 degrees)
// made of two shears in fixed point: a vertical shear by column segments
// (segment j of the output columns reads its source j rows up) and a
// horizontal shear that grows by at most one pixel per row. Depths 1, 2, 4,
// 8; pixels from outside the inner image read as white (0 at depth 1, all
// ones otherwise). The image carries a 32-pixel frame; the pointer is the
// frame's top-left corner.
#include <algorithm>
#include <cstring>

#include "ips/ips_words.h"

namespace tvk {

using ips::Load32;
using ips::Store32;

namespace {

constexpr const char* kUnit = "i_skwfxp";

// An inner row as a bit string of `bits` bits (pixels x depth) whose bits
// outside [0, bits) read as `white`.
struct SourceRow {
  const uint8_t* p;  // first inner word of the row, or null for a row outside the image
  int64_t bits;
  uint32_t white;

  uint32_t Word(int64_t i) const {
    if (!p || i < 0 || 32 * i >= bits) return white;
    uint32_t w = Load32(p + 4 * i);
    const int64_t last = bits - 32 * i;  // bits of word i inside the row
    if (last < 32) w = (w & ips::HighBits(static_cast<int>(last))) | (white & ~ips::HighBits(static_cast<int>(last)));
    return w;
  }
  // The 32 bits from bit offset o.
  uint32_t Fetch(int64_t o) const {
    const int64_t i = o >= 0 ? o / 32 : (o - 31) / 32;
    const int s = static_cast<int>(o - 32 * i);
    const uint32_t a = Word(i);
    return s == 0 ? a : (a << s) | (Word(i + 1) >> (32 - s));
  }
};

int32_t Round16(int64_t v) { return static_cast<int32_t>((v + 32768) >> 16); }

// Segment starts of the vertical shear: segment j covers output columns
// starts[j] .. starts[j + 1] - 1. Returns the segment count.
int32_t IpsDeskewSegTable(int32_t a, int32_t width, int32_t* starts, int32_t capacity) {
  const int64_t q = (int64_t{1} << 28) / a;
  const int32_t n = static_cast<int32_t>(q >> 12), f = static_cast<int32_t>(q % 4096);
  int32_t e = 0, x = 0, j = 0;
  while (x < width && j < capacity - 1) {
    starts[j++] = x;
    if (e < 0) {
      x += n + 1;
      e += 4096 - f;
    } else {
      x += n;
      e -= f;
    }
  }
  starts[j] = width;
  return j;
}

// Builds output row y (in processing order) from the saved inner image.
void IpsDeskewRow(uint8_t* out, int32_t words, const uint8_t* saved, int32_t stride, int32_t h,
                  int32_t depth, int32_t width, const int32_t* starts, int32_t segments,
                  int32_t sourceRowOfSegment0, int32_t rowStep, int32_t shift, uint32_t white) {
  std::memset(out, 0, 4 * static_cast<size_t>(words));
  for (int32_t j = 0; j < segments; ++j) {
    const int32_t sr = sourceRowOfSegment0 - rowStep * j;
    const SourceRow src{sr >= 0 && sr < h ? saved + static_cast<size_t>(sr) * stride : nullptr,
                        int64_t{width} * depth, white};
    const int64_t b0 = int64_t{starts[j]} * depth, b1 = int64_t{starts[j + 1]} * depth;
    for (int64_t w = b0 / 32; 32 * w < b1; ++w) {
      const int64_t lo = std::max(b0, 32 * w), hi = std::min(b1, 32 * w + 32);
      const uint32_t mask = ips::HighBits(static_cast<int>(hi - 32 * w)) & ~ips::HighBits(static_cast<int>(lo - 32 * w));
      const uint32_t v = src.Fetch(32 * w + int64_t{shift} * depth);
      Store32(out + 4 * w, Load32(out + 4 * w) | (v & mask));
    }
  }
}

}  // namespace

IpsStatus IpsDeskewRotate(IpsContext* ctx, void* bits, int32_t width, int32_t height, int32_t stride,
                          int32_t angle, int32_t depth, int32_t, int32_t xres, int32_t yres) {
  if (!ctx) return kIpsNoContext;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return kIpsBadDepth;
  if (angle > 910 || angle < -910) return kIpsDeskewAngle;
  const bool anisotropic = std::abs(xres - yres) >= 2;
  if (anisotropic && (xres == 0 || yres == 0)) return kIpsBadArgument;
  const int32_t w = width - 64, h = height - 64;
  if (!bits || w < 1 || h < 1 || stride < (width * depth + 31) / 32 * 4) return kIpsBadArgument;
  int32_t sine = 0;
  IpsSinFx(ctx, angle, &sine);
  const int64_t s = 2 * int64_t{std::abs(sine)};
  const int32_t a = static_cast<int32_t>(anisotropic ? s * yres / xres : s);
  const int32_t b = static_cast<int32_t>(anisotropic ? s * xres / yres : s);
  if (std::min(a, b) < 3) return kIpsOk;
  auto* base = static_cast<uint8_t*>(bits);
  uint8_t* inner = base + 32 * static_cast<size_t>(stride) + 4 * depth;
  const size_t innerBytes = static_cast<size_t>(h) * stride;
  const int32_t words = static_cast<int32_t>((int64_t{w} * depth + 31) / 32);
  const int32_t capacity = w + 2;
  auto* saved = static_cast<uint8_t*>(ctx->alloc[0](innerBytes + 4 * static_cast<size_t>(words), 0, ctx->user[0]));
  if (!saved) return ips::Fail(ctx, kUnit, __LINE__, kIpsNoMemory);
  auto* starts = static_cast<int32_t*>(ips::CtxCalloc(ctx, capacity, sizeof(int32_t)));
  if (!starts) {
    ips::CtxFree(ctx, saved);
    return ips::Fail(ctx, kUnit, __LINE__, kIpsNoMemory);
  }
  auto release = [&] {
    ips::CtxFree(ctx, saved);
    ips::CtxFree(ctx, starts);
  };
  const int32_t segments = IpsDeskewSegTable(a, w, starts, capacity);
  if (ctx->progress && ctx->progress(ctx->progressArgument) != 0) {
    release();
    return kIpsCancelled;
  }
  // Saved copy of the inner rows (from the inner origin), then an output row buffer.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(saved + static_cast<size_t>(y) * stride, inner + static_cast<size_t>(y) * stride,
                static_cast<size_t>(stride) - 4 * depth);
  uint8_t* row = saved + innerBytes;
  const int32_t bShift = Round16(int64_t{w / 2} * a);
  const int32_t h0 = -Round16(int64_t{h / 2} * b);
  const uint32_t white = depth == 1 ? 0u : ~0u;
  const bool up = angle < 0;  // negative angles walk the image from the bottom
  for (int32_t i = 0; i < h; ++i) {
    if (i % 256 == 0 && ctx->progress && ctx->progress(ctx->progressArgument) != 0) {
      release();
      return kIpsCancelled;
    }
    const int32_t y = up ? h - 1 - i : i;
    const int32_t shift = h0 + static_cast<int32_t>((int64_t{i} * b) >> 16);
    IpsDeskewRow(row, words, saved, stride, h, depth, w, starts, segments,
                 up ? y - bShift : y + bShift, up ? -1 : 1, shift, white);
    std::memcpy(inner + static_cast<size_t>(y) * stride, row, 4 * static_cast<size_t>(words));
  }
  IpsClearRowTails(ctx, inner, w, h, stride, depth);
  release();
  return kIpsOk;
}

}  // namespace tvk
