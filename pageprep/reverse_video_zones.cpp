// The reverse-video update of zones set to detection.
#include "pageprep/reverse_video_zones.h"

#include <algorithm>
#include <vector>

#include "core/lifetime_pools.h"
#include "core/point_list.h"
#include "core/rect_list.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "pageprep/lifetime_scope.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/region_draw.h"
#include "pageprep/region_passes.h"
#include "pageprep/resolution.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_runs.h"
#include "raster/rast_stats.h"
#include "raster/raster_start.h"
#include "raster/shape_draw.h"
#include "raster/strel.h"

namespace tvk {
namespace {

// Decides for each user zone set to detection whether it is read inverted. The zones are collected
// first; ZoneUpdate then compares the reverse-video mask R with the page copy P inside each one,
// writes the verdict to the zone's inversion property and, for an inverted zone, moves its pixels
// from R into its shape. The work is done at label map scale with the shifts of
// ResolutionReduction, so the page's resolution must be settled beforehand. As R shrinks with each
// inverted zone, the order of overlapping zones matters.
constexpr int32_t kDetect = 2, kInverted = 1, kNormal = 0;
constexpr int kSquare3 = 1, kBar3x2 = 11;
constexpr int kEightConnected = 4;
constexpr int32_t kLongestGap = 10;
constexpr int kNoMemory = -2;

// Frees the four work images on every way out of ZoneUpdate, including a return halfway through
// creating them, when the rest are still null.
struct Work {
  RastImage* b[4] = {};
  ~Work() {
    for (RastImage*& i : b) RastFree(&i);
  }
};

int64_t BlackInBox(const RastImage* image, const RectI16& box) {
  int64_t n = 0;
  for (int32_t y = box.top; y <= box.bottom; ++y) {
    const uint8_t* row = RastImageStart(image, y);
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted down by 5.
    // The box bounds are inclusive and must lie inside the image, which MapBox sees to.
    for (int32_t x = box.left; x <= box.right; ++x) n += (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return n;
}

// The zone's box at map scale clipped to the mask; false when empty.
bool MapBox(int zone, const RastImage* r, int32_t xs, int32_t ys, RectI16* out) {
  PointList outline{};
  if (RegionPropsGet(zone, 0, nullptr, &outline) <= 0 || outline.count < 1) return false;
  const RectI16& b = outline.box;
  *out = {static_cast<int16_t>(std::max(0, b.left >> xs)), static_cast<int16_t>(std::max(0, b.top >> ys)),
          static_cast<int16_t>(std::min<int32_t>(b.right >> xs, r->width - 1)),
          static_cast<int16_t>(std::min<int32_t>(b.bottom >> ys, r->height - 1))};
  return out->left <= out->right && out->top <= out->bottom;
}

// The zone's shape becomes the reverse-video part I: an outline region gets
// I's runs (page pixels across, map rows) as its run list, a rectangle-list
// region I's rectangles of cells, each covering its cells' page pixels, as
// its outline.
int ShapeFromImage(int zone, RastImage* image, int32_t xs, int32_t ys) {
  if (RegionPropGet(zone, kRpShapeKind) == kRegionShapeOutline) {
    // The run list stays with the zone after this call, so it is allocated with permanent
    // lifetime. It is freed here only if filling it fails; after RegionPropSetPtr it must not be
    // freed here.
    LifetimeScope permanent(kLifePerm);
    auto* list = static_cast<RunList*>(PPAlloc(sizeof(RunList)));
    if (!list) return kNoMemory;
    *list = RunList{};
    if (RastToRuns(image, list) != 0) {
      PPFree(list);
      return kNoMemory;
    }
    // Only the x direction is scaled; the rows stay map rows.
    RunListScaleUp(list, xs, 0, 0);
    RegionPropSetPtr(zone, kRpRuns, list);
    return 0;
  }
  RunList runs{};
  if (RastToRuns(image, &runs) != 0) return kNoMemory;
  RectList* rects = RunListToRectListNew(&runs, 0, 0, 0, 0);
  RunListFree(&runs);
  if (!rects) return kNoMemory;
  std::vector<PointI16> points;
  for (int32_t i = 0; i < rects->count; ++i) {
    // Each rectangle of cells covers its cells' page pixels whole.
    const RectI16& r = rects->rects[i];
    points.push_back({static_cast<int16_t>(r.left << xs), static_cast<int16_t>(r.top << ys)});
    // The corner is the last pixel inside, not one past it: cells 5 to 7 at shift 3 cover pixels
    // 40 to 63.
    points.push_back(
        {static_cast<int16_t>(((r.right + 1) << xs) - 1), static_cast<int16_t>(((r.bottom + 1) << ys) - 1)});
  }
  RectListDestroy(rects);
  // Without rectangles the zone keeps its old outline, and this counts as success.
  if (points.empty()) return 0;
  // The outline borrows the vector's storage, so points must live until RegionPropsSet returns.
  PointList outline{static_cast<int32_t>(points.size()), {}, points.data()};
  PointListBounds(&outline);
  return RegionPropsSet(zone, 0, nullptr, &outline) > 0 ? 0 : kNoMemory;
}

// One zone set to detection: its new inversion property, and the reverse
// video taken out of R when it is read inverted.
int ZoneUpdate(int zone, RastImage* R, RastImage* P, int32_t xs, int32_t ys) {
  RectI16 box{};
  if (!MapBox(zone, R, xs, ys, &box)) return 0;
  const int64_t r = BlackInBox(R, box);
  // The zone stays set to detection when its box holds no reverse video or less than 80% as much
  // as page ink: 1000 ink pixels need 800 in R.
  if (r == 0 || 10 * r < 8 * BlackInBox(P, box)) return 0;
  Work w;
  for (RastImage*& b : w.b)
    if (!(b = RastClone(R, false))) return kNoMemory;
  RastImage *I = w.b[0], *J = w.b[1], *K = w.b[2], *M = w.b[3];
  RastClear(I);
  RegionDrawImage(zone, I, xs, ys);
  RastOp(I, J, kRastOpCopy);
  // J is now the page ink inside the zone's shape. It has to stay unchanged until the leftover
  // test below.
  RastOp(P, J, kRastOpAnd);
  if (MorphClose(J, K, StrelGetStd(kSquare3)) != 0 || RastRunFilterRangeH(K, M, kLongestGap, 0) != 0)
    return kNoMemory;
  // c1 counts the zone's ink after closing and bridging, c2 the part of it that lies in R.
  const int64_t c1 = RastCountBlack(M);
  RastOp(M, K, kRastOpCopy);
  RastOp(R, K, kRastOpAnd);
  const int64_t c2 = RastCountBlack(K);
  // With c1 at 1000, a c2 of 900 or less makes the zone normal.
  if (100 * c2 <= 90 * c1) {
    RegionPropSet(zone, kRpInversion, kNormal);
    return 0;
  }
  // Between 90% and 99.9% the stray ink needs a closer look. With c1 at 10000, a c2 of 9989 comes
  // here and 9990 goes to the plain AND below.
  if (1000 * c2 < 999 * c1) {
    if (MorphFillHoles(M, K, kEightConnected) != 0) return kNoMemory;
    RastOp(I, K, kRastOpAnd);
    RastClear(I);
    // A copy serves as the seed, so R stays as it is whatever the reconstruction does to its seed.
    RastImage* seed = RastClone(R, true);
    if (!seed) return kNoMemory;
    const int rec = MorphReconstruct(seed, K, I, kEightConnected, 4);
    RastFree(&seed);
    if (rec != 0) return kNoMemory;
    RastOp(I, J, kRastOpAndNot);
    if (MorphOpen(J, K, StrelGetStd(kBar3x2)) != 0) return kNoMemory;
    if (!RastIsBlank(K)) {
      RegionPropSet(zone, kRpInversion, kNormal);
      return 0;
    }
  } else {
    RastOp(R, I, kRastOpAnd);
  }
  RegionPropSet(zone, kRpInversion, kInverted);
  // From here the property and R are already changed, so a failure in ShapeFromImage leaves them
  // that way.
  RastOp(I, R, kRastOpAndNot);
  return ShapeFromImage(zone, I, xs, ys);
}

}  // namespace

int ReverseVideoZonesUpdate(RastImage* reverseVideo, RastImage* pageCopy) {
  if (!reverseVideo || !pageCopy) return 0;
  // The boxes are clipped to the mask alone but also read from the page copy, so both must have
  // the same layout.
  if (!RastSameLayout(reverseVideo, pageCopy) || RasterElementsEnsure() != 0) return kNoMemory;
  ZoneMapPaintRegions();
  int32_t xs = 0, ys = 0;
  ResolutionReduction(&xs, &ys);
  LifetimeScope call(kLifeCall);
  RegionIterState saved;
  // The region iterator's state is shared, so the caller's position is saved here and put back
  // before any zone is changed.
  RegionIterSave(&saved);
  RegionIterReset(kRegionKindUserZone);
  std::vector<int> zones;
  for (int z = RegionIterNext(kRegionKindUserZone); z > 0; z = RegionIterNext(kRegionKindUserZone))
    if (RegionPropGet(z, kRpInversion) == kDetect) zones.push_back(z);
  RegionIterRestore(&saved);
  int result = 0;
  // The first failure stops further zones, but the closing calls below still run for those already
  // updated.
  for (int z : zones)
    if (result == 0) result = ZoneUpdate(z, reverseVideo, pageCopy, xs, ys);
  RegionRunsValidMark();
  ZoneTypesFinish(true);
  return result;
}

}  // namespace tvk
