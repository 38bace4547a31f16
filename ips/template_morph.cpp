// Erosion and dilation of a margined 1-bit image by a byte template: the
// per-cell path (one clipped raster operation per hit or miss cell over the
// interior) and the compiled path (a template's code run per 32-pixel word
// column, or its wide code per four word columns, over strips of 64 rows). The raster layer's morphology
// calls these on its fast path; the code itself comes from the structuring-element compiler.
#include <algorithm>
#include <cstdlib>

#include "ips/ips_words.h"
#include "tvk/ipsmorph.h"

namespace tvk {
namespace {

constexpr int32_t kStripRows = 64;
constexpr int32_t kCopy = 25, kAnd = 17, kOr = 29, kClear = 1, kSet = 31, kNotSrc = 7, kAndNotSrc = 5;

// The interior geometry shared by the blits of one call.
struct Interior {
  IpsContext* ctx;
  uint8_t* dst;
  const uint8_t* src;
  int32_t dstStride, srcStride, width, height;
};

// Blit of a width x height rectangle from interior (sx, sy) to interior (x, y).
void Blit(const Interior& in, int32_t code, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
          int32_t sy) {
  if (width <= 0 || height <= 0) return;
  IpsRasterOp(in.ctx, in.dst, 0, 0, kIpsFrame, kIpsFrame, x, y, width, height, 1, in.dstStride, code, in.src,
              0, 0, sx, sy, kIpsFrame, kIpsFrame, 1, in.srcStride);
}

// Fill (clear or set) of an interior rectangle, clipped to the interior.
void Fill(const Interior& in, int32_t code, int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t x1 = std::min(x + width, in.width), y1 = std::min(y + height, in.height);
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (x1 <= x || y1 <= y) return;
  IpsRasterOp(in.ctx, in.dst, 0, 0, kIpsFrame, kIpsFrame, x, y, x1 - x, y1 - y, 1, in.dstStride, code,
              nullptr, 0, 0, 0, 0, 0, 0, 1, 0);
}

// The |dx| columns and |dy| rows of the destination that have no source
// partner; `leftTop` says whether they lie at the left (top) edge.
void FillStrips(const Interior& in, int32_t code, int32_t dx, int32_t dy, bool left, bool top) {
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  if (ax > 0) Fill(in, code, left ? 0 : in.width - ax, 0, ax, in.height);
  if (ay > 0) Fill(in, code, 0, top ? 0 : in.height - ay, in.width, ay);
}

void ErodePerCell(const Interior& in, int32_t columns, int32_t rows, int32_t ax, int32_t ay,
                  const uint8_t* cells) {
  bool first = true;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      const uint8_t cell = cells[r * columns + c];
      if (cell != 1 && cell != 2) continue;
      const int32_t dx = c - ax, dy = r - ay;
      const int32_t width = in.width - std::abs(dx), height = in.height - std::abs(dy);
      const int32_t x = std::max(-dx, 0), y = std::max(-dy, 0);
      const int32_t sx = std::max(dx, 0), sy = std::max(dy, 0);
      if (cell == 1) {
        Blit(in, first ? kCopy : kAnd, x, y, width, height, sx, sy);
        FillStrips(in, kClear, dx, dy, dx < 0, dy < 0);
      } else if (first) {
        Blit(in, kNotSrc, x, y, width, height, sx, sy);
        FillStrips(in, kSet, dx, dy, dx < 0, dy < 0);
      } else {
        Blit(in, kAndNotSrc, x, y, width, height, sx, sy);
      }
      first = false;
    }
  }
  if (first) Fill(in, kSet, 0, 0, in.width, in.height);
}

void DilatePerCell(const Interior& in, int32_t columns, int32_t rows, int32_t ax, int32_t ay,
                   const uint8_t* cells) {
  bool first = true;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      if (cells[r * columns + c] != 1) continue;
      const int32_t dx = c - ax, dy = r - ay;
      const int32_t width = in.width - std::abs(dx), height = in.height - std::abs(dy);
      const int32_t x = std::max(dx, 0), y = std::max(dy, 0);
      const int32_t sx = std::max(-dx, 0), sy = std::max(-dy, 0);
      Blit(in, first ? kCopy : kOr, x, y, width, height, sx, sy);
      if (first) FillStrips(in, kClear, dx, dy, dx > 0, dy > 0);
      first = false;
    }
  }
  if (first) Fill(in, kClear, 0, 0, in.width, in.height);
}

// One call of the code per word column of each 64-row strip (of the wide
// code per four word columns, the last call moved left to end at the last
// word), then the bits after the interior's last column are cleared.
IpsStatus RunCompiled(const Interior& in, IpsStrelRoutine code, IpsStrelRoutine wide, int32_t columnStep,
                      int32_t columns, int32_t rows) {
  if (!in.ctx) return ips::Fail(in.ctx, "template_morph", __LINE__, kIpsNoMemory);
  const int32_t wordColumns = (in.width + 31) / 32;
  constexpr int32_t kWideWords = kIpsWideStep / 4;
  if (wordColumns < kWideWords) wide = nullptr;
  uint32_t* scratch = nullptr;
  if (!wide) {
    scratch =
        static_cast<uint32_t*>(ips::CtxCalloc(in.ctx, static_cast<size_t>(rows + kStripRows) * columns, 4));
    if (!scratch) return ips::Fail(in.ctx, "template_morph", __LINE__, kIpsNoMemory);
  }
  const uint8_t* srcTop = in.src + static_cast<ptrdiff_t>(kIpsFrame) * in.srcStride + 4;
  uint8_t* dstTop = in.dst + static_cast<ptrdiff_t>(kIpsFrame) * in.dstStride + 4;
  for (int32_t y0 = 0; y0 < in.height; y0 += kStripRows) {
    const int32_t n = std::min(kStripRows, in.height - y0);
    const uint8_t* s = srcTop + static_cast<ptrdiff_t>(y0) * in.srcStride;
    uint8_t* d = dstTop + static_cast<ptrdiff_t>(y0) * in.dstStride;
    const ptrdiff_t end = static_cast<ptrdiff_t>(n) * in.dstStride;
    if (wide) {
      for (int32_t k = 0; k < wordColumns; k += kWideWords) {
        const ptrdiff_t offset = 4 * static_cast<ptrdiff_t>(std::min(k, wordColumns - kWideWords));
        wide(s + offset, d + offset, in.srcStride, in.dstStride, d + offset + end, nullptr);
      }
    } else {
      for (int32_t k = 0; k < wordColumns; ++k) {
        const ptrdiff_t offset = static_cast<ptrdiff_t>(k) * columnStep;
        code(s + offset, d + offset, in.srcStride, in.dstStride, d + offset + end, scratch);
      }
    }
    IpsClearRowTails(in.ctx, d, in.width, n, in.dstStride, 1);
  }
  ips::CtxFree(in.ctx, scratch);
  return kIpsOk;
}

// The shared dispatch of both operations: 1 x 1 templates, argument checks,
// word size, then the compiled or the per-cell path.
IpsStatus Morph(bool erode, IpsContext* ctx, void* dstBits, const void* srcBits, IpsStrelRoutine code,
                const void* code64, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                int32_t columnStep, int32_t step64, int32_t columns, int32_t rows, int32_t anchorX,
                int32_t anchorY, const uint8_t* cells) {
  if (!dstBits || !srcBits || !cells || (code64 && step64 != kIpsWideStep) || w < 2 * kIpsFrame ||
      h < 2 * kIpsFrame)
    return ips::Fail(ctx, "template_morph", __LINE__, kIpsBadArgument);
  const Interior in{ctx,
                    static_cast<uint8_t*>(dstBits),
                    static_cast<const uint8_t*>(srcBits),
                    dstStride,
                    srcStride,
                    w - 2 * kIpsFrame,
                    h - 2 * kIpsFrame};
  if (columns == 1 && rows == 1) {
    if (cells[0] == 1) Blit(in, kCopy, 0, 0, in.width, in.height, 0, 0);
    if (cells[0] == 2 && erode) Blit(in, kNotSrc, 0, 0, in.width, in.height, 0, 0);
    return kIpsOk;
  }
  if (columns < 1 || rows < 1 || srcStride < 1 || dstStride < 1 || (code && columnStep < 1))
    return ips::Fail(ctx, "template_morph", __LINE__, kIpsBadArgument);
  const int size = IpsChooseWordSize(
      ctx, reinterpret_cast<intptr_t>(in.src + static_cast<ptrdiff_t>(kIpsFrame) * srcStride + 4), srcStride,
      reinterpret_cast<intptr_t>(in.dst + static_cast<ptrdiff_t>(kIpsFrame) * dstStride + 4), dstStride,
      nullptr);
  if (size != 4 && size != 8) return ips::Fail(ctx, "template_morph", __LINE__, kIpsNoWordSize);
  const auto wide = reinterpret_cast<IpsStrelRoutine>(const_cast<void*>(code64));
  if (wide && (in.width + 31) / 32 >= kIpsWideStep / 4)
    return RunCompiled(in, nullptr, wide, 0, columns, rows);
  if (code) return RunCompiled(in, code, nullptr, erode ? 4 : columnStep, columns, rows);
  if (erode) ErodePerCell(in, columns, rows, anchorX, anchorY, cells);
  else DilatePerCell(in, columns, rows, anchorX, anchorY, cells);
  return kIpsOk;
}

}  // namespace

IpsStatus IpsErode(IpsContext* ctx, void* dstBits, const void* srcBits, IpsStrelRoutine code,
                   const void* code64, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                   int32_t columnStep, int32_t step64, int32_t columns, int32_t rows, int32_t anchorX,
                   int32_t anchorY, const uint8_t* cells) {
  return Morph(true, ctx, dstBits, srcBits, code, code64, w, h, srcStride, dstStride, columnStep, step64,
               columns, rows, anchorX, anchorY, cells);
}

IpsStatus IpsDilate(IpsContext* ctx, void* dstBits, const void* srcBits, IpsStrelRoutine code,
                    const void* code64, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                    int32_t columnStep, int32_t step64, int32_t columns, int32_t rows, int32_t anchorX,
                    int32_t anchorY, const uint8_t* cells) {
  return Morph(false, ctx, dstBits, srcBits, code, code64, w, h, srcStride, dstStride, columnStep, step64,
               columns, rows, anchorX, anchorY, cells);
}

}  // namespace tvk
