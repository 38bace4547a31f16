// The solid dark areas of the level-0 page copy: components of its fully
// black level-1 cells in the size range of dark blocks, opened and closed at
// level 2 into block shapes and grown back inside the level-1 ink. Solid
// areas are not rules, though their edges pass the rule openings.
#include <algorithm>

#include "pageprep/owned_bitmap.h"
#include "pageprep/resolution.h"
#include "pageprep/rule_masks.h"
#include "pageprep/seed_fill.h"
#include "raster/ccr.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kConvert = 1;
constexpr int32_t kConnect8 = 1;
constexpr int32_t kMinDensity = 10;  // % of the component's box
constexpr int32_t kMaxLine = 39;

using Bmp = OwnedBitmap;

// The components of a4 whose size lies in the range of dark blocks, drawn
// into out; false without memory.
bool BlocksDraw(RastImage* a4, RastImage* out, int32_t rx, int32_t ry) {
  CcrSet* set = CcrExtract(a4, nullptr, kConnect8, 1, nullptr, 0);
  if (!set) return false;
  for (const CcrComponent* c = set->first; c; c = c->next) {
    const int64_t w = c->width, h = c->height;
    if (w < rx / 16 || h < ry / 4 || w > 2 * rx || h > ry || 100 * int64_t{c->pixels} < kMinDensity * w * h)
      continue;
    CcrDrawComponent(c, out, 0);
  }
  const bool complete = set->status == kRastOk;
  CcrFree(set);
  return complete;
}

}  // namespace

RastImage* SolidAreaMask(RastImage* copyL0) {
  const int32_t rx = ResolutionState().xDpi, ry = ResolutionState().yDpi;
  const int32_t w1 = copyL0->width / 2, h1 = copyL0->height / 2;
  Bmp a1(RastCreate(w1, h1, kFrame)), a4(RastCreate(w1, h1, kFrame)), drawn(RastCreate(w1, h1, kFrame));
  Bmp d(RastCreate(w1 / 2, h1 / 2, kFrame));
  if (!a1 || !a4 || !drawn || !d) return nullptr;
  if (RastReduce2(copyL0, a1, 1, kConvert) != 0 || RastReduce2(copyL0, a4, 4, kConvert) != 0) return nullptr;
  if (!BlocksDraw(a4, drawn, rx, ry) || RastIsBlank(drawn)) return nullptr;
  Bmp d1(RastClone(d, false)), d2(RastClone(d, false)), d3(RastClone(d, false)), d4(RastClone(d, false));
  if (!d1 || !d2 || !d3 || !d4 || RastReduce2(drawn, d, 4, kConvert) != 0) return nullptr;
  if (MorphOpenLine(d, d1, std::clamp(ry / 15, 1, kMaxLine)) != 0 ||
      MorphOpenN(d1, d2, std::max(1, rx / 40)) != 0 || MorphCloseN(d2, d3, std::max(1, rx / 5)) != 0 ||
      MorphOpenN(d3, d4, std::max(1, rx / 8)) != 0)
    return nullptr;
  // F: the ink under the blocks; R: the ink components reached from them.
  Bmp grown(RastClone(a1, false)), r(RastClone(a1, false));
  if (!grown || !r || RastExpand2(d4, grown, kConvert) != 0) return nullptr;
  RastOp(a1, grown, kRastOpAnd);
  const int64_t n = RastCountBlack(grown);
  RastOp(d4, d2, kRastOpAnd);
  RastClear(grown);
  if (RastExpand2(d2, grown, kConvert) != 0 || SeedFill(grown, a1, r, kSeedFill8) != 0) return nullptr;
  if (int64_t{RastCountBlack(r)} * 10 <= n * 8) return nullptr;
  RastImage* result = r.p;
  r.p = nullptr;
  return result;
}

}  // namespace tvk
