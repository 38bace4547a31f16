// The text-mask pass. The white map of the page copy is measured for its
// usual gap between letters (h) and between lines (v); with those lengths
// the white space is sorted into gaps inside text lines, which are bridged,
// and corridors between blocks, which cut. An envelope of the page's ink at
// an eighth of the level keeps the mask near print; a second mask from the
// page turned a quarter finds columns of text set on end.
#include <algorithm>
#include <initializer_list>

#include "pageprep/mask_steps.h"
#include "pageprep/resolution.h"
#include "pageprep/run_measures.h"
#include "pageprep/text_mask.h"
#include "raster/grey_wrappers.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/pixmap.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "raster/resample.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kSquare3 = 1, kConvert = 1, kPasses = 4;

// Lengths measured on the white map.
struct Gaps {
  int32_t line, gap, step, g3, s, p;
};

Gaps GapsMeasure(RastImage* white, RastImage* copyL0) {
  Gaps g{};
  g.p = RunPercentile92V(copyL0);
  const int32_t v = DominantRunV(white), h = DominantRunH(white);
  g.line = v + 1;
  g.gap = h > 1 ? h : 2;
  g.step = h == 1 ? 1 : h <= 5 ? h - 1 : h <= 8 ? h - 2 : 7;
  g.g3 = g.gap == 2 ? 3 : g.gap;
  g.s = 3 * (v + h);
  return g;
}

struct Pass {
  explicit Pass(const TextMaskBitmaps& bitmaps) : b(bitmaps) {}
  const TextMaskBitmaps& b;
  Gaps g{};
  OwnedBitmap q, e;                            // the envelopes at a quarter and an eighth of the level
  OwnedBitmap a, f1, f2, f3, f4, f5, n, t, u;  // level-1 scratch
  RastImage* w() const { return b.work; }

  bool Make() {
    RastImage* k = b.copyL1;
    q.p = RastCreate((k->width + 7) / 8 * 2, (k->height + 7) / 8 * 2, kFrame);
    e.p = RastCreate((k->width + 7) / 8, (k->height + 7) / 8, kFrame);
    for (OwnedBitmap* m : {&a, &f1, &f2, &f3, &f4, &f5, &n, &t, &u}) m->p = MaskLike(k);
    return q && e && a && f1 && f2 && f3 && f4 && f5 && n && t && u;
  }

  // dst = the envelope src (q) changed by op (true: dilated by a segment of
  // len, false: eroded by it; element: by the element), enlarged onto level 1.
  int QuarterOnto(int32_t len, bool dilate, Strel* element, RastImage* dst) {
    OwnedBitmap c(MaskLike(q));
    if (!c) return kRastNoMemory;
    const int r = element  ? MorphErode(q, c, element)
                  : dilate ? MorphDilateN(q, c, len, false)
                           : MorphErodeN(q, c, len);
    return r == 0 ? ExpandOnto(c, 4, dst) : r;
  }

  // Step 2: the white map (the page's white, and the letters' insides not
  // reached from a horizontal stroke) into work and text.
  int WhiteMap() {
    RastImage* k = b.copyL1;
    int r = MorphOpenN(k, w(), LengthOnX(3));
    OwnedBitmap reached(MaskLike(k));
    if (!reached) return kRastNoMemory;
    if (r == 0) r = ReconstructKept(w(), k, reached, kFill4, 2);
    if (r != 0) return r;
    RastCopyWords(k, t);
    RastOp(reached, t, kRastOpAndNot);
    RastOp(w(), t, kRastOpOr);
    RastOp(t, w(), kRastOpNot);
    RastCopyWords(w(), b.text);
    return 0;
  }

  // Step 4: white kept where it is a line gap, or a wide stretch of one.
  int LargeWhite() {
    int r = MorphOpenLine(w(), t, 2);
    if (r == 0) r = MorphOpenLine(t, f1, g.line);
    if (r == 0) r = MorphOpenN(f1, f2, LengthOnX(30));
    if (r == 0) r = MorphDilateN(f2, f3, 3 * g.g3, false);
    if (r != 0) return r;
    RastOp(f1, f3, kRastOpOr);
    RastCopyWords(t, w());
    RastOp(f3, w(), kRastOpAnd);
    return 0;
  }

  // Step 5: the ink envelopes at a quarter and an eighth; work kept near ink.
  int Envelopes() {
    RastImage* k = b.copyL1;
    // The page copy on a size rounded up to 8, so the envelopes reach its edges.
    OwnedBitmap k8(RastCreate((k->width + 7) / 8 * 8, (k->height + 7) / 8 * 8, kFrame));
    if (!k8) return kRastNoMemory;
    RastCopyWords(k, k8);
    int r = RastReduce4(k8, q, 1, 1, kConvert);
    if (r == 0) r = RastReduce2(q, e, 1, kConvert);
    if (r == 0) r = MorphClosePadded(q, q, LengthOnY(6), LengthOnX(6));
    if (r == 0) r = MorphClosePadded(e, e, LengthOnX(20), LengthOnY(20));
    if (r == 0) r = ExpandOnto(e, 8, t);
    if (r == 0) RastOp(t, w(), kRastOpAnd);
    return r;
  }

  // Step 6: white that runs more across than down (a) and more down than
  // across (work), after the pictures and vertical rules left it.
  int Elongation() {
    RastImage* k = b.copyL1;
    Pixmap* pv = PixmapCreate(k->width, k->height, 32, 1);
    Pixmap* ph = PixmapCreate(k->width, k->height, 32, 1);
    int r = pv && ph ? RastRunMapV(w(), pv) : kRastNoMemory;
    if (r == 0 && b.pictures) {
      r = MorphErodeLine(b.pictures, t, 2 * g.line + 1);
      RastOp(t, w(), kRastOpAndNot);
    }
    if (r == 0) {
      if (b.vRules) RastOp(b.vRules, w(), kRastOpAndNot);
      r = RastRunMapH(w(), ph);
    }
    if (r == 0) r = GreyCompareToRast(ph, pv, 10, 8, a);
    if (r == 0) r = GreyCompareToRast(pv, ph, 2, 1, w());
    PixmapFree(&pv);
    PixmapFree(&ph);
    return r;
  }

  // Step 7: the pictures' insides leave the white; f2 keeps it, work is
  // kept near the quarter envelope.
  int NearInk() {
    if (b.pictures) {
      if (int r = MorphErodeN(b.pictures, t, LengthOnX(5)); r != 0) return r;
      RastOp(t, w(), kRastOpAndNot);
    }
    RastCopyWords(w(), f2);
    const int r = QuarterOnto(2, true, nullptr, t);
    if (r == 0) RastOp(t, w(), kRastOpAnd);
    return r;
  }

  // Step 8: the gaps between lines (a), long across, grown to whole gaps.
  int LineGaps() {
    int r = MorphCloseN(a, t, LengthOnX(3));
    if (r == 0) r = MorphOpenN(t, a, LengthOnX(30));
    if (r == 0) r = MorphOpenLine(a, t, 2);
    if (r == 0) r = MorphOpenLine(t, f1, g.line);
    if (r == 0) r = MorphDilateN(f1, a, 3 * g.g3, false);
    if (r != 0) return r;
    RastOp(t, a, kRastOpAnd);
    if ((r = ReconstructKept(a, t, f1, kFillCode6, kPasses)) != 0) return r;
    return MorphDilateN(f1, a, 5, false);
  }

  // Step 9: the gaps down (work) that are tall or wide, and the corridors
  // of f2 that stay tall at a quarter of the height.
  int ColumnGaps() {
    int r = MorphOpenLine(w(), t, g.s / 2);
    if (r == 0) r = MorphOpenLine(t, f1, g.s);
    if (r == 0) r = MorphOpenN(t, w(), 2 * g.g3);
    if (r == 0) r = QuarterOnto(LengthOnY(6), true, nullptr, t);
    if (r != 0) return r;
    RastOp(f1, w(), kRastOpOr);
    RastOp(t, f2, kRastOpAnd);
    if ((r = ErodeLineCoarse(f2, 2, g.s, t)) != 0) return r;
    if ((r = ReconstructKept(t, f2, f1, kFillCode5, kPasses)) != 0) return r;
    RastOp(f1, w(), kRastOpOr);
    return 0;
  }

  // Step 10: gaps narrower than a word gap go, and the rest is closed down
  // by a line gap.
  int WordGaps() {
    int r = 0;
    if (g.step > 1) {
      r = MorphOpenN(w(), t, g.step);
      if (r == 0) r = MorphOpenN(t, f1, g.gap);
      if (r == 0) r = ReconstructKept(f1, t, u, kFill8, kPasses);
    } else {
      r = MorphOpenN(w(), u, g.gap);
    }
    return r == 0 ? MorphCloseLine(u, w(), g.line) : r;
  }

  // Steps 11 and 12: the corridors (f2) that are wide, or tall at half the
  // height, and those of them tall at a quarter inside the envelope (f3).
  int Corridors() {
    int r = MorphCloseLine(w(), f3, 2 * g.s);
    if (r == 0) r = MorphOpenN(f3, f1, 2 * g.g3);
    if (r != 0) return r;
    RastOp(f1, f3, kRastOpAndNot);
    if ((r = ErodeLineCoarse(f3, 1, g.s, t)) != 0) return r;
    RastOp(t, f1, kRastOpOr);
    if ((r = ReconstructKept(f1, w(), f2, kFill8, kPasses)) != 0) return r;
    if ((r = QuarterOnto(LengthOnX(20), false, nullptr, t)) != 0) return r;
    RastCopyWords(f2, f1);
    RastOp(t, f1, kRastOpAnd);
    if ((r = ErodeLineCoarse(f1, 2, g.s - 3, t)) != 0) return r;
    RastCopyWords(f2, w());
    if ((r = ReconstructKept(t, w(), f3, kFillCode5, kPasses)) != 0) return r;
    RastCopyWords(f3, f4);
    return 0;
  }

  // Steps 13 and 14: the text mask loses the tallest corridors; what of
  // the rest touches the white map, or runs beside the corridors, joins f3.
  int CorridorEnds() {
    RastOp(b.text, f5, kRastOpNot);
    int r = MorphErodeLine(f3, f1, 3 * g.line);
    if (r != 0) return r;
    RastOp(f1, b.text, kRastOpAndNot);
    if ((r = MorphDilateN(f1, t, LengthOnX(30), false)) != 0) return r;
    RastCopyWords(f3, n);
    RastOp(t, n, kRastOpAndNot);
    if ((r = MorphDilateLine(f5, t, 3)) != 0) return r;
    if ((r = ReconstructKept(t, n, f3, kFill4, kPasses)) != 0) return r;
    r = MorphDilateLine(f4, w(), 2 * g.line);
    if (r == 0) r = MorphDilateN(f4, t, LengthOnX(30), false);
    if (r != 0) return r;
    RastOp(t, w(), kRastOpAndNot);
    RastCopyWords(n, u);
    RastOp(w(), u, kRastOpOr);
    if ((r = ReconstructKept(n, u, f5, kFill4, kPasses)) != 0) return r;
    RastOp(w(), f5, kRastOpAnd);
    if ((r = QuarterOnto(0, false, StrelGetStd(kSquare3), t)) != 0) return r;
    RastOp(t, f5, kRastOpAnd);
    RastOp(f5, f3, kRastOpOr);
    return 0;
  }

  // Steps 15 and 16: the cuts (a): line gaps, corridors and their holes,
  // never on ink.
  int Cuts() {
    int r = ReconstructKept(f3, b.text, f1, kFillCode6, kPasses);
    if (r == 0) r = MorphDilateN(a, t, g.gap, false);
    if (r == 0) r = MorphDilateLine(f1, u, 3);
    if (r != 0) return r;
    RastCopyWords(t, a);
    RastOp(u, a, kRastOpOr);
    RastOp(f2, a, kRastOpOr);
    RastOp(b.copyL1, a, kRastOpAndNot);
    if ((r = MorphFillHoles(a, t, kFill4)) != 0) return r;
    RastOp(a, t, kRastOpAndNot);
    // A hole that holds print is text the cuts ring (line gaps above and
    // below a column, corridors beside it), not white space to cut.
    RastCopyWords(t, f1);
    RastOp(b.copyL1, f1, kRastOpAnd);
    if ((r = ReconstructKept(f1, t, u, kFill8, kPasses)) != 0) return r;
    RastOp(u, t, kRastOpAndNot);
    if ((r = MorphCloseN(t, u, LengthOnX(6))) != 0) return r;
    RastOp(u, a, kRastOpOr);
    return 0;
  }

  // Step 17: the page closed by the gaps, less the cuts, rules and pictures.
  int Mask() {
    const int32_t nx = std::max(LengthOnX(10), g.gap + 1), ny = std::max(LengthOnY(6), g.line);
    int r = MorphClosePadded(b.copyL1, b.text, nx, ny);
    if (r != 0) return r;
    RastOp(a, b.text, kRastOpAndNot);
    if (b.hRules && b.vRules) {
      RastCopyWords(b.hRules, t);
      RastOp(b.vRules, t, kRastOpAnd);
      if (!RastIsBlank(t)) RastOp(b.hRules, b.text, kRastOpAndNot);
    }
    if (b.vRules) RastOp(b.vRules, b.text, kRastOpAndNot);
    if (b.pictureMask) RastOp(b.pictureMask, b.text, kRastOpAndNot);
    if ((r = MorphHitMissFill(b.text, t, 3, 2, 1, 1)) != 0) return r;
    RastCopyWords(t, b.text);
    if (b.vRules) RastOp(b.vRules, b.text, kRastOpAndNot);
    return 0;
  }

  // Step 18: the text set on end: components of the mask turned a quarter
  // whose strokes in the turned page copy are as long as text's.
  int TurnedText() {
    OwnedBitmap turned(RastRotate90Cw(b.text, nullptr)), page(RastRotate90Cw(b.copyL0, nullptr));
    if (!turned || !page) return kRastNoMemory;
    OwnedBitmap kept(
        RastComponentRunFilter(turned, page, 90 * g.p, 4 * g.p, LengthOnX(6), LengthOnY(80), nullptr, 4));
    if (!kept) return kRastNoMemory;
    OwnedBitmap back(RastRotate90Ccw(kept, nullptr));
    if (!back) return kRastNoMemory;
    RastClear(a);
    RastCopyWords(back, a);
    int r = MorphClosePadded(a, w(), 4 * g.g3, 1);
    if (r == 0) r = MorphErodeN(w(), t, LengthOnX(20));
    if (r == 0) r = ReconstructKept(t, w(), b.text2, kFill4, kPasses);
    if (r != 0) return r;
    if (b.vRules) RastOp(b.vRules, b.text2, kRastOpAndNot);
    if (b.hRules) {
      if ((r = MorphDilateLine(const_cast<RastImage*>(b.hRules), t, 3)) != 0) return r;
      RastOp(a, t, kRastOpAndNot);
      RastOp(t, b.text2, kRastOpAndNot);
    }
    RastOp(b.text2, b.text, kRastOpOr);
    return 0;
  }
};

}  // namespace

int PagePassTextMask(const TextMaskBitmaps& b, int* textFound) {
  *textFound = 0;
  if (RastIsBlank(b.copyL1)) return 0;
  *textFound = 1;
  if (RasterElementsEnsure() != 0) return kRastNoMemory;
  Pass s(b);
  if (!s.Make()) return kRastNoMemory;
  int r = s.WhiteMap();
  if (r == 0) {
    s.g = GapsMeasure(b.work, b.copyL0);
    r = s.LargeWhite();
  }
  for (int (Pass::*step)() :
       {&Pass::Envelopes, &Pass::Elongation, &Pass::NearInk, &Pass::LineGaps, &Pass::ColumnGaps,
        &Pass::WordGaps, &Pass::Corridors, &Pass::CorridorEnds, &Pass::Cuts, &Pass::Mask, &Pass::TurnedText})
    if (r == 0) r = (s.*step)();
  return r;
}

}  // namespace tvk
