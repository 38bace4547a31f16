// Region shape access: a region's rectangles as a rectangle list, the part
// of them that no region above covers, and its run list (the map-level
// slot-30 list, or one built from the visible rectangles), with the
// validity mark of the map-level run lists.
#include <algorithm>

#include "core/lifetime_pools.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "core/state_vars.h"
#include "pageprep/auto_zone_build.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/region_covers.h"
#include "pageprep/zone_label_map.h"
#include "pageprep/zone_mask_regions.h"
#include "pageprep/zone_outline_trace.h"
#include "raster/shape_draw.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

constexpr int32_t kLastCoordinate = 32767;  // rectangles hold 16-bit values

bool g_runsValid = false;
int32_t g_pageWidth = 0, g_pageRows = 0;

bool OutlineOf(int handle, PointList* outline) {
  return RegionPropsGet(handle, 0, nullptr, outline) > 0 && outline->points && outline->count > 0;
}

// A rectangle-list region's rectangles painted into the label map.
bool RectsPaint(ZoneLabelMap* map, const RectList* rects, uint16_t label) {
  RastImage* b = RastCreate(map->width, map->height, RastMargins{32, 32, 32, 32});
  if (!b) return false;
  RastDrawBoxes(rects, b, 0, 0, -map->xShift, -map->yShift);
  ZoneMapPaintRuns(b, map, label);
  RastFree(&b);
  return true;
}

}  // namespace

void PageFrameSet(int32_t width, int32_t rows) {
  g_pageWidth = width;
  g_pageRows = rows;
}

RectList* RectListFromArray(int32_t n, const RectI16* rectangles, bool copy, bool owns) {
  if (n <= 0 || !rectangles) return nullptr;
  auto* list = static_cast<RectList*>(PPAlloc(sizeof(RectList)));
  if (!list) return nullptr;
  if (!copy) {
    *list = RectList{static_cast<uint16_t>(owns ? 1 : 0), n, n, const_cast<RectI16*>(rectangles)};
    return list;
  }
  if (RectListInit(list, n, true) != 0) {
    PPFree(list);
    return nullptr;
  }
  std::copy_n(rectangles, n, list->rects);
  list->count = n;
  return list;
}

RectList* RegionRectList(int handle, bool) {
  if (RegionPropGet(handle, kRpShapeKind) != kRegionShapeRectangles) return nullptr;
  PointList outline;
  if (!OutlineOf(handle, &outline) || outline.count < 2) return nullptr;
  // Two corner points per rectangle; the registry's points are never shared
  // with the list, whose layout differs.
  const int32_t n = outline.count / 2;
  RectList* list = static_cast<RectList*>(PPAlloc(sizeof(RectList)));
  if (!list) return nullptr;
  if (RectListInit(list, n, true) != 0) {
    PPFree(list);
    return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) {
    const PointI16 a = outline.points[2 * i], b = outline.points[2 * i + 1];
    list->rects[i] = RectI16{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  list->count = n;
  return list;
}

RectList* RegionVisibleRects(int handle, bool copy) {
  RectList* list = RegionRectList(handle, copy);
  if (!list) return nullptr;
  const int self = RegionIndexChecked(handle);
  PointList own;
  if (!OutlineOf(self, &own)) return list;
  for (const RegionCover* cover : RegionCoversOver(self, RegionPropGet(self, kRpOrder), own.box, *list))
    RectListSubtract(list, &cover->rects);
  return list;
}

RunList* RegionRunList(int handle, bool* owned, int* shift) {
  *owned = false;
  *shift = 0;
  if (RegionPropGet(handle, kRpType) == kRegionTypeProtected) return nullptr;
  if (auto* runs = static_cast<RunList*>(RegionPropGetPtr(handle, kRpRuns))) {
    *shift = RegionRunsShift();
    return runs;
  }
  RectList* rects = RegionVisibleRects(handle, true);
  if (!rects) return nullptr;
  if (g_pageWidth > 0 && g_pageRows > 0)
    RectListClip(rects, RectI16{0, 0, static_cast<int16_t>(std::min(g_pageWidth - 1, kLastCoordinate)),
                                static_cast<int16_t>(std::min(g_pageRows - 1, kLastCoordinate))});
  RunList* runs = rects->count > 0 ? RunListFromRectsNew(rects) : nullptr;
  RectListDestroy(rects);
  if (runs && runs->runCount < 1) {
    RunListFree(runs);
    PPFree(runs);
    runs = nullptr;
  }
  *owned = runs != nullptr;
  return runs;
}

void RegionShapesChanged() { g_runsValid = false; }

void RegionRunsValidMark() { g_runsValid = true; }

bool RegionRunsValid() { return g_runsValid; }

int ZoneMapPaintRegions() {
  if (g_runsValid) return 0;
  // Rectangle shape mode (the module's): readers build run lists from the
  // rectangles, so only the regions' own lists are dropped; the page masks
  // keep theirs.
  if (StateVarGet(kStateShapeKind) == kRegionShapeRectangles) {
    for (int r = RegionIterNext(kRegionAll); r > 0; r = RegionIterNext(kRegionAll))
      if (RegionPropGet(r, kRpKind) != kRegionKindPageMask && RegionPropGetPtr(r, kRpRuns))
        RegionPropSetPtr(r, kRpRuns, nullptr);
    return 0;
  }
  // Outline mode: every region is painted into the label map in the order
  // of its key, a later one over an earlier, and the labels become the
  // regions' run lists.
  ZoneLabelMap* map = ZoneMapGet();
  if (!map || ZoneLabelMapReset(map, 0) != 0) return kErrPageInParts;
  for (int h : RegionHandlesOf(kRegionOrderedB)) {
    const int32_t kind = RegionPropGet(h, kRpKind);
    PointList outline;
    if ((kind == kRegionKindUserZone && RegionPropGet(h, kRpType) == kRegionTypeProtected) ||
        kind == kRegionKindPageMask || !OutlineOf(h, &outline))
      continue;
    const auto label = static_cast<uint16_t>(kind == kRegionKindHeaderFooter ? 0 : h);
    if (RectList* rects = RegionRectList(h, true)) {
      const bool painted = RectsPaint(map, rects, label);
      RectListDestroy(rects);
      if (!painted) return kErrOutlinePaint;
    } else if (ZoneMapPaintOutline(map, outline, label, kind, true) != 0) {
      return kErrOutlinePaint;
    }
    ++map->zoneCount;
    map->highestLabel = std::max<int16_t>(map->highestLabel, static_cast<int16_t>(h));
  }
  if (ZoneMapPaintMasks(map) != 0 || ZoneMapToRegionRuns(map) != 0) return kErrPageInParts;
  RegionRunsValidMark();
  return 0;
}

}  // namespace tvk
