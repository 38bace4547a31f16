// Deskew rotation in place by a small angle (at most 910 units, 10 degrees)
// made of two shears in fixed point: a vertical shear by column segments
// (segment j of the output columns reads its source j rows up) and a
// horizontal shear that grows by at most one pixel per row. Depths 1, 2, 4,
// 8; pixels from outside the inner image read as white (0 at depth 1, all
// ones otherwise). Mode 0 builds every row straight from the source; any
// other mode keeps strokes joined by reading a piece one pixel further left
// where it would break a stroke. The image carries a 32-pixel frame; the
// pointer is the frame's top-left corner.
#include <algorithm>
#include <cstring>

#include "ips/ips_words.h"

namespace tvk {

using ips::Load32;
using ips::Store32;

namespace {

constexpr const char* kUnit = "deskew_rotate";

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
    if (last < 32)
      w = (w & ips::HighBits(static_cast<int>(last))) | (white & ~ips::HighBits(static_cast<int>(last)));
    return w;
  }
  // The 32 bits from bit offset o.
  uint32_t Fetch(int64_t o) const {
    const int64_t i = o >= 0 ? o / 32 : (o - 31) / 32;
    const int s = static_cast<int>(o - 32 * i);
    if (p && i >= 0 && 32 * (i + 2) <= bits) {  // both words wholly inside the row
      const uint64_t pair = uint64_t{Load32(p + 4 * i)} << 32 | Load32(p + 4 * i + 4);
      return static_cast<uint32_t>(pair >> (32 - s));
    }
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

// What every row of one rotation shares. Rows are counted in processing
// order (from the bottom for negative angles). The image is rotated in
// place: rows before the current one already hold output, so the source
// rows still needed below it are kept in a ring.
struct RowJob {
  uint8_t* inner;  // first inner pixel of image row 0
  int32_t stride, h, depth, width, words;
  bool up;
  uint8_t* ring;
  int32_t ringRows;
  const int32_t* starts;
  int32_t segments;
  uint32_t white;
  int32_t current = 0;

  uint8_t* ImageRow(int32_t t) const { return inner + static_cast<ptrdiff_t>(up ? h - 1 - t : t) * stride; }
  uint8_t* RingRow(int32_t t) const { return ring + static_cast<size_t>(t % ringRows) * stride; }
  // Source row t in processing order: white outside the image.
  SourceRow Source(int32_t t) const {
    const uint8_t* p = t < 0 || t >= h ? nullptr : t < current ? RingRow(t) : ImageRow(t);
    return {p, int64_t{width} * depth, white};
  }
};

// Calls piece(word index, mask, source row, bit offset of the piece's
// source) for every piece of an output row: the part of a column segment
// that falls in one output word.
template <typename Piece>
void ForEachPiece(const RowJob& job, int32_t sourceRowOfSegment0, int32_t shift, Piece piece) {
  for (int32_t j = 0; j < job.segments; ++j) {
    const int32_t sr = sourceRowOfSegment0 - j;
    const int64_t b0 = int64_t{job.starts[j]} * job.depth, b1 = int64_t{job.starts[j + 1]} * job.depth;
    for (int64_t w = b0 / 32; 32 * w < b1; ++w) {
      const int64_t lo = std::max(b0, 32 * w), hi = std::min(b1, 32 * w + 32);
      const uint32_t mask =
          ips::HighBits(static_cast<int>(hi - 32 * w)) & ~ips::HighBits(static_cast<int>(lo - 32 * w));
      piece(w, mask, sr, 32 * w + int64_t{shift} * job.depth);
    }
  }
}

// Builds an output row straight from the saved inner image.
void IpsDeskewRow(uint8_t* out, const RowJob& job, int32_t sourceRowOfSegment0, int32_t shift) {
  std::memset(out, 0, 4 * static_cast<size_t>(job.words));
  ForEachPiece(job, sourceRowOfSegment0, shift, [&](int64_t w, uint32_t mask, int32_t sr, int64_t offset) {
    const uint32_t v = job.Source(sr).Fetch(offset);
    Store32(out + 4 * w, Load32(out + 4 * w) | (v & mask));
  });
}

// Ink of a word as one bit per pixel at the pixel's most significant bit: a
// set bit at depth 1, a clear most significant bit at depths 2, 4 and 8.
template <int Depth>
uint32_t Ink(uint32_t v) {
  if constexpr (Depth == 1) {
    return v;
  } else {
    constexpr uint32_t kTops = Depth == 2 ? 0xAAAAAAAAu : Depth == 4 ? 0x88888888u : 0x80808080u;
    return ~v & kTops;
  }
}

// Builds an output row keeping strokes joined: a piece is taken from one
// pixel further left when a pixel and one of its neighbours are ink in their
// source row and the source row before it (in processing order) but would
// land on non-ink of the previous output row.
template <int Depth>
void DeskewRowKeeping(uint8_t* out, const RowJob& job, int32_t sourceRowOfSegment0, int32_t shift) {
  std::memset(out, 0, 4 * static_cast<size_t>(job.words));
  const SourceRow before{job.ImageRow(job.current - 1), int64_t{job.width} * Depth, job.white};
  ForEachPiece(job, sourceRowOfSegment0, shift, [&](int64_t w, uint32_t mask, int32_t sr, int64_t offset) {
    const SourceRow src = job.Source(sr), above = job.Source(sr - 1);
    // Pixels of the word, moved by d pixels, with the property.
    auto broken = [&](int64_t d) {
      const int64_t o = offset + d * Depth;
      return Ink<Depth>(src.Fetch(o)) & Ink<Depth>(above.Fetch(o)) &
             ~Ink<Depth>(before.Fetch(32 * w + d * Depth));
    };
    const bool keep = (broken(0) & (broken(-1) | broken(1)) & mask) != 0;
    const uint32_t v = src.Fetch(keep ? offset - Depth : offset);
    Store32(out + 4 * w, Load32(out + 4 * w) | (v & mask));
  });
}

void IpsDeskewRowKeep1(uint8_t* out, const RowJob& job, int32_t sourceRowOfSegment0, int32_t shift) {
  DeskewRowKeeping<1>(out, job, sourceRowOfSegment0, shift);
}

void IpsDeskewRowKeep(uint8_t* out, const RowJob& job, int32_t sourceRowOfSegment0, int32_t shift) {
  if (job.depth == 2) DeskewRowKeeping<2>(out, job, sourceRowOfSegment0, shift);
  else if (job.depth == 4) DeskewRowKeeping<4>(out, job, sourceRowOfSegment0, shift);
  else DeskewRowKeeping<8>(out, job, sourceRowOfSegment0, shift);
}

}  // namespace

IpsStatus IpsDeskewRotate(IpsContext* ctx, void* bits, int32_t width, int32_t height, int32_t stride,
                          int32_t angle, int32_t depth, int32_t mode, int32_t xres, int32_t yres) {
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
  const int32_t words = static_cast<int32_t>((int64_t{w} * depth + 31) / 32);
  const int32_t capacity = w + 2;
  auto* starts = static_cast<int32_t*>(ips::CtxCalloc(ctx, capacity, sizeof(int32_t)));
  if (!starts) return ips::Fail(ctx, kUnit, __LINE__, kIpsNoMemory);
  const int32_t segments = IpsDeskewSegTable(a, w, starts, capacity);
  const int32_t bShift = Round16(int64_t{w / 2} * a);
  // Output row i reads source rows i + bShift - j for segments j, so the
  // ring keeps the last segments - bShift source rows that output replaced.
  const int32_t ringRows = std::max(1, segments - bShift + 1);
  auto* ring =
      static_cast<uint8_t*>(ctx->alloc[0]((static_cast<size_t>(ringRows) + 1) * stride, 0, ctx->user[0]));
  if (!ring) {
    ips::CtxFree(ctx, starts);
    return ips::Fail(ctx, kUnit, __LINE__, kIpsNoMemory);
  }
  auto release = [&] {
    ips::CtxFree(ctx, ring);
    ips::CtxFree(ctx, starts);
  };
  if (ctx->progress && ctx->progress(ctx->progressArgument) != 0) {
    release();
    return kIpsCancelled;
  }
  uint8_t* row = ring + static_cast<size_t>(ringRows) * stride;
  const int32_t h0 = -Round16(int64_t{h / 2} * b);
  const uint32_t white = depth == 1 ? 0u : ~0u;
  RowJob job{inner, stride, h, depth, w, words, angle < 0, ring, ringRows, starts, segments, white};
  const size_t rowBytes = 4 * static_cast<size_t>(words);
  for (int32_t i = 0; i < h; ++i) {
    if (i % 256 == 0 && ctx->progress && ctx->progress(ctx->progressArgument) != 0) {
      release();
      return kIpsCancelled;
    }
    job.current = i;
    const int32_t shift = h0 + static_cast<int32_t>((int64_t{i} * b) >> 16);
    if (mode == 0 || i == 0) IpsDeskewRow(row, job, i + bShift, shift);
    else if (depth == 1) IpsDeskewRowKeep1(row, job, i + bShift, shift);
    else IpsDeskewRowKeep(row, job, i + bShift, shift);
    std::memcpy(job.RingRow(i), job.ImageRow(i), rowBytes);
    std::memcpy(job.ImageRow(i), row, rowBytes);
  }
  IpsClearRowTails(ctx, inner, w, h, stride, depth);
  release();
  return kIpsOk;
}

}  // namespace tvk
