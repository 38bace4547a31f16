// Run-length filter of margined 1-bit images: the runs of one colour along
// every interior row (IpsRunFilterH) or column (IpsRunFilterV, through
// 32-column bands turned a quarter turn into a 96-row strip) are measured
// and those not kept are painted in the other colour. The raster layer's
// gap filters use it to close short white gaps.
#include <algorithm>

#include "ips/ips_words.h"
#include "tvk/ipsmorph.h"

namespace tvk {
namespace {

constexpr int32_t kFar = 65536;  // a run end taken to continue beyond the row
constexpr int32_t kStripRows = 96;

// Reads the black runs of the first `width` pixels of a row whose first
// pixel is the most significant bit of the word at row (inclusive pairs,
// from runs[2] on). Returns the number of runs, or -1 when more than
// `capacity` would be needed.
int32_t RowRuns(const uint8_t* row, int32_t width, int32_t* runs, int32_t capacity) {
  int32_t count = 0, x = 0;
  bool inRun = false;
  const int32_t words = (width + 31) / 32;
  for (int32_t k = 0; k < words; ++k) {
    uint32_t word = ips::Load32(row + 4 * k);
    const int32_t base = 32 * k;
    if (k == words - 1) word &= ips::HighBits(width - base);
    int32_t bit = 0;
    while (bit < 32) {
      // Invert so that the colour wanted next (white inside a run) shows as set bits.
      const uint32_t look = (inRun ? ~word : word) << bit;
      if (look == 0) break;
      bit += __builtin_clz(look);
      x = base + bit;
      if (!inRun) {
        if (count == capacity) return -1;
        runs[2 * (count + 1)] = x;
      } else {
        runs[2 * count + 3] = x - 1;
        ++count;
      }
      inRun = !inRun;
    }
  }
  if (inRun) runs[2 * count + 3] = width - 1, ++count;
  return count;
}

// Sets (black) or clears pixels x0..x1 of a row, whole words in between.
void PaintSpan(uint8_t* row, int32_t x0, int32_t x1, bool black) {
  int32_t k0 = x0 / 32;
  const int32_t k1 = x1 / 32;
  for (int32_t k = k0; k <= k1; ++k) {
    const int32_t lo = k == k0 ? x0 % 32 : 0, hi = k == k1 ? x1 % 32 : 31;
    const uint32_t mask = ips::HighBits(hi + 1) & ~ips::HighBits(lo);
    const uint32_t w = ips::Load32(row + 4 * k);
    ips::Store32(row + 4 * k, black ? w | mask : w & ~mask);
  }
}

struct FilterRule {
  int32_t colour, outside, min, max, mode;
  bool inPlace;
  bool Kept(int64_t length) const {
    const bool inside = length >= min && length <= max;
    return mode == 0 ? inside : !inside;
  }
};

// Filters one row given its black runs (pairs from runs[2] on).
void FilterRow(const FilterRule& rule, const int32_t* runs, int32_t count, int32_t width, uint8_t* dstRow) {
  const bool far = rule.outside == rule.colour;
  auto paint = [&](int32_t s, int32_t e, int64_t length) {
    const bool kept = rule.Kept(length);
    if (kept == rule.inPlace) return;
    s = std::max(s, 0);
    e = std::min(e, width - 1);
    if (s > e) return;
    // In place a dropped run takes the other colour; otherwise a kept run is written.
    PaintSpan(dstRow, s, e, rule.inPlace ? rule.colour == 0 : rule.colour == 1);
  };
  if (rule.colour == 1) {
    for (int32_t i = 1; i <= count; ++i) {
      const int32_t s = runs[2 * i], e = runs[2 * i + 1];
      const int64_t ls = far && s == 0 ? -kFar : s, le = far && e == width - 1 ? kFar : e;
      paint(s, e, le - ls + 1);
    }
    return;
  }
  int32_t previousEnd = far ? -kFar : -1;
  for (int32_t i = 1; i <= count + 1; ++i) {
    const int32_t nextStart = i <= count ? runs[2 * i] : (far ? kFar : width);
    paint(previousEnd + 1, nextStart - 1, static_cast<int64_t>(nextStart) - previousEnd - 1);
    if (i <= count) previousEnd = runs[2 * i + 1];
  }
}

bool BadRule(int32_t colour, int32_t outside, int32_t mode) {
  return (colour != 0 && colour != 1) || (outside != 0 && outside != 1) || (mode != 0 && mode != 1);
}

}  // namespace

IpsStatus IpsRunFilterSizes(IpsContext*, int32_t w, int32_t h, int32_t direction, int32_t* runBytes,
                            int32_t* stripBytes, int32_t* stripStride) {
  if (direction < 0 || direction > 2 || w <= 2 * kIpsFrame || h <= 2 * kIpsFrame || !runBytes ||
      !stripBytes || !stripStride)
    return kIpsBadArgument;
  const int32_t vertical = (h - 2 * kIpsFrame) / 2 * 8 + 24, horizontal = (w - 2 * kIpsFrame) / 2 * 8 + 24;
  *runBytes = direction == 0 ? vertical : direction == 1 ? horizontal : std::max(vertical, horizontal);
  *stripStride = direction == 1 ? 0 : (h + 31) / 32 * 4;
  *stripBytes = direction == 1 ? 0 : (h + 31) / 32 * 384;
  return kIpsOk;
}

IpsStatus IpsRunFilterH(IpsContext* ctx, int32_t* runs, int32_t runBytes, const void* srcBits, int32_t w,
                        int32_t h, int32_t srcStride, int32_t dstStride, int32_t runColour,
                        int32_t outsideColour, int32_t min, int32_t max, int32_t mode, void* dstBits) {
  if (!srcBits || !dstBits || w <= 2 * kIpsFrame || h <= 2 * kIpsFrame || srcStride < 1 || dstStride < 1 ||
      (runs && runBytes < 16) || BadRule(runColour, outsideColour, mode))
    return ips::Fail(ctx, "runfilter", __LINE__, kIpsBadArgument);
  const int32_t width = w - 2 * kIpsFrame, height = h - 2 * kIpsFrame;
  int32_t* owned = nullptr;
  if (!runs) {
    if (!ctx) return ips::Fail(ctx, "runfilter", __LINE__, kIpsNoMemory);
    runBytes = (width / 2 + 3) * 8;
    runs = owned = static_cast<int32_t*>(ctx->alloc[0](static_cast<size_t>(runBytes), 0, ctx->user[0]));
    if (!runs) return ips::Fail(ctx, "runfilter", __LINE__, kIpsNoMemory);
  }
  const FilterRule rule{runColour, outsideColour, min, max, mode, dstBits == srcBits};
  const int32_t capacity = runBytes / 8 - 1;
  const auto* src = static_cast<const uint8_t*>(srcBits) + static_cast<ptrdiff_t>(kIpsFrame) * srcStride + 4;
  auto* dst = static_cast<uint8_t*>(dstBits) + static_cast<ptrdiff_t>(kIpsFrame) * dstStride + 4;
  IpsStatus status = kIpsOk;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t count = RowRuns(src + static_cast<ptrdiff_t>(y) * srcStride, width, runs, capacity);
    if (count < 0) {
      status = ips::Fail(ctx, "runfilter", __LINE__, kIpsRunArrayFull);
      break;
    }
    FilterRow(rule, runs, count, width, dst + static_cast<ptrdiff_t>(y) * dstStride);
  }
  if (owned) ips::CtxFree(ctx, owned);
  return status;
}

IpsStatus IpsRunFilterV(IpsContext* ctx, int32_t* runs, int32_t runBytes, uint8_t* strip, int32_t stripStride,
                        const void* srcBits, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                        int32_t runColour, int32_t outsideColour, int32_t min, int32_t max, int32_t mode,
                        void* dstBits) {
  if (!srcBits || !dstBits || w <= 2 * kIpsFrame || h <= 2 * kIpsFrame || srcStride < 1 || dstStride < 1 ||
      (runs && runBytes < 16) || (strip && stripStride < (h + 31) / 32 * 4) ||
      BadRule(runColour, outsideColour, mode))
    return ips::Fail(ctx, "runfilter", __LINE__, kIpsBadArgument);
  if (!ctx) return ips::Fail(ctx, "runfilter", __LINE__, kIpsNoMemory);
  const int32_t width = w - 2 * kIpsFrame;
  int32_t* ownedRuns = nullptr;
  uint8_t* ownedStrip = nullptr;
  if (!runs) {
    runBytes = ((h - 2 * kIpsFrame) / 2 + 3) * 8;
    runs = ownedRuns = static_cast<int32_t*>(ctx->alloc[0](static_cast<size_t>(runBytes), 0, ctx->user[0]));
  }
  if (!strip) {
    stripStride = (h + 31) / 32 * 4;
    strip = ownedStrip =
        static_cast<uint8_t*>(ips::CtxCalloc(ctx, static_cast<size_t>(stripStride), kStripRows));
  }
  IpsStatus status = !runs || !strip ? ips::Fail(ctx, "runfilter", __LINE__, kIpsNoMemory) : kIpsOk;
  const auto* src = static_cast<const uint8_t*>(srcBits);
  auto* dst = static_cast<uint8_t*>(dstBits);
  for (int32_t x0 = 0; status == kIpsOk && x0 < width; x0 += 32) {
    const int32_t bandRows = width - x0 >= 32 ? kStripRows : width - x0 + 2 * kIpsFrame;
    status = IpsRotate90Cw(ctx, strip, src + x0 / 8, kStripRows, h, srcStride, stripStride, 1);
    if (status == kIpsOk)
      status = IpsRunFilterH(ctx, runs, runBytes, strip, h, bandRows, stripStride, stripStride, runColour,
                             outsideColour, min, max, mode, strip);
    if (status == kIpsOk)
      status = IpsRotate90Ccw(ctx, dst + x0 / 8, strip, h, kStripRows, stripStride, dstStride, 1);
  }
  if (status == kIpsOk)
    IpsRasterOp(ctx, dst, w, h, 0, 0, w - kIpsFrame, 0, kIpsFrame, h, 1, dstStride, 0, nullptr, 0, 0, 0, 0, 0,
                0, 1, 0);
  ips::CtxFree(ctx, ownedRuns);
  ips::CtxFree(ctx, ownedStrip);
  return status;
}

}  // namespace tvk
