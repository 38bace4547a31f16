// The rule mask passes. Horizontal rules are found with the page copy's
// width cut to an eighth (neighbouring pixels ANDed, so a rule stays black
// and text breaks up), vertical rules with its height cut to a quarter;
// what survives long openings there is grown back run by run inside the
// level-1 copy. Lengths are given at 75 dpi (LengthOnX, LengthOnY).
#include "pageprep/rule_masks.h"

#include <algorithm>

#include "pageprep/owned_bitmap.h"
#include "pageprep/prep_state.h"
#include "pageprep/resolution.h"
#include "pageprep/seed_fill.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "raster/resample.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kConvert = 1;
constexpr int kHalveOr = 2, kHalveAnd = 3;
constexpr int kColumnRuns = 5, kRowRuns = 6;
constexpr int kSquare5 = 3;
constexpr int32_t kRuleLength = 5;   // the shortest horizontal rule at an eighth of the width
constexpr int32_t kRuleHeight = 16;  // the shortest vertical rule at a quarter of the height
constexpr int32_t kMaxLine = 39;     // the longest vertical line element

using Bmp = OwnedBitmap;

RastImage* Sized(int32_t w, int32_t h) { return RastCreate(std::max(w, 1), std::max(h, 1), kFrame); }
int32_t Line(int32_t n) { return std::clamp(n, 1, kMaxLine); }

// Rows of a level-0 bitmap brought to level 1 by ORed row pairs after its
// width was doubled back from an eighth.
int HorizontalRulesCoarse(RastImage* p, RastImage* s) {
  Bmp h1(Sized((p->width + 1) / 2, p->height)), h2(Sized((p->width + 3) / 4, p->height)),
      r(Sized((p->width + 7) / 8, p->height)), t1(Sized((p->width + 7) / 8, p->height)),
      t2(Sized((p->width + 7) / 8, p->height));
  if (!h1 || !h2 || !r || !t1 || !t2) return kRastNoMemory;
  int e = RastHalveWidthByTable(p, h1, kHalveAnd);
  if (e == 0) e = RastHalveWidthByTable(h1, h2, kHalveAnd);
  if (e == 0) e = RastHalveWidthByTable(h2, r, kHalveAnd);
  if (e != 0) return e;
  const int32_t n = LengthOnX(kRuleLength);
  if (PagePrepAltPasses()) {
    if ((e = MorphOpenN(r, t1, std::min(3 * n, 62))) != 0) return e;
    RastCopyWords(t1, r);
  } else {
    // Seeds of twice the length grown inside the rules closed over short
    // breaks, run by run.
    e = MorphOpenN(r, t1, n);
    if (e == 0) e = MorphCloseN(t1, t2, std::max(1, n / 2));
    if (e == 0) e = MorphOpenN(r, t1, std::min(2 * n, 62));
    if (e == 0) e = SeedFill(t1, t2, r, kRowRuns);
    if (e != 0) return e;
  }
  RastClear(h2);
  RastClear(h1);
  e = RastDoubleWidthByTable(r, h2);
  if (e == 0) e = RastDoubleWidthByTable(h2, h1);
  return e == 0 ? RastReduceRowPairs(h1, s, kRastOpOr) : e;
}

// The vertical counterpart: rows of P combined in pairs twice, a long
// vertical opening, rows doubled back and the width halved with OR.
int VerticalRulesCoarse(RastImage* p, RastImage* s) {
  Bmp v1(Sized(p->width, p->height / 2)), t(Sized(p->width, p->height / 4)),
      a(Sized(p->width, p->height / 4)), b(Sized(p->width, p->height / 4));
  if (!v1 || !t || !a || !b) return kRastNoMemory;
  const bool alt = PagePrepAltPasses();
  int e = RastReduceRowPairs(p, v1, alt ? kRastOpAnd : kRastOpOr);
  if (e == 0) e = RastReduceRowPairs(v1, t, kRastOpAnd);
  if (e != 0) return e;
  const int32_t n = Line(LengthOnY(kRuleHeight));
  if (alt) {
    if ((e = MorphOpenLine(t, a, n)) != 0) return e;
    RastCopyWords(a, t);
  } else {
    e = MorphOpenLine(t, a, std::max(1, n / 2));
    if (e == 0) e = MorphCloseLine(a, b, n);
    if (e == 0) e = MorphOpenLine(b, a, n);
    if (e != 0) return e;
    RastOp(a, t, kRastOpAnd);
  }
  RastClear(v1);
  e = RastDoubleRows(t, v1);
  return e == 0 ? RastHalveWidthByTable(v1, s, kHalveOr) : e;
}

// Joins: the page's ink along the horizontal rules (a little down and up)
// added to them, and the vertical rules that are too short alone kept where
// they touch a horizontal one.
int RulesJoin(RastImage* p, RastImage* w, RastImage* q, RastImage* h, RastImage* v) {
  Bmp a(RastClone(h, false)), b(RastClone(h, false)), w2(RastClone(w, false));
  if (!a || !b || !w2) return kRastNoMemory;
  int e = RastExpand2(h, w, kConvert);
  if (e != 0) return e;
  RastOp(p, w, kRastOpAnd);
  if ((e = MorphDilateLine(w, w2, 3)) != 0) return e;
  RastOp(p, w2, kRastOpAnd);
  if ((e = RastReduce2(w2, a, 1, kConvert)) != 0) return e;
  if ((e = MorphOpenN(a, b, std::min(3 * LengthOnX(kRuleLength), 62))) != 0) return e;
  RastOp(b, h, kRastOpOr);
  if ((e = SeedFill(h, q, a, kRowRuns)) != 0) return e;
  RastCopyWords(a, h);
  if (RastIsBlank(v)) return 0;
  // The vertical rule components touching a horizontal rule are set aside.
  RastCopyWords(v, b);
  RastOp(h, b, kRastOpAnd);
  Bmp aside(RastClone(v, false));
  if (!aside || (e = SeedFill(b, v, aside, kSeedFill8)) != 0) return aside ? e : kRastNoMemory;
  Bmp r1(Sized(v->width, v->height / 2)), r2(Sized(v->width, v->height / 4)),
      r3(Sized(v->width, v->height / 4));
  if (!r1 || !r2 || !r3) return kRastNoMemory;
  e = RastReduceRowPairs(v, r1, kRastOpAnd);
  if (e == 0) e = RastReduceRowPairs(r1, r2, kRastOpAnd);
  if (e == 0) e = MorphOpenLine(r2, r3, Line(2 * LengthOnY(kRuleHeight) / 3));
  if (e != 0) return e;
  RastClear(r1);
  RastClear(a);
  e = RastDoubleRows(r3, r1);
  if (e == 0) e = RastDoubleRows(r1, a);
  if (e != 0) return e;
  RastOp(v, a, kRastOpAnd);
  if ((e = SeedFill(a, v, b, kSeedFill8)) != 0) return e;
  RastCopyWords(b, v);
  RastOp(aside, v, kRastOpOr);
  return 0;
}

}  // namespace

int PagePassRuleMasks(RastImage* copyL0, RastImage* workL0, RastImage* hRules, RastImage* vRules, bool* hasH,
                      bool* hasV) {
  *hasH = *hasV = false;
  RastClear(hRules);
  RastClear(vRules);
  if (RasterElementsEnsure() != 0) return kRastNoMemory;
  Bmp q(RastClone(hRules, false)), s(RastClone(hRules, false));
  if (!q || !s) return kRastNoMemory;
  int e = RastReduce2(copyL0, q, 1, kConvert);
  if (e == 0) e = HorizontalRulesCoarse(copyL0, s);
  if (e != 0) return e;
  RastOp(s, q, kRastOpOr);
  if ((e = SeedFill(s, q, hRules, kRowRuns)) != 0) return e;
  RastClear(s);
  if ((e = VerticalRulesCoarse(copyL0, s)) != 0) return e;
  if ((e = SeedFill(s, q, vRules, kColumnRuns)) != 0) return e;
  if (!RastIsBlank(vRules)) {
    Bmp solid(SolidAreaMask(copyL0));
    if (solid) RastOp(solid, vRules, kRastOpAndNot);
  }
  if ((e = RulesJoin(copyL0, workL0, q, hRules, vRules)) != 0) return e;
  *hasH = !RastIsBlank(hRules);
  *hasV = !RastIsBlank(vRules);
  return 0;
}

int RuleMasksClearPictures(RastImage* vRules, RastImage* hRules, RastImage* pictures) {
  Bmp half(Sized(pictures->width / 2, pictures->height / 2)), grownHalf(nullptr);
  Bmp grown(RastClone(pictures, false)), taken(RastClone(pictures, true)), kept(RastClone(pictures, false)),
      back(RastClone(pictures, false));
  grownHalf.p = half ? RastClone(half, false) : nullptr;
  if (!half || !grownHalf || !grown || !taken || !kept || !back) return kRastNoMemory;
  int e = RastReduce2(pictures, half, 1, kConvert);
  if (e == 0) e = MorphDilate(half, grownHalf, StrelGetStd(kSquare5));
  if (e == 0) e = RastExpand2(grownHalf, grown, kConvert);
  if (e != 0) return e;
  for (RastImage* rules : {vRules, hRules}) {
    RastCopyWords(rules, kept);
    RastOp(grown, kept, kRastOpAndNot);
    if ((e = SeedFill(kept, rules, back, kSeedFill4)) != 0) return e;
    RastOp(back, rules, kRastOpAndNot);  // the pixels that stay removed
    RastOp(rules, taken, kRastOpOr);
    RastCopyWords(back, rules);
  }
  return MorphClose(taken, pictures, StrelGetStd(kSquare5));
}

int RuleMasksApply(RastImage* copyL0, RastImage* workL0, const RastImage* vRules, const RastImage* hRules) {
  Bmp both(RastClone(vRules, true));
  if (!both) return kRastNoMemory;
  RastOp(hRules, both, kRastOpOr);
  RastClear(workL0);
  const int e = RastExpand2(both, workL0, kConvert);
  if (e == 0) RastOp(workL0, copyL0, kRastOpAndNot);
  return e;
}

}  // namespace tvk
