// The picture refinement at level 2: bars of the picture mask that run
// along most of the page's height or width and reach its edges are cut out
// with what branches off them; the rest is kept as pictures.
#include <algorithm>

#include "pageprep/mask_steps.h"
#include "pageprep/resolution.h"
#include "pageprep/zoning_clean.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "raster/resample.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kSquare3 = 1, kRow3 = 8;
constexpr int kPasses = 4, kConvert = 1;

int Dilate(RastImage* a, RastImage* t, Strel* e, int times) {
  for (int i = 0; i < times; ++i) {
    if (int r = MorphDilate(a, t, e); r != 0) return r;
    RastCopyWords(t, a);
  }
  return 0;
}

// The strips along two opposite edges of m's image (left and right for a
// segment, else top and bottom) that an erosion of 17 eats from a full page.
int EdgeStrips(const RastImage* m, bool across, RastImage* out) {
  OwnedBitmap full(MaskLike(m));
  if (!full) return kRastNoMemory;
  RastSetAll(full);
  RastFillMargins(full, 0);
  const int r = across ? MorphErodeN(full, out, LengthOnX(17)) : MorphErodeLine(full, out, LengthOnY(17));
  if (r != 0) return r;
  RastOp(full, out, kRastOpXor);
  RastFillMargins(out, 0);
  return 0;
}

// Bars of r along `vertical` at least 7/10 of the image that the strips
// reach, thickened across (the 3 x 1 element, or twice a line of 3) within
// r, with what they reach of the runs across of at least 3/10 (those grown
// twice by the cross, and for vertical false first reached by sides).
int EdgeBars(RastImage* r, const RastImage* strips, const RastImage* sides, bool vertical, RastImage* out) {
  OwnedBitmap runs(MaskLike(r)), bars(MaskLike(r)), t(MaskLike(r)), across(MaskLike(r)), joined(MaskLike(r));
  if (!runs || !bars || !t || !across || !joined) return kRastNoMemory;
  const int32_t len = vertical ? r->height : r->width, other = vertical ? r->width : r->height;
  int e = KeepRunsAtLeast(r, 7 * len / 10, vertical, runs);
  if (e == 0) e = ReconstructKept(strips, runs, bars, kFill4, kPasses);
  if (e == 0) e = vertical ? Dilate(bars, t, StrelGetStd(kRow3), 1) : Dilate(bars, t, StrelGetLine(3), 2);
  if (e == 0) e = KeepRunsAtLeast(r, 3 * other / 10, !vertical, across);
  if (e == 0 && !vertical) {
    e = ReconstructKept(sides, across, t, kFill4, kPasses);
    RastCopyWords(t, across);
  }
  if (e == 0) e = Dilate(across, t, StrelGetNamed("plus"), 2);
  if (e != 0) return e;
  RastOp(r, bars, kRastOpAnd);
  RastOp(r, across, kRastOpAnd);
  if ((e = ReconstructKept(bars, across, joined, kFill4, kPasses)) != 0) return e;
  RastCopyWords(bars, out);
  RastOp(joined, out, kRastOpOr);
  return 0;
}

}  // namespace

int PagePassPictureRefine(RastImage* pictures, RastImage* copyL1) {
  if (RasterElementsEnsure() != 0) return kRastNoMemory;
  OwnedBitmap m(RastCreate(std::max(1, pictures->width / 2), std::max(1, pictures->height / 2), kFrame));
  if (!m) return kRastNoMemory;
  int e = RastReduce2(pictures, m, 1, kConvert);
  OwnedBitmap a(MaskLike(m)), cores(MaskLike(m)), rest(RastClone(m, true)), sides(MaskLike(m)),
      ends(MaskLike(m)), v(MaskLike(m)), hb(MaskLike(m));
  if (!a || !cores || !rest || !sides || !ends || !v || !hb) return kRastNoMemory;
  if (e == 0) e = MorphErodeN(m, a, LengthOnX(18));
  if (e == 0) e = MorphOpenLine(a, cores, LengthOnY(18));
  if (e == 0) e = MorphDilateN(cores, a, LengthOnX(18), false);
  if (e == 0) e = Dilate(a, cores, StrelGetStd(kSquare3), 2);
  if (e != 0) return e;
  RastOp(m, a, kRastOpAnd);
  RastOp(a, rest, kRastOpAndNot);
  e = EdgeStrips(m, true, sides);
  if (e == 0) e = EdgeStrips(m, false, ends);
  if (e == 0) e = EdgeBars(rest, sides, sides, true, v);
  if (e == 0) e = EdgeBars(rest, ends, sides, false, hb);
  if (e != 0) return e;
  RastOp(hb, v, kRastOpOr);
  if (RastIsBlank(v)) return 0;
  // The pictures without the bars: kept where a solid core reaches.
  RastOp(v, m, kRastOpAndNot);
  e = MorphErodeN(m, a, LengthOnX(5));
  if (e == 0) e = MorphErodeLine(a, cores, LengthOnY(5));
  if (e == 0) e = ReconstructKept(cores, m, a, kFill8, kPasses);
  if (e != 0) return e;
  if (!RastIsBlank(m)) {
    OwnedBitmap grown(MaskLike(copyL1));
    if (!grown) return kRastNoMemory;
    if ((e = ExpandOnto(m, 2, grown)) != 0) return e;
    RastOp(grown, copyL1, kRastOpOr);
  }
  return ExpandOnto(a, 2, pictures);
}

}  // namespace tvk
