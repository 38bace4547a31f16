// The inverted-areas mask, its additions and the fragment test of
// recognition, and the page masks of the mask regions.
#include "pageprep/inverted_mask.h"

#include "core/regions.h"
#include "core/run_list.h"
#include "pageprep/lifetime_scope.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "pageprep/region_draw.h"
#include "pageprep/zone_label_map.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/raster_start.h"
#include "raster/shape_draw.h"
#include "raster/strel.h"
#include "tvk/row_span.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kSquare3 = 1;    // predefined 3 x 3 square
constexpr int kFillEight = 4;  // holes of 8-connected white
constexpr int32_t kGapFill = 10;
constexpr int kMaskRegionAux = 2502, kMaskRegionPictures = 2503;

RastImage* g_inverted = nullptr;
RastImage* g_pageMask2502 = nullptr;
RastImage* g_pageMask2503 = nullptr;
// Tells masks not drawn yet from masks that were tried and came out null, so a missing region is
// not looked up again on each call.
bool g_pageMasksBuilt = false;

// Work bitmaps of the mask's geometry, freed with the scope.
struct WorkBitmaps {
  RastImage* z = nullptr;
  RastImage* p = nullptr;
  RastImage* q = nullptr;
  ~WorkBitmaps() {
    RastFree(&q);
    RastFree(&p);
    RastFree(&z);
  }
};

RastImage* MapSized() { return RastCreate(ZoneMapWidthAt(1), ZoneMapHeightAt(1), kFrame); }

// Reads the mask without a bounds check of its own; InvertedMaskBoxTest clamps the column and rows
// first.
int32_t ColumnInMask(const RastImage* mask, int32_t x, int32_t y0, int32_t y1) {
  int32_t n = 0;
  for (int32_t y = y0; y <= y1; ++y) n += RastGetImagePixel(mask, x, y);
  return n;
}

// Null when the region does not exist, has no rectangle list or the bitmap cannot be made. The
// list belongs to this function and is destroyed once drawn.
RastImage* PageMaskFromRegion(int handle) {
  if (RegionIndexChecked(handle) <= 0) return nullptr;
  RectList* rects = RegionRectList(handle, true);
  if (!rects) return nullptr;
  RastImage* mask = RastCreate(ZoneMapWidthAt(0), ZoneMapHeightAt(0), kFrame);
  if (mask) RastDrawBoxes(rects, mask, 0, 0, -ZoneMapShiftXAt(0), -ZoneMapShiftYAt(0));
  RectListDestroy(rects);
  return mask;
}

}  // namespace

int InvertedMaskCreate() {
  // The old mask goes first, so a failure below leaves no mask rather than one from before.
  InvertedMaskFree();
  if (!ZoneMapGet()) return kPrepNoMemory;
  // The mask must outlive the call, so it is made with the permanent pool current, and
  // InvertedMaskFree selects the same pool to release it.
  LifetimeScope perm(kLifePerm);
  g_inverted = MapSized();
  return g_inverted ? kPrepOk : kPrepNoMemory;
}

void InvertedMaskFree() {
  LifetimeScope perm(kLifePerm);
  RastFree(&g_inverted);
}

void InvertedMaskForget() { g_inverted = nullptr; }

RastImage* InvertedMaskGet() { return g_inverted; }

// Works on three scratch bitmaps, with z holding the zones while p and q take turns as source and
// result. The shared mask is touched only by the last step, so a failure leaves it as it was.
int InvertedMaskAddZones(RastImage* copyL1) {
  if (!g_inverted) return -1;
  WorkBitmaps w;
  w.z = RastClone(g_inverted, false);
  w.p = RastClone(g_inverted, false);
  w.q = RastClone(g_inverted, false);
  if (!w.z || !w.p || !w.q || RasterElementsEnsure() != 0) return kPrepNoMemory;
  RegionsDrawIf(w.z, ZoneMapShiftXAt(1), ZoneMapShiftYAt(1), RegionIsInverted);
  RastCopyWords(copyL1, w.p);
  // Only ink inside the inverted zones goes into the closing, so text elsewhere on the page cannot
  // join it.
  RastOp(w.z, w.p, kRastOpAnd);
  Strel* square = StrelGetStd(kSquare3);
  int r = MorphClose(w.p, w.q, square);
  if (r == 0) r = RastRunFilterRangeH(w.q, w.p, kGapFill, 0);
  if (r == 0) r = MorphFillHoles(w.p, w.q, kFillEight);
  if (r == 0) {
    // Closing and filling can spread past a zone's edge, so the result is cut to the zones again
    // before the erosion.
    RastOp(w.z, w.q, kRastOpAnd);
    r = MorphErode(w.q, w.p, square);
  }
  if (r != 0) return r == kRastNoMemory ? kPrepNoMemory : r;
  RastOp(w.p, g_inverted, kRastOpOr);
  return kPrepOk;
}

int InvertedMaskAddBitmap(RastImage* bitmap) {
  if (!g_inverted) return -1;
  RastImage* eroded = RastClone(g_inverted, false);
  if (!eroded || RasterElementsEnsure() != 0) {
    RastFree(&eroded);
    return kPrepNoMemory;
  }
  const int r = MorphErode(bitmap, eroded, StrelGetStd(kSquare3));
  if (r == 0) RastOp(eroded, g_inverted, kRastOpOr);
  RastFree(&eroded);
  return r == 0 ? kPrepOk : r;
}

// Answers 1 for a fragment that lies mostly outside the mask. A cheap look at the two edge columns
// settles the clear cases before the fragment's runs are counted; no mask, no fragment or no valid
// zone gives 0.
int InvertedMaskBoxTest(const Fragment* f) {
  if (!g_inverted || !f || RegionIndexChecked(f->zoneId) <= 0) return 0;
  const int32_t xs = ZoneMapShiftXAt(1), ys = ZoneMapShiftYAt(1);
  const RastImage* m = g_inverted;
  // Only the upper end is clamped here; a negative or reversed box is turned away below, before
  // any pixel is read.
  const int32_t left = std::min<int32_t>(f->box.left >> xs, m->width - 1);
  const int32_t right = std::min<int32_t>(f->box.right >> xs, m->width - 1);
  const int32_t top = std::min<int32_t>(f->box.top >> ys, m->height - 1);
  const int32_t bottom = std::min<int32_t>(f->box.bottom >> ys, m->height - 1);
  if (left < 0 || top < 0 || right < left || bottom < top) return 0;
  const int32_t rows = bottom - top + 1;
  // Both edge columns must be more than half black to stop here: with 10 rows, at least 6 pixels
  // in each.
  if (2 * ColumnInMask(m, left, top, bottom) > rows && 2 * ColumnInMask(m, right, top, bottom) > rows)
    return 0;
  RunList runs{};
  const uint32_t pixels = RunListFromSpans(f, &runs, xs, ys);
  const int64_t inside = RastCountRunPixels(&runs, g_inverted, 0, 0, 0, 0);
  RunListFree(&runs);
  // Fewer than a quarter of the pixels may be inside: of 100, 24 give 1 and 25 give 0. A negative
  // count gives 0, and so does a fragment without pixels.
  return inside >= 0 && 4 * inside < int64_t{pixels} ? 1 : 0;
}

void PageMasksGet(RastImage** mask2502, RastImage** mask2503) {
  // Without a label map the flag stays unset, so a later call can still draw the masks.
  if (!g_pageMasksBuilt && ZoneMapGet()) {
    LifetimeScope perm(kLifePerm);
    g_pageMask2502 = PageMaskFromRegion(kMaskRegionAux);
    g_pageMask2503 = PageMaskFromRegion(kMaskRegionPictures);
    g_pageMasksBuilt = true;
  }
  *mask2502 = g_pageMask2502;
  *mask2503 = g_pageMask2503;
}

// Clearing the flag as well makes the next PageMasksGet draw from the regions as they are then.
void PageMasksFree() {
  LifetimeScope perm(kLifePerm);
  RastFree(&g_pageMask2502);
  RastFree(&g_pageMask2503);
  g_pageMasksBuilt = false;
}

void PageMasksForget() {
  g_pageMask2502 = g_pageMask2503 = nullptr;
  g_pageMasksBuilt = false;
}

}  // namespace tvk
