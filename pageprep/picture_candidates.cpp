// The picture candidates: the white-space areas at widths of 3, 2, 1 and
// 1/2 inch bridged down by 5/4 of the line-height setting, 1/2, 1/4 and 1/8
// inch; the ink outside the text-like ones grown to whole level-0
// components; the ink of the very large areas closed across by 1/2 inch.
#include "core/prop_tables.h"
#include "pageprep/mask_steps.h"
#include "pageprep/picture_segment.h"
#include "pageprep/resolution.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr int kConvert = 1, kPasses = 4;

}  // namespace

int PictureCandidates(const PictureSegmentPage& page, const PictureSegmentBitmaps& b, RastImage* p1,
                      RastImage* k, RastImage* g) {
  const int32_t sx1 = page.sx + 1, sy1 = page.sy + 1;
  const int32_t widths[4] = {(3 * page.xdpi) >> sx1, (2 * page.xdpi) >> sx1, page.xdpi >> sx1,
                             (page.xdpi / 2) >> sx1};
  const int32_t s2 = SettingGet(kSettingLineHeight);
  const int32_t heights[4] = {ResolutionState().yDpi * (5 * s2 / 4) / 2 / 72, (page.ydpi / 2) >> sy1,
                              (page.ydpi / 4) >> sy1, (page.ydpi / 8) >> sy1};
  OwnedBitmap t(MaskLike(p1)), v(MaskLike(p1));
  if (!t || !v) return kRastNoMemory;
  int r = WhiteSpaceAreas(page, b.vRules, t, v, sx1, sy1, heights, widths);
  if (r != 0) return r;
  if ((r = ReconstructKept(v, p1, g, kFill8, kPasses)) != 0) return r;
  OwnedBitmap f(RastClone(g, true));
  if (!f) return kRastNoMemory;
  if ((r = MorphCloseN(f, g, (page.xdpi / 2) >> sx1)) != 0) return r;
  OwnedBitmap m(RastClone(p1, true));
  if (!m) return kRastNoMemory;
  RastOp(t, m, kRastOpAndNot);
  RastOp(t, b.auxOut, kRastOpNot);
  OwnedBitmap m0(MaskLike(b.copyL0)), q(RastClone(b.copyL0, true)), whole(MaskLike(b.copyL0));
  if (!m0 || !q || !whole) return kRastNoMemory;
  if ((r = ExpandOnto(m, 2, m0)) != 0) return r;
  RastOp(b.workL0, q, kRastOpOr);
  if ((r = ReconstructKept(m0, q, whole, kFill8, kPasses)) != 0) return r;
  return RastReduce2(whole, k, 1, kConvert);
}

}  // namespace tvk
