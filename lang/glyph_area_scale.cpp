// Area-coverage glyph scaling. Source pixel i of an axis of length L
// covers [i * M, (i + 1) * M) and target pixel j covers [j * L, (j + 1) * L)
// on a common integer scale (M the target length), so the area of a target
// pixel is sw * sh units and ink coverage is a sum of overlap products.
#include "lang/glyph_area_scale.h"

#include <algorithm>
#include <cstring>

namespace tvk {

namespace {

// Records for each target pixel of one axis which source pixels it covers.
void GlyphScaleAxis(int32_t sourceLength, int32_t targetLength, GlyphAxisSpan* steps) {
  const int64_t L = sourceLength, M = targetLength;
  for (int32_t j = 0; j < targetLength; ++j) {
    const int64_t begin = j * L, end = (j + 1) * L;
    GlyphAxisSpan& s = steps[j];
    s.first = static_cast<int32_t>(begin / M);
    s.last = static_cast<int32_t>((end - 1) / M);
    if (s.first == s.last) {
      s.firstOverlap = static_cast<int32_t>(end - begin);
      s.lastOverlap = 0;
    } else {
      s.firstOverlap = static_cast<int32_t>((s.first + 1) * M - begin);
      s.lastOverlap = static_cast<int32_t>(end - s.last * M);
    }
    s.innerFirst = s.first + 1;
    s.innerCount = std::max(s.last - s.first - 1, 0);
    s.spare = 0;
  }
}

// Weight of source pixel i in the target pixel of step s (0 outside it).
inline int64_t StepWeight(const GlyphAxisSpan& s, int32_t i, int32_t fullWeight) {
  if (i == s.first) return s.firstOverlap;
  if (i == s.last) return s.lastOverlap;
  return fullWeight;
}

// Sets each target pixel whose inked overlap area reaches threshold. The
// source work array collects, per source column, the row-weighted ink of
// the source rows under the current target row.
void GlyphScaleFill(const GlyphScaleCtx* ctx, const CharLabelImage* source, CharLabelImage* target,
                    int64_t threshold) {
  const int32_t sw = source->width, tw = target->width, th = target->height;
  int32_t* column = ctx->source;
  for (int32_t ty = 0; ty < th; ++ty) {
    const GlyphAxisSpan& ys = ctx->spansY[ty];
    std::fill(column, column + sw, 0);
    for (int32_t sy = ys.first; sy <= ys.last; ++sy) {
      const int32_t wy = static_cast<int32_t>(StepWeight(ys, sy, th));
      if (wy == 0) continue;
      // Without a branch per pixel, so that the loop vectorizes.
      const uint8_t* row = source->pixels + static_cast<size_t>(sy) * sw;
      for (int32_t sx = 0; sx < sw; ++sx) column[sx] += (row[sx] != 0) * wy;
    }
    uint8_t* out = target->pixels + static_cast<size_t>(ty) * tw;
    for (int32_t tx = 0; tx < tw; ++tx) {
      const GlyphAxisSpan& xs = ctx->spansX[tx];
      int64_t sum = 0;
      for (int32_t sx = xs.first; sx <= xs.last; ++sx) sum += StepWeight(xs, sx, tw) * column[sx];
      out[tx] = sum >= threshold ? 1 : 0;
    }
  }
}

}  // namespace

int GlyphAreaScale(GlyphScaleCtx* ctx, const CharLabelImage* source, CharLabelImage* target) {
  const int32_t sw = source->width, sh = source->height, tw = target->width, th = target->height;
  const int rc = GlyphScaleCtxReserve(ctx, std::max(sw, sh), std::max(tw, th));
  if (rc != 0) return rc;
  const int64_t n = static_cast<int64_t>(sw) * sh;
  const int64_t ink = n ? CharImgInkCount(source) : 0;
  if (ink == 0) return 0;
  const int64_t d = std::min<int64_t>((n / 2 + 100 * ink) / n, kGlyphInkSteps - 1);
  const int64_t f = sh < kGlyphScaleTallRows ? ctx->thresholdA[d] : ctx->thresholdB[d];
  const int64_t threshold = (n * f + 500) / 1000;
  std::memset(target->pixels, 0, static_cast<size_t>(tw) * th);
  GlyphScaleAxis(sw, tw, ctx->spansX);
  GlyphScaleAxis(sh, th, ctx->spansY);
  GlyphScaleFill(ctx, source, target, threshold);
  return 1;
}

}  // namespace tvk
