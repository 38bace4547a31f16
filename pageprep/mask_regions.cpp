// Mask regions: a level-1 mask's black runs stacked into rectangles,
// scaled to page pixels by the label map's shifts.
#include "pageprep/mask_regions.h"

#include "core/lifetime_pools.h"
#include "core/rect_list.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "pageprep/inverted_mask.h"
#include "pageprep/lifetime_scope.h"
#include "pageprep/prep_flags.h"
#include "pageprep/zone_label_map.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_runs.h"
#include "raster/rast_status.h"
#include "raster/resample.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr int kMaskRegionRules = 2501, kMaskRegionAux = 2502, kMaskRegionPictures = 2503;
constexpr int32_t kRulesClass = 20, kMaskClass = 21;
constexpr int32_t kBelowOthers = 1, kAmongOthers = 0;
constexpr int kSquare6 = 4;
constexpr int kConvert = 1;

// The region of a mask's rectangles, with the extra rectangles joined and
// all sorted when there are any.
int MaskRegionCreate(int handle, RastImage* mask, int32_t type, int32_t below,
                     const std::vector<RectI16>& extra = {}) {
  // The old region is deleted before the blank test, so a blank mask also removes what an earlier
  // call made.
  RegionDeleteTree(handle);
  if (RastIsBlank(mask)) return kPrepOk;
  // Stays in force to the end of the function, so the runs, rectangles and outline are made and
  // released under the same pool.
  LifetimeScope perm(kLifePerm);
  RunList runs{};
  if (RastToRuns(mask, &runs) != 0) return kPrepNoMemory;
  RectList rects{};
  RunListToRects(&rects, &runs, ZoneMapShiftXAt(1), ZoneMapShiftYAt(1), 0, 0);
  RunListFree(&runs);
  const auto n = static_cast<int32_t>(extra.size());
  // Borrows the caller's vector without copying it, so this list must not be cleared or destroyed
  // here.
  RectList more{0, n, n, const_cast<RectI16*>(extra.data())};
  RectList* joined = n > 0 ? RectListConcatSorted(&rects, &more) : nullptr;
  if (n > 0 && !joined) {
    RectListClear(&rects);
    return kPrepNoMemory;
  }
  // A joined list is separate from rects, so both are released below once the outline has been
  // taken from them.
  RectList* all = joined ? joined : &rects;
  PointList outline{};
  if (all->count > 0) RectListToPointList(all, &outline, true);
  RectListDestroy(joined);
  RectListClear(&rects);
  const PropRecord requests[4] = {{kRpKind, kRegionKindPageMask, 0, nullptr},
                                  {kRpType, type, 0, nullptr},
                                  {kRpBelowFlag, below, 0, nullptr},
                                  {kRpShapeKind, kRegionShapeRectangles, 0, nullptr}};
  // A positive result means success here, unlike the zero of the raster calls.
  const int r = RegionPropsSet(handle, 4, requests, &outline);
  if (outline.points) PPFree(outline.points);
  return r > 0 ? kPrepOk : kPrepNoMemory;
}

// aux reduced to level 2, closed by the 6 x 6 square and expanded back.
int AuxClose(RastImage* aux) {
  // Closing at half size lets the 6 x 6 square span about 12 x 12 pixels of aux for less work. The
  // result overwrites aux, which the caller then turns into a region; a blank aux is left alone.
  if (RastIsBlank(aux)) return kPrepOk;
  RastImage* half = RastCreate(aux->width / 2, aux->height / 2, RastMargins{32, 32, 32, 32});
  RastImage* closed = half ? RastClone(half, false) : nullptr;
  int r = closed ? RastReduce2(aux, half, 1, kConvert) : kRastNoMemory;
  if (r == 0) r = MorphClose(half, closed, StrelGetStd(kSquare6));
  if (r == 0) r = RastExpand2(closed, aux, kConvert);
  RastFree(&closed);
  RastFree(&half);
  return r == 0 ? kPrepOk : kPrepNoMemory;
}

}  // namespace

int PageMaskRegionsCreate(RastImage* aux, RastImage* pictures) {
  // PageMasksGet keeps bitmaps drawn from the old regions, so they are dropped before the regions
  // change.
  PageMasksFree();
  int r = AuxClose(aux);
  // Must follow the closing, since the region is taken from the closed aux. Each step runs only if
  // the one before succeeded, so a failure can leave the first region made and the second still
  // old.
  if (r == kPrepOk) r = MaskRegionCreate(kMaskRegionAux, aux, kMaskClass, kBelowOthers);
  if (r == kPrepOk) r = MaskRegionCreate(kMaskRegionPictures, pictures, kMaskClass, kBelowOthers);
  return r;
}

int RulesRegionCreate(RastImage* vRules, RastImage* hRules, const std::vector<RectI16>& ruleRects) {
  RegionDeleteTree(kMaskRegionRules);
  // Either kind missing means no junctions, and then ruleRects are not used either.
  if (RastIsBlank(vRules) || RastIsBlank(hRules)) return kPrepOk;
  // The horizontal rule pixels beside a vertical rule.
  RastImage* junctions = RastClone(vRules, false);
  // Widening the vertical rules and taking the rules themselves away leaves a thin band around
  // them; the horizontal rule pixels in that band are the junctions. If there are none,
  // MaskRegionCreate finds a blank mask and makes no region, whatever ruleRects holds.
  int r = junctions ? MorphDilateN(vRules, junctions, 3, false) : kRastNoMemory;
  if (r == 0) {
    RastOp(vRules, junctions, kRastOpAndNot);
    RastOp(hRules, junctions, kRastOpAnd);
    r = MaskRegionCreate(kMaskRegionRules, junctions, kRulesClass, kAmongOthers, ruleRects);
  }
  RastFree(&junctions);
  return r == kRastNoMemory ? kPrepNoMemory : r;
}

}  // namespace tvk
