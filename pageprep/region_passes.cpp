// Region passes: overlap and area, inverted zones, type finish, half turn.
#include "pageprep/region_passes.h"

#include <vector>

#include "core/point_list.h"
#include "core/rect_list.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/lifetime_scope.h"
#include "pageprep/page_image_ops.h"
#include "pageprep/region_draw.h"
#include "pageprep/rule_boxes.h"
#include "pageprep/zone_map_merge.h"

namespace tvk {
namespace {

// Works on whole sets of regions: it tests overlap, measures area, flips marked zones in the page
// image, rewrites or deletes types and follows a half turn. The passes first collect handles
// through AllRegions and then change the regions, so no iterator is active while properties change
// or regions are deleted. ZonesInvertMarked gathers its zones in one mask before it touches the
// page.
constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int32_t kInverted = 1, kNormal = 0;
constexpr int32_t kTypeSolid = 16, kTypeRuled = 17, kTypeSkipA = 11, kTypeSkipB = 12;
constexpr int kNoMemory = -2;

// Leaves the box untouched when the region cannot be read or has no points.
bool BoxOf(int handle, RectI16* box) {
  PointList outline{};
  if (RegionPropsGet(handle, 0, nullptr, &outline) <= 0 || outline.count < 1) return false;
  *box = outline.box;
  return true;
}

// The handles of every region (iterator positions kept).
std::vector<int> AllRegions(int iterator) {
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(iterator);
  std::vector<int> handles;
  for (int r = RegionIterNext(iterator); r > 0; r = RegionIterNext(iterator)) handles.push_back(r);
  RegionIterRestore(&saved);
  return handles;
}

}  // namespace

bool RegionsOverlap(int a, int b) {
  RectI16 p{}, q{};
  if (!BoxOf(a, &p) || !BoxOf(b, &q)) return false;
  // Edges are inclusive: a right edge of 10 meets a left edge of 10 but not one of 11.
  return p.left <= q.right && q.left <= p.right && p.top <= q.bottom && q.top <= p.bottom;
}

int64_t RegionArea(int handle) {
  if (RectList* rects = RegionRectList(handle, true)) {
    const int64_t area = RectListArea(rects);
    // The list was built for this call, so it is destroyed before returning.
    RectListDestroy(rects);
    return area;
  }
  PointList outline{};
  if (RegionPropsGet(handle, 0, nullptr, &outline) <= 0 || outline.count < 3) return 0;
  return PolygonArea(&outline);
}

int ZonesInvertMarked(const PrepPageImage& page, int32_t width, int32_t height, int32_t xShift,
                      int32_t yShift) {
  LifetimeScope call(kLifeCall);
  RastImage* mask = nullptr;
  for (int zone : AllRegions(kRegionKindUserZone)) {
    if (RegionPropGet(zone, kRpInversion) != kInverted) continue;
    // Made at the first marked zone, so a failure here returns before any mark has been cleared.
    if (!mask && !(mask = RastCreate(width, height, kFrame))) return kNoMemory;
    RegionDrawImage(zone, mask, xShift, yShift);
    // Clearing the mark keeps a second call from inverting the same zone back.
    RegionPropSet(zone, kRpInversion, kNormal);
  }
  if (!mask) return 0;
  PageXorMask(page, mask, xShift, yShift);
  RastFree(&mask);
  return 0;
}

int ZoneTypesFinish(bool final) {
  std::vector<int> doomed;
  for (int r : AllRegions(kRegionAll)) {
    const int32_t type = RegionPropGet(r, kRpType);
    if (final) {
      // Applies to every region; the caller-added and page-mask exceptions guard only the next
      // test.
      if (type == kTypeSolid) RegionPropSet(r, kRpType, 0);
      if (type == kTypeRuled && !RegionFlagsTest(r, kRfCallerAdded) &&
          RegionPropGet(r, kRpKind) != kRegionKindPageMask)
        RegionPropSet(r, kRpType, 1);
    } else if (type == kRegionTypeProtected || type == kTypeSkipA || type == kTypeSkipB) {
      doomed.push_back(r);
    }
  }
  // Deletion waits until the loop over the handles has finished reading their types.
  for (int r : doomed) RegionDeleteTree(r);
  return 0;
}

int PageTurned180Update(const PrepPageImage& page) {
  RegionsRotate180();
  RuleBoxesRotate180(page.width, page.rows);
  int result = 0;
  // Outlines turned with the page: small zones join their side neighbours
  // again (the page masks, among them the vertical rules, went with the
  // turn).
  if (StateVarGet(kStateShapeKind) == kRegionShapeOutline) {
    ZoneMapResetParents();
    result = ZoneMapMergePass(nullptr);
  }
  // While this mark is set, ZoneMapPaintRegions returns at once and keeps the run lists as they
  // are.
  RegionRunsValidMark();
  return result;
}

}  // namespace tvk
