// The white-space areas of picture segmentation: each page row subsampled
// to the label-map level, its white runs (and the vertical rules) written
// into the map row, shortened at their right end by the scale's width so
// that only runs at least that wide survive, bridged down across text
// lines, and grown back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pageprep/mask_steps.h"
#include "pageprep/picture_segment.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"

namespace tvk {
namespace {

constexpr int32_t kScales = 4;

bool PageBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Page row r subsampled by fx (a pixel is black when any of its fx page
// pixels is), inverted: white[x] = 1 for white.
void WhiteRow(const PrepPageImage& p, int32_t r, int32_t fx, std::vector<uint8_t>& white) {
  const uint8_t* row = p.bits + static_cast<size_t>(r) * p.bytesPerRow;
  const int32_t w1 = static_cast<int32_t>(white.size());
  for (int32_t x = 0; x < w1; ++x) {
    bool ink = false;
    const int32_t x0 = x * fx, x1 = std::min(x0 + fx, p.width);
    if (fx >= 8 && (x0 & 7) == 0 && x1 == x0 + fx) {
      for (int32_t b = x0 >> 3; b < x1 >> 3 && !ink; ++b) ink = row[b] != 0;
    } else {
      for (int32_t i = x0; i < x1 && !ink; ++i) ink = PageBit(row, i);
    }
    white[x] = ink ? 0 : 1;
  }
}

// The white runs of the row set into row y of out, moved right by pad and
// shortened at their right end by cut; a run at either end of the row
// reaches into the padding.
void WhiteRunsSet(const std::vector<uint8_t>& white, int32_t pad, int32_t cut, int32_t y, RastImage* out) {
  const int32_t w1 = static_cast<int32_t>(white.size()), wp = w1 + 2 * pad;
  for (int32_t x = 0; x < w1;) {
    if (!white[x]) {
      ++x;
      continue;
    }
    const int32_t start = x;
    while (x < w1 && white[x]) ++x;
    const int32_t e = x - 1;
    const int32_t s0 = start == 0 ? 0 : start + pad, e0 = e == w1 - 1 ? wp - 1 : e + pad - cut;
    if (s0 <= e0) RastSetRowSpan(out, s0 + out->marginLeft, e0 + out->marginLeft, y + out->marginTop);
  }
}

// Columns pad.. of u into out (whole bytes, every row).
void ColumnsFrom(const RastImage* u, int32_t pad, RastImage* out) {
  const int32_t bytes = std::min((out->width + 31) / 32 * 4, (u->width - pad + 7) / 8);
  RastClear(out);
  for (int32_t y = 0; y < out->height && y < u->height; ++y)
    std::memcpy(RastImageStart(out, y), RastImageStart(u, y) + pad / 8, static_cast<size_t>(bytes));
  RastFillMargins(out, 0);
}

}  // namespace

int WhiteSpaceAreas(const PictureSegmentPage& page, const RastImage* vRules, RastImage* t, RastImage* v,
                    int32_t xs, int32_t ys, const int32_t heights[4], const int32_t widths[4]) {
  if (xs > 5) return -1;
  const PrepPageImage& p = *page.image;
  const int32_t fx = 1 << xs, fy = 1 << ys;
  const int32_t w1 = (p.width + fx - 1) / fx, pad = 8 * ((widths[0] + 7) / 8), wp = w1 + 2 * pad;
  const RastMargins frame{t->marginTop, t->marginBottom, t->marginLeft, t->marginRight};
  OwnedBitmap s[kScales];
  for (OwnedBitmap& b : s)
    if (!(b.p = RastCreate(wp, t->height, frame))) return kRastNoMemory;
  std::vector<uint8_t> white(static_cast<size_t>(w1)), rule(static_cast<size_t>(w1));
  const bool rules = vRules && !RastIsBlank(vRules);
  for (int32_t r = 0; r < p.rows && r / fy < t->height; ++r) {
    WhiteRow(p, r, fx, white);
    // The map row's vertical rules, read once for its fy page rows.
    if (rules && r % fy == 0)
      for (int32_t x = 0; x < w1; ++x)
        rule[x] = x < vRules->width && r / fy < vRules->height ? RastGetImagePixel(vRules, x, r / fy) : 0;
    if (rules)
      for (int32_t x = 0; x < w1; ++x) white[x] |= rule[x];
    WhiteRunsSet(white, pad, widths[3] - 1, r / fy, s[3]);
  }
  for (int i = 2; i >= 0; --i)
    if (int r = RastRunsShrinkRight(s[i + 1], s[i], widths[i] - widths[i + 1] + 1); r != 0) return r;
  for (int i = 0; i < kScales; ++i) {
    OwnedBitmap copy(RastClone(s[i], true));
    if (!copy) return kRastNoMemory;
    if (int r = RastRunFilterRangeV(copy, s[i], std::max(heights[i], 1), 1); r != 0) return r;
  }
  OwnedBitmap u(MaskLike(s[0]));
  if (!u) return kRastNoMemory;
  for (int i = 1; i < kScales; ++i)
    if (int r = RastRunsGrowRight(s[i], u, std::max(widths[i] - 1, 1)); r != 0) return r;
  ColumnsFrom(u, pad, t);
  RastClear(u);
  if (int r = RastRunsGrowRight(s[0], u, std::max(widths[0] - 1, 1)); r != 0) return r;
  ColumnsFrom(u, pad, v);
  RastOp(t, v, kRastOpAndNot);
  return 0;
}

}  // namespace tvk
