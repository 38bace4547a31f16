// The picture mask's combination with the text mask: closed by a fifth of
// an inch at 75 dpi, cut along the white corridors that run through half the
// page between text and pictures and along the rules, then filled.
#include <initializer_list>

#include "pageprep/mask_steps.h"
#include "pageprep/resolution.h"
#include "pageprep/text_mask.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr int kSquare5 = 3;

}  // namespace

int PagePassTextMaskCombine(RastImage* pictures, const RastImage* hRules, const RastImage* vRules,
                            const RastImage* text) {
  if (RasterElementsEnsure() != 0) return kRastNoMemory;
  OwnedBitmap b(MaskLike(pictures)), a(MaskLike(pictures)), across(MaskLike(pictures)),
      closed(MaskLike(pictures));
  if (!b || !a || !across || !closed) return kRastNoMemory;
  int e = MorphErode(const_cast<RastImage*>(text), b, StrelGetStd(kSquare5));
  if (e != 0) return e;
  RastOp(pictures, b, kRastOpOr);
  RastOp(b, b, kRastOpNot);
  RastFillMargins(b, 0);
  e = KeepRunsAtLeast(b, b->height * 3 / 6, true, a);
  if (e == 0) e = KeepRunsAtLeast(b, b->width * 3 / 6, false, across);
  if (e != 0) return e;
  RastOp(across, a, kRastOpOr);
  for (const RastImage* rules : {hRules, vRules})
    if (rules) RastOp(rules, a, kRastOpOr);
  if ((e = MorphClosePadded(pictures, closed, LengthOnX(20), LengthOnY(20))) != 0) return e;
  RastOp(a, closed, kRastOpAndNot);
  if ((e = MorphHitMissFill(closed, a, 3, 2, 3, 1)) != 0) return e;
  RastCopyWords(a, pictures);
  RastFillMargins(pictures, 0);
  return 0;
}

}  // namespace tvk
