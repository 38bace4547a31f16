// The rule clean-up of the level-1 page copy: components made only of
// one-pixel-thin pixels along a rule go, then two rounds of speck removal
// keep only what reaches a solid seed of the closed page.
#include <algorithm>

#include <initializer_list>

#include "pageprep/mask_steps.h"
#include "pageprep/resolution.h"
#include "pageprep/zoning_clean.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr int kSquare2 = 0, kSquare3 = 1;
constexpr int kPasses = 4, kSpeckPasses = 2;

// The components of k made only of thin pixels lying in the grown rule
// mask are removed: thin = not in k opened across (vertical: by a line of
// 2, else by a segment of 2).
int ThinRemnantsRemove(RastImage* k, const RastImage* rules, bool vertical) {
  OwnedBitmap open(MaskLike(k)), grown(MaskLike(k)), rest(RastClone(k, true));
  if (!open || !grown || !rest) return kRastNoMemory;
  RastImage* rule = const_cast<RastImage*>(rules);
  int r = vertical ? MorphOpenN(k, open, 2) : MorphOpenLine(k, open, 2);
  if (r == 0) r = vertical ? MorphDilateN(rule, grown, 3, false) : MorphDilateLine(rule, grown, 3);
  if (r != 0) return r;
  // thin = k - open, within the grown rules; rest = k - thin.
  OwnedBitmap thin(RastClone(k, true));
  if (!thin) return kRastNoMemory;
  RastOp(open, thin, kRastOpAndNot);
  RastOp(grown, thin, kRastOpAnd);
  RastOp(thin, rest, kRastOpAndNot);
  return ReconstructKept(rest, k, k, kFill8, kPasses);
}

// One round of speck removal: k keeps what is 8-connected (2 passes) to
// seeds of the page and rules closed by a line of 4 on y and a segment of
// closeX on x; the seeds survive a segment of 3 on x, a line of 4 on y or
// the square.
int SpecksRemove(RastImage* k, const RastImage* hRules, const RastImage* vRules, int32_t closeX, int square) {
  OwnedBitmap u(RastClone(k, true)), t(MaskLike(k)), seeds(MaskLike(k)), a(MaskLike(k)), kept(MaskLike(k));
  if (!u || !t || !seeds || !a || !kept) return kRastNoMemory;
  for (const RastImage* m : {hRules, vRules})
    if (m) RastOp(m, u, kRastOpOr);
  int r = MorphCloseLine(u, t, LengthOnY(4));
  if (r == 0) r = MorphClosePadded(t, u, closeX, 1);
  if (r == 0) r = MorphErodeN(u, seeds, LengthOnX(3));
  if (r == 0) r = MorphErodeLine(u, a, LengthOnY(4));
  if (r != 0) return r;
  RastOp(a, seeds, kRastOpOr);
  if ((r = MorphErode(u, a, StrelGetStd(square))) != 0) return r;
  RastOp(a, seeds, kRastOpOr);
  r = ReconstructKept(seeds, u, kept, kFill8, kSpeckPasses);
  if (r == 0) RastOp(kept, k, kRastOpAnd);
  return r;
}

}  // namespace

int PagePassRuleClean(RastImage* copyL1, const RastImage* hRules, const RastImage* vRules) {
  if (RasterElementsEnsure() != 0) return kRastNoMemory;
  int r = 0;
  if (hRules) r = ThinRemnantsRemove(copyL1, hRules, false);
  if (r == 0 && vRules) r = ThinRemnantsRemove(copyL1, vRules, true);
  if (r == 0) r = SpecksRemove(copyL1, hRules, vRules, LengthOnX(6), kSquare2);
  if (r == 0) r = SpecksRemove(copyL1, hRules, vRules, 2 * LengthOnX(6), kSquare3);
  return r;
}

}  // namespace tvk
