// Area-coverage glyph scaling. Source pixel i of an axis of length L
// covers [i * M, (i + 1) * M) and target pixel j covers [j * L, (j + 1) * L)
// on a common integer scale (M the target length), so the area of a target
// pixel is sw * sh units and ink coverage is a sum of overlap products.
#include "lang/glyph_area_scale.h"

#include <algorithm>

namespace tvk {

namespace {

// Records for each target pixel of one axis which source pixels it covers.
// Target pixel j begins at j L = q M + r; q and r advance by the quotient
// and remainder of L / M, so that no pixel costs a division.
void GlyphScaleAxis(int32_t sourceLength, int32_t targetLength, GlyphAxisSpan* steps) {
  const int32_t L = sourceLength, M = targetLength;
  const int32_t quotient = L / M, remainder = L % M;
  int32_t q = 0, r = 0;  // the pixel's begin
  for (int32_t j = 0; j < targetLength; ++j) {
    int32_t nextQ = q + quotient, nextR = r + remainder;  // its end
    if (nextR >= M) {
      nextR -= M;
      ++nextQ;
    }
    GlyphAxisSpan& s = steps[j];
    s.first = q;
    s.last = nextR > 0 ? nextQ : nextQ - 1;
    if (s.first == s.last) {
      s.firstOverlap = L;
      s.lastOverlap = 0;
    } else {
      s.firstOverlap = M - r;
      s.lastOverlap = nextR > 0 ? nextR : M;
    }
    s.innerFirst = s.first + 1;
    s.innerCount = std::max(s.last - s.first - 1, 0);
    s.spare = 0;
    q = nextQ;
    r = nextR;
  }
}

// Pixels of the image with ink (a 32-bit count, which the compiler
// vectorises; images hold fewer than 2^32 pixels).
int64_t InkOf(const uint8_t* pixels, int64_t n) {
  uint32_t ink = 0;
  for (int64_t i = 0; i < n; ++i) ink += pixels[i] != 0;
  return ink;
}

// Sets each target pixel whose inked overlap area reaches threshold. Per
// target row the source work array collects, per source column, the
// row-weighted ink of the source rows under it: the first and last rows in
// one sweep (a single row is its own last with overlap 0), then the wholly
// covered ones; each target pixel then adds its first and last columns by
// their overlaps and its wholly covered columns at full weight, which
// reads each column of the row once.
void GlyphScaleFill(const GlyphScaleCtx* ctx, const CharLabelImage* source, CharLabelImage* target,
                    int64_t threshold) {
  const int32_t sw = source->width, tw = target->width, th = target->height;
  int32_t* column = ctx->source;
  const uint8_t* pixels = source->pixels;
  for (int32_t ty = 0; ty < th; ++ty) {
    const GlyphAxisSpan& ys = ctx->spansY[ty];
    const uint8_t* first = pixels + static_cast<size_t>(ys.first) * sw;
    const uint8_t* last = pixels + static_cast<size_t>(ys.last) * sw;
    const int32_t firstWeight = ys.firstOverlap, lastWeight = ys.lastOverlap;
    for (int32_t sx = 0; sx < sw; ++sx)
      column[sx] = (first[sx] != 0) * firstWeight + (last[sx] != 0) * lastWeight;
    for (int32_t sy = ys.innerFirst; sy < ys.innerFirst + ys.innerCount; ++sy) {
      const uint8_t* row = pixels + static_cast<size_t>(sy) * sw;
      for (int32_t sx = 0; sx < sw; ++sx) column[sx] += (row[sx] != 0) * th;
    }
    uint8_t* out = target->pixels + static_cast<size_t>(ty) * tw;
    for (int32_t tx = 0; tx < tw; ++tx) {
      const GlyphAxisSpan& xs = ctx->spansX[tx];
      int64_t full = 0;
      for (int32_t sx = xs.innerFirst; sx < xs.innerFirst + xs.innerCount; ++sx) full += column[sx];
      const int64_t sum =
          int64_t{xs.firstOverlap} * column[xs.first] + full * tw + int64_t{xs.lastOverlap} * column[xs.last];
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
  const int64_t ink = n ? InkOf(source->pixels, n) : 0;
  if (ink == 0) return 0;
  const int64_t d = std::min<int64_t>((n / 2 + 100 * ink) / n, kGlyphInkSteps - 1);
  const int64_t f = sh < kGlyphScaleTallRows ? ctx->thresholdA[d] : ctx->thresholdB[d];
  const int64_t threshold = (n * f + 500) / 1000;
  GlyphScaleAxis(sw, tw, ctx->spansX);
  GlyphScaleAxis(sh, th, ctx->spansY);
  GlyphScaleFill(ctx, source, target, threshold);
  return 1;
}

}  // namespace tvk
