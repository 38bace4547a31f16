// The zoning attempt over the page masks, its retries, and the merge
// passes in their order.
#include "pageprep/auto_zone_build.h"

#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "core/rect_list.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_state.h"
#include "pageprep/ruled_blocks.h"
#include "pageprep/zone_map_merge.h"
#include "pageprep/zone_mask_copies.h"
#include "pageprep/zone_outline_trace.h"
#include "pageprep/zone_rows_join.h"
#include "raster/shape_draw.h"

namespace tvk {

namespace {

// Turns page masks into zone regions through one shared label map, whose cells hold 0, the
// zoning-allowed value or a region handle. AutoZoneAttempts calls AutoZoneBuild, again on grown
// masks if handles run out, and AutoZoneBuild wraps AttemptOnMap in the hiding and restoring of
// picture areas. Inside an attempt the order is fixed: mark where tracing may go, trace the masks,
// paint kept regions over the result, merge, then turn labels into run lists. The registry and the
// map describe the same zones, so a step that changes one relies on the other being up to date.
constexpr int32_t kKindVerticalRule = 3515, kKindHorizontalRule = 3516;
constexpr int32_t kTypeTopBand = 4, kTypeFromVerticalRule = 11, kTypeFromHorizontalRule = 12;
constexpr int32_t kTypeSolid = 16, kTypeReverseTracing = 3518, kTypeHiddenArea = 3519;
// Masks of types 5 and 6 can be cut out of the regions they overlap before they become picture
// areas; type 14 becomes a picture area without any cutting.
constexpr int32_t kTypeMaskA = 5, kTypeMaskB = 6, kTypeMaskC = 14;
constexpr uint16_t kZoningAllowed = 2501;
constexpr int kRulesRegion = 2501;
constexpr int kRetryTable = 2501;
constexpr int kMaxRetries = 5;
constexpr RastMargins kFrame{32, 32, 32, 32};

bool RectangleMode() { return StateVarGet(kStateShapeKind) == kRegionShapeRectangles; }

bool OutlineOf(int h, PointList* o) {
  return RegionPropsGet(h, 0, nullptr, o) == h && o->points && o->count > 0;
}

void Widen(ZoneExtent& e, const RectI16& b) {
  e.x0 = std::min(e.x0, b.left), e.x1 = std::max(e.x1, b.right);
  e.y0 = std::min(e.y0, b.top), e.y1 = std::max(e.y1, b.bottom);
}

// The top band shares the text zone kind but does not count here. A page with only a top band is
// therefore open to zoning everywhere, and the band keeps its region.
bool IsUserZone(int32_t kind, int32_t type) {
  return kind == kKindHorizontalRule || kind == kKindVerticalRule ||
         (kind == kRegionKindUserZone && type != kTypeTopBand);
}

// The existing zones painted as where zoning may happen (or not, for header
// or footer zones and the top band) and removed.
int PaintAndRemoveZones(ZoneLabelMap* map) {
  RastImage* bitmaps[2] = {nullptr, nullptr};  // exclusion, inclusion
  int result = 0;
  for (int h : RegionHandlesOf(kRegionOrderedB)) {
    const int32_t kind = RegionPropGet(h, kRpKind), type = RegionPropGet(h, kRpType);
    if (kind != kKindHorizontalRule && kind != kKindVerticalRule && kind != kRegionKindUserZone &&
        kind != kRegionKindHeaderFooter)
      continue;
    const bool allowed = kind != kRegionKindHeaderFooter && type != kTypeTopBand;
    if (RegionPropGet(h, kRpShapeKind) == kRegionShapeRectangles) {
      // Rectangle-shaped zones are collected in two bitmaps at map size, created on first use,
      // while outline-shaped zones are painted into the map at once.
      RastImage*& b = bitmaps[allowed ? 1 : 0];
      if (!b) b = RastCreate(map->width, map->height, kFrame);
      if (RectList* rects = RegionRectList(h, true); rects && b) {
        RastDrawBoxes(rects, b, 0, 0, -map->xShift, -map->yShift);
        RectListDestroy(rects);
      }
    } else if (PointList o{}; OutlineOf(h, &o)) {
      // The kind passed here has no effect, because ZoneMapPaintOutline looks at it only when grow
      // is true.
      if ((result = ZoneMapPaintOutline(map, o, allowed ? kZoningAllowed : 0, kRegionKindHeaderFooter,
                                        false)) != 0)
        break;
    }
    RegionDeleteTree(h);
  }
  // Inclusion goes in before exclusion, so a cell covered by rectangles of both sorts ends as 0
  // and is not zoned.
  if (bitmaps[1]) ZoneMapPaintRuns(bitmaps[1], map, kZoningAllowed);
  if (bitmaps[0]) ZoneMapPaintRuns(bitmaps[0], map, 0);
  RastFree(&bitmaps[0]);
  RastFree(&bitmaps[1]);
  return result;
}

// The caller's regions and the top band painted with their own handles.
int PaintCallerRegions(ZoneLabelMap* map) {
  for (int h : RegionHandlesOf(kRegionOrderedB)) {
    const bool caller = RegionFlagsTest(h, kRfCallerAdded) > 0 || RegionPropGet(h, kRpType) == kTypeTopBand;
    PointList o{};
    // Rectangle-shaped regions and those without points are skipped, so they add nothing to the
    // map's zone count or highest label.
    if (!caller || RegionPropGet(h, kRpShapeKind) == kRegionShapeRectangles || !OutlineOf(h, &o)) continue;
    if (ZoneMapPaintOutline(map, o, static_cast<uint16_t>(h), RegionPropGet(h, kRpKind), true) != 0)
      return kAzPaintFailed;
    ++map->zoneCount;
    map->highestLabel = std::max<int16_t>(map->highestLabel, static_cast<int16_t>(h));
  }
  return 0;
}

// The reverse-video zones (read inverted) and the solid blocks, traced
// anywhere. 0 or the tracing's code.
int TraceReverseAndSolid(ZoneWorkMasks& m, ZoneLabelMap* map) {
  if (!m.reverse && !m.solid) return 0;
  // Tracing works in cells marked as allowed, so the empty cells are opened for it; cells that
  // already carry a handle keep it.
  PixmapReplaceValue(map->labels, 0, kZoningAllowed);
  int r = 0;
  if (m.reverse) {
    // Type 3518 is a temporary mark that tells the regions traced just now from the text zones
    // already present. It goes back to 0 once the inversion property is set.
    r = ZoneMapTraceRegions(m.reverse, map, kZmMarkAll, kRegionKindUserZone, kTypeReverseTracing);
    for (int h : RegionHandlesOf(kRegionKindUserZone))
      if (r == 0 && RegionPropGet(h, kRpType) == kTypeReverseTracing) {
        RegionPropSet(h, kRpInversion, 1);
        RegionPropSet(h, kRpType, 0);
      }
  }
  if (r == 0 && m.solid) r = ZoneMapTraceRegions(m.solid, map, kZmMarkAll, kRegionKindUserZone, kTypeSolid);
  if (r == 0) PixmapReplaceValue(map->labels, kZoningAllowed, 0);
  return r;
}

// The horizontal or vertical origin survives only in the type, 12 or 11, once the kind has become
// that of a text zone.
void RuleZonesToText() {
  for (int h : RegionHandlesOf(kRegionAll)) {
    const int32_t kind = RegionPropGet(h, kRpKind);
    if (kind != kKindHorizontalRule && kind != kKindVerticalRule) continue;
    RegionPropSet(h, kRpKind, kRegionKindUserZone);
    RegionPropSet(h, kRpType, kind == kKindHorizontalRule ? kTypeFromHorizontalRule : kTypeFromVerticalRule);
  }
}

// Steps of one attempt between hiding the picture areas and restoring them.
int AttemptOnMap(const ZoneMaskFlags& flags, ZoneWorkMasks& masks, ZoneLabelMap* map) {
  bool userZone = false, headerFooter = false;
  for (int h : RegionHandlesOf(kRegionOrderedB)) {
    const int32_t kind = RegionPropGet(h, kRpKind);
    userZone = userZone || IsUserZone(kind, RegionPropGet(h, kRpType));
    headerFooter = headerFooter || kind == kRegionKindHeaderFooter;
  }
  // With user zones zoning happens only inside them: the map starts empty.
  if (ZoneLabelMapReset(map, userZone ? 0 : kZoningAllowed) != 0) return kAzNoImage;
  // Without user zones but with a header or footer, the map starts as allowed everywhere and the
  // painting only takes the excluded areas out.
  if (userZone || headerFooter)
    if (const int r = PaintAndRemoveZones(map)) return r;
  if (const int r = ZoneMasksToRegions(flags, masks, map)) return r;
  // Cells the tracing left unclaimed still hold the allowed value; they must become 0 before the
  // merge passes, which would otherwise meet a label that is no zone's handle.
  PixmapReplaceValue(map->labels, kZoningAllowed, 0);
  if (const int r = PaintCallerRegions(map)) return r;
  // Painting the caller's regions can overwrite every cell of a traced region, so regions without
  // cells are dropped before merging.
  if (ZoneMapDropAbsentRegions(map) != 0 || ZoneMapPaintMasks(map) != 0) return kAzPassFailed;
  PageMasksSave(masks.text, masks.pictures, flags.text, flags.pictures);
  ZoneMapResetParents();
  // A failure in the merge passes is reported as -4 whatever its own code, so it ends the attempts
  // instead of starting a retry.
  if (ZoneMapBuild(masks) != 0) return kAzPassFailed;
  ZonesDeleteType18();
  for (const int32_t kind :
       {int32_t{kRegionKindUserZone}, kKindHorizontalRule, kKindVerticalRule, int32_t{kRegionKindPicture}})
    if (ZoneMapConvertUserZones(kind) != 0) return kAzPassFailed;
  // These zones are traced after the merge passes and so are not joined by them. The tracing's
  // code is passed on unchanged, which lets a shortage of handles here cause a retry too.
  if (const int r = TraceReverseAndSolid(masks, map)) return r;
  RegionRunsValidMark();
  RuleZonesToText();
  return ZoneMapToRegionRuns(map) == 0 ? 0 : kAzFailed;
}

}  // namespace

int ZoneMapPaintOutline(ZoneLabelMap* map, const PointList& outline, uint16_t value, int32_t kind,
                        bool grow) {
  RowWriter writer{};
  if (RowWriterPixmap(&writer, map->labels, value) != 0) return kAzPaintFailed;
  const int filled = PolygonFillRows(outline.points, outline.count, &writer, map->xShift, map->yShift, 0, 0,
                                     map->width, map->height);
  // The writer is released before the fill result is looked at, so the failure path frees it as
  // well.
  RowWriterFree(&writer);
  if (filled != 0) return kAzPaintFailed;
  if (grow) {
    const auto clampX = [&](int32_t v) { return static_cast<int16_t>(std::clamp(v, 0, map->width - 1)); };
    const auto clampY = [&](int32_t v) { return static_cast<int16_t>(std::clamp(v, 0, map->height - 1)); };
    // The box is reduced to cells and clamped to the map: with a shift of 3 and a width of 100, a
    // right edge of 805 gives cell 100, which becomes 99.
    const RectI16 b{clampX(outline.box.left >> map->xShift), clampY(outline.box.top >> map->yShift),
                    clampX(outline.box.right >> map->xShift), clampY(outline.box.bottom >> map->yShift)};
    Widen(map->extent, b);
    if (kind == kRegionKindUserZone) Widen(map->zoneExtent, b);
  }
  return 0;
}

// A missing region, a missing run list or a failed bitmap just leaves the junctions unpainted;
// none of them stops the attempt.
int ZoneMapPaintMasks(ZoneLabelMap* map) {
  if (RegionPropGet(kRulesRegion, kRpKind) != kRegionKindPageMask) return 0;
  const auto* runs = static_cast<const RunList*>(RegionPropGetPtr(kRulesRegion, kRpRuns));
  if (!runs) return 0;
  RastImage* b = RastCreate(map->width, map->height, kFrame);
  if (!b) return 0;
  RastDrawRuns(runs, b, 0, 0, -ZoneMapShiftXAt(1), 0);
  ZoneMapPaintRuns(b, map, 0);
  RastFree(&b);
  return 0;
}

// The area's former type is overwritten, so AreasRestoreFromMasks gives it back with type 0.
void AreasHideAsMasks() {
  for (int h : RegionHandlesOf(kRegionKindPicture)) {
    RegionPropSet(h, kRpKind, kRegionKindPageMask);
    RegionPropSet(h, kRpType, kTypeHiddenArea);
  }
}

void AreasRestoreFromMasks() {
  const std::vector<int> masks = RegionHandlesOf(kRegionKindPageMask);
  if (masks.empty()) return;
  for (int m : masks) {
    const int32_t type = RegionPropGet(m, kRpType);
    PointList mo{};
    if (!OutlineOf(m, &mo) || !(type == kTypeMaskA || type == kTypeMaskB || type == kTypeHiddenArea) ||
        RegionPropGet(m, kRpBelowFlag) == 1)
      continue;
    RectList* cut = RegionRectList(m, true);
    if (!cut) continue;
    std::vector<int> emptied;
    for (int g : RegionHandlesOf(kRegionAll)) {
      PointList go{};
      // Page masks are passed over as targets, so hidden areas that overlap do not cut pieces out
      // of one another.
      if (g == m || RegionPropGet(g, kRpType) == kRegionTypeProtected ||
          RegionPropGet(g, kRpKind) == kRegionKindPageMask || !OutlineOf(g, &go) ||
          !RectsOverlap(go.box, mo.box))
        continue;
      RectList* rects = RegionRectList(g, true);
      if (!rects) continue;
      if (RectListSubtract(rects, cut)) {
        if (rects->count == 0) {
          // Regions with nothing left are only noted here and deleted after the loop, so the
          // registry does not lose regions while its handles are being walked.
          emptied.push_back(g);
        } else if (PointList shaped{}; RectListToPointList(rects, &shaped, true) == 0) {
          RegionPropsSet(g, 0, nullptr, &shaped);
          MemFree(shaped.points);
          // The stored run list described the shape before the cut, so it is cleared along with
          // the change of outline.
          RegionPropSetPtr(g, kRpRuns, nullptr);
        }
      }
      RectListDestroy(rects);
    }
    RectListDestroy(cut);
    for (int g : emptied) RegionDeleteTree(g);
  }
  // The kinds change back in a second loop, after all the cutting. Done earlier, a restored area
  // would no longer be a page mask and later masks would cut it.
  for (int m : masks) {
    const int32_t type = RegionPropGet(m, kRpType);
    if (type != kTypeMaskA && type != kTypeMaskB && type != kTypeHiddenArea && type != kTypeMaskC) continue;
    RegionPropSet(m, kRpKind, kRegionKindPicture);
    if (type == kTypeHiddenArea) RegionPropSet(m, kRpType, 0);
  }
}

// Each pass runs only while the code is still 0, so the first failure is the one returned. Picture
// areas are converted after the contained and tested merges, and the merge by kind runs twice, the
// second time on what the neighbour and map merges produced.
int ZoneMapBuild(ZoneWorkMasks& m) {
  ZoneLabelMap* map = ZoneMapGet();
  int r = 0;
  for (const int32_t kind : {int32_t{kRegionKindUserZone}, kKindHorizontalRule, kKindVerticalRule})
    if (r == 0) r = ZoneMapConvertUserZones(kind);
  if (r == 0) r = ZoneMergeContained();
  if (r == 0) r = ZoneMergeTested(m.aux, m.pictures);
  if (r == 0) r = ZoneMapConvertUserZones(kRegionKindPicture);
  if (r == 0) r = RuledBlocksBuild();
  if (r == 0) r = ZoneRowsJoin();
  if (r == 0) r = ZoneMergeByKind();
  // Neighbours are merged only when the horizontal rule mask holds ink and the alternative passes
  // are off.
  if (r == 0 && m.hrules && !RastIsBlank(m.hrules) && !PagePrepAltPasses()) r = ZoneMergeNeighbours(map);
  if (r == 0) r = ZoneMapMergePass(m.vrules);
  if (r == 0) r = ZoneMergeByKind();
  // The parent table is resolved even after a failure, but the labels are rewritten only when
  // every pass succeeded.
  const bool relabel = ZoneParentsResolve();
  if (r != 0) return r;
  if (relabel && map) ZoneMapRelabel(map);
  return 0;
}

int AutoZoneBuild(const ZoneMaskFlags& flags, ZoneWorkMasks& masks) {
  ZoneLabelMap* map = ZoneMapGet();
  if (!map) return kAzNoImage;
  PageMasksRelease();
  // Picture areas stay hidden only while the attempt runs, whatever its end.
  const bool hide = RectangleMode();
  // The shape mode is read once, so hiding and restoring are decided by the same value.
  if (hide) AreasHideAsMasks();
  const int result = AttemptOnMap(flags, masks, map);
  if (hide) AreasRestoreFromMasks();
  PageMasksRelease();
  return result;
}

int AutoZoneAttempts(const ZoneMaskFlags& flags, ZoneWorkMasks& masks) {
  std::vector<uint16_t> existed;
  RegionsMarkExisting(existed, kRetryTable);
  int result = AutoZoneBuild(flags, masks);
  // Only the code for exhausted handles leads to another attempt; -4 or -250, for example, ends
  // the loop at once and is returned as -800.
  for (int k = 1; result == kAzNoHandle && k <= kMaxRetries; ++k) {
    // The failed attempt's regions go first, which gives their handles back. Grown masks then let
    // nearby ink run together into fewer regions.
    RegionsDeleteUnmarked(existed, kRetryTable);
    ZoneMasksGrow(flags, masks, k);
    result = AutoZoneBuild(flags, masks);
  }
  if (result == kAzNoHandle) RegionsDeleteUnmarked(existed, kRetryTable);
  return result == 0 ? 0 : kAzFailed;
}

}  // namespace tvk
