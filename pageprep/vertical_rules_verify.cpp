// The check of the vertical rule mask against the page: a vertical rule
// stands in a white corridor (white on both sides within a fifteenth of an
// inch) or meets a horizontal rule, or its ink under the mask is one thin
// tall component. Columns of text stacked between touching boxes pass the
// rule openings but neither test. The page's components under what is
// kept that are vertical rules give the rule rectangles of the page.
#include <algorithm>

#include "core/rect_list.h"
#include "core/run_list.h"
#include "pageprep/owned_bitmap.h"
#include "pageprep/resolution.h"
#include "pageprep/rule_masks.h"
#include "pageprep/seed_fill.h"
#include "raster/ccr.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kConvert = 1;
constexpr int kHalveAnd = 3;
constexpr int32_t kConnect8 = 1;
constexpr int32_t kMaxLine = 39;

using Bmp = OwnedBitmap;

int32_t Line(int32_t n) { return std::clamp(n, 1, kMaxLine); }

// The white vertical corridors of the page copy (horizontal rules count as
// white), at level 1 in out.
int WhiteCorridors(RastImage* copyL0, RastImage* hRules, RastImage* out) {
  const int32_t rx = ResolutionState().xDpi, ry = ResolutionState().yDpi;
  const int32_t a = std::max(1, rx / 15), b = std::max(1, rx / 37), c = Line(ry / 7);
  Bmp w(RastClone(copyL0, false)), t(RastClone(copyL0, false)),
      h(RastCreate(copyL0->width / 2, copyL0->height, kFrame));
  if (!w || !t || !h) return kRastNoMemory;
  int e = RastExpand2(hRules, t, kConvert);
  if (e != 0) return e;
  RastOp(copyL0, w, kRastOpNot);
  RastOp(t, w, kRastOpOr);
  e = MorphErodeLine(w, t, c);
  if (e == 0) e = MorphOpenN(t, w, b);
  if (e == 0) e = MorphCloseN(w, t, a);
  if (e == 0) e = MorphDilateLine(t, w, c);
  if (e == 0) e = RastHalveWidthByTable(w, h, kHalveAnd);
  return e == 0 ? RastReduceRowPairs(h, out, kRastOpOr) : e;
}

// The level-1 box of a page component (buffer coordinates of page) in out,
// clipped to it; false when nothing of it is left.
bool CellBox(const CcrComponent* k, const RastImage* page, int32_t s1x, int32_t s1y, const RastImage* out,
             RectI16* box) {
  const int32_t x0 = std::max(0, (k->x - page->marginLeft) >> s1x),
                x1 = std::min((k->x - page->marginLeft + k->width - 1) >> s1x, out->width - 1);
  const int32_t y0 = std::max(0, (k->y - page->marginTop) >> s1y),
                y1 = std::min((k->y - page->marginTop + k->height - 1) >> s1y, out->height - 1);
  *box = {static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
          static_cast<int16_t>(y1)};
  return x0 <= x1 && y0 <= y1;
}

bool BoxAllBlack(const RastImage* mask, const RectI16& b) {
  for (int32_t y = b.top; y <= b.bottom; ++y)
    for (int32_t x = b.left; x <= b.right; ++x)
      if (!RastGetImagePixel(mask, x, y)) return false;
  return true;
}

// The boxes, at level 1, of the page's components under the mask that are
// more than a third of the y resolution times their width high.
int TallThinDraw(RastImage* page, RastImage* vRules, int32_t s1x, int32_t s1y, int32_t ydpi, RastImage* out) {
  CcrSet* set = CcrExtractBitmapRuns(page, vRules, s1x, s1y, 0, 0, kConnect8, 0, nullptr, 0, 1, 1, 0);
  if (!set) return kRastNoMemory;
  for (const CcrComponent* k = set->first; k; k = k->next) {
    RectI16 b{};
    if (int64_t{k->height} <= int64_t{ydpi / 3} * k->width || !CellBox(k, page, s1x, s1y, out, &b)) continue;
    for (int32_t y = b.top; y <= b.bottom; ++y)
      RastSetRowSpan(out, b.left + out->marginLeft, b.right + out->marginLeft, y + out->marginTop);
  }
  const int status = set->status;
  CcrFree(set);
  return status == kRastOk ? 0 : kRastNoMemory;
}

// The rule rectangles: the runs, as page rectangles, of the page's
// components under the mask (widened by 3 across, horizontal rules left
// out) that are vertical rules: over ten times as high as wide (in inches)
// and over half an inch high, or wholly under the mask.
int RuleRectsCollect(RastImage* page, RastImage* vRules, RastImage* hRules, int32_t s1x, int32_t s1y,
                     int32_t xdpi, int32_t ydpi, std::vector<RectI16>* rects) {
  Bmp area(RastClone(vRules, false));
  if (!area) return kRastNoMemory;
  if (int e = MorphDilateN(vRules, area, 3, false); e != 0) return e;
  RastOp(hRules, area, kRastOpAndNot);
  RastOp(vRules, area, kRastOpOr);
  CcrSet* set = CcrExtractBitmapRuns(page, area, s1x, s1y, 0, 0, kConnect8, 1, nullptr, 0, 1, 1, 0);
  if (!set) return kRastNoMemory;
  int status = set->status == kRastOk ? 0 : kRastNoMemory;
  for (const CcrComponent* k = set->first; k && status == 0; k = k->next) {
    RectI16 cells{};
    const bool tall = int64_t{k->height} * xdpi > int64_t{10} * ydpi * k->width && 2 * k->height > xdpi;
    if (!k->runs || !(tall || (CellBox(k, page, s1x, s1y, vRules, &cells) && BoxAllBlack(vRules, cells))))
      continue;
    RectList pieces{};
    if (RunListToRects(&pieces, k->runs, 0, 0, -page->marginLeft, -page->marginTop) != 0)
      status = kRastNoMemory;
    rects->insert(rects->end(), pieces.rects, pieces.rects + pieces.count);
    RectListClear(&pieces);
  }
  CcrFree(set);
  return status;
}

}  // namespace

int VerticalRulesVerify(RastImage* page, RastImage* copyL0, RastImage* vRules, RastImage* hRules, int32_t s1x,
                        int32_t s1y, int32_t xdpi, int32_t ydpi, std::vector<RectI16>* rects) {
  if (RastIsBlank(vRules)) return 0;
  Bmp corridors(RastClone(vRules, false)), p2(RastClone(vRules, true)), e2(RastClone(vRules, false)),
      t(RastClone(vRules, false)), keep(RastClone(vRules, false)), drawn(RastClone(vRules, false));
  if (!corridors || !p2 || !e2 || !t || !keep || !drawn) return kRastNoMemory;
  int e = WhiteCorridors(copyL0, hRules, corridors);
  if (e != 0) return e;
  // Rule pixels in a corridor or on a horizontal rule, and the long ones
  // among them with the parts they reach.
  RastCopyWords(vRules, t);
  RastOp(hRules, t, kRastOpAnd);
  RastOp(corridors, p2, kRastOpAnd);
  RastOp(t, p2, kRastOpOr);
  e = MorphErodeLine(p2, t, Line(ResolutionState().yDpi / 5));
  if (e == 0) e = MorphCloseLine(t, e2, kMaxLine);
  if (e == 0) e = SeedFill(e2, p2, keep, kSeedFill8);
  if (e != 0) return e;
  RastOp(vRules, e2, kRastOpAnd);
  RastOp(e2, keep, kRastOpOr);
  // The rest of the mask only where the page's ink under it is tall and thin.
  if ((e = TallThinDraw(page, vRules, s1x, s1y, ydpi, drawn)) != 0) return e;
  if ((e = MorphCloseLine(drawn, t, kMaxLine)) != 0) return e;
  RastOp(t, vRules, kRastOpAnd);
  RastOp(keep, vRules, kRastOpOr);
  return RuleRectsCollect(page, vRules, hRules, s1x, s1y, xdpi, ydpi, rects);
}

}  // namespace tvk
