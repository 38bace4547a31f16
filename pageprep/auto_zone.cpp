// Automatic zoning of a page without host zones: the layout cuts of the
// page's ink grid drawn as the text mask, the zoning attempts over the
// masks, and the zones put in the cuts' reading order and, in rectangle
// shape mode, given the rectangles readers build run lists from.
#include "pageprep/auto_zone.h"

#include <algorithm>

#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/auto_zone_build.h"
#include "pageprep/page_pipeline.h"
#include "pageprep/prep_state.h"
#include "pageprep/zone_ink_grid.h"
#include "pageprep/zone_mask_regions.h"

namespace tvk {
namespace {

constexpr int32_t kTypeTopBand = 4;
constexpr int32_t kKindVRuleZone = 3515, kKindHRuleZone = 3516;
constexpr int kZoningFailed = -800;

bool IsUserZone(int handle) {
  const int32_t kind = RegionPropGet(handle, kRpKind);
  if (kind == kKindVRuleZone || kind == kKindHRuleZone) return true;
  return kind == kRegionKindUserZone && RegionPropGet(handle, kRpType) != kTypeTopBand;
}

// The cut boxes drawn at the label map's resolution into the cleared mask.
void BoxesDraw(const std::vector<ZoneBox>& zones, RastImage* mask, const ZoneLabelMap& map) {
  RastClear(mask);
  for (const ZoneBox& z : zones) {
    const int32_t x0 = std::max(z.left >> map.xShift, 0),
                  x1 = std::min(z.right >> map.xShift, mask->width - 1);
    const int32_t y0 = std::max(z.top >> map.yShift, 0),
                  y1 = std::min(z.bottom >> map.yShift, mask->height - 1);
    for (int32_t y = y0; y <= y1; ++y)
      RastSetRowSpan(mask, x0 + mask->marginLeft, x1 + mask->marginLeft, y + mask->marginTop);
  }
}

int64_t Overlap(const RectI16& a, const ZoneBox& b) {
  const int64_t w = std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left) + 1;
  const int64_t h = std::min<int32_t>(a.bottom, b.bottom) - std::max<int32_t>(a.top, b.top) + 1;
  return w > 0 && h > 0 ? w * h : 0;
}

// The box of the cuts whose middles lie in the zone's box: the zone without
// the cells that drawing the cuts at the map's scale added; the zone's own
// box when none does.
RectI16 CutsBox(const RectI16& zone, const std::vector<ZoneBox>& cuts) {
  int32_t left = 32767, top = 32767, right = -1, bottom = -1;
  for (const ZoneBox& c : cuts) {
    const int32_t mx = (c.left + c.right) / 2, my = (c.top + c.bottom) / 2;
    if (mx < zone.left || mx > zone.right || my < zone.top || my > zone.bottom) continue;
    left = std::min(left, c.left), top = std::min(top, c.top);
    right = std::max(right, c.right), bottom = std::max(bottom, c.bottom);
  }
  if (right < 0) return zone;
  return RectI16{static_cast<int16_t>(std::max<int32_t>(zone.left, left)),
                 static_cast<int16_t>(std::max<int32_t>(zone.top, top)),
                 static_cast<int16_t>(std::min<int32_t>(zone.right, right)),
                 static_cast<int16_t>(std::min<int32_t>(zone.bottom, bottom))};
}

// Each text zone's place in the reading order is that of the cut it covers
// most; in rectangle shape mode its outline becomes the box of its cuts,
// clipped to the page, as a one-rectangle list. False when a region cannot
// be updated.
bool ZonesFinish(const std::vector<ZoneBox>& cuts, int32_t pageWidth, int32_t pageRows) {
  const bool rectangles = StateVarGet(kStateShapeKind) == kRegionShapeRectangles;
  for (int h : RegionHandlesOf(kRegionKindUserZone)) {
    PointList outline{};
    if (RegionPropsGet(h, 0, nullptr, &outline) != h) return false;
    int32_t order = 0;
    int64_t best = -1;
    for (size_t i = 0; i < cuts.size(); ++i)
      if (const int64_t o = Overlap(outline.box, cuts[i]); o > best)
        best = o, order = static_cast<int32_t>(i);
    const RectI16 cut = CutsBox(outline.box, cuts);
    const RectI16 box{std::max<int16_t>(cut.left, 0), std::max<int16_t>(cut.top, 0),
                      static_cast<int16_t>(std::min<int32_t>(cut.right, pageWidth - 1)),
                      static_cast<int16_t>(std::min<int32_t>(cut.bottom, pageRows - 1))};
    PointI16 corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    const PointList rect{2, box, corners};
    const PropRecord props[2] = {{kRpHostZoneIndex, order, 0, nullptr},
                                 {kRpShapeKind, kRegionShapeRectangles, 0, nullptr}};
    if (RegionPropsSet(h, rectangles ? 2 : 1, props, rectangles ? &rect : nullptr) != h) return false;
    if (rectangles) RegionPropSetPtr(h, kRpRuns, nullptr);
  }
  return true;
}

}  // namespace

bool UserZonePresent() {
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionAll);
  bool found = false;
  for (int r = RegionIterNext(kRegionAll); r > 0 && !found; r = RegionIterNext(kRegionAll))
    found = IsUserZone(r);
  RegionIterRestore(&saved);
  return found;
}

std::vector<ZoneBox> AutoZoneBoxes(const uint8_t* bits, int32_t width, int32_t rows, int32_t bytesPerRow,
                                   int32_t xResolution, int32_t yResolution) {
  const ZoneInkGrid grid = ZoneInkGridBuild(bits, width, rows, bytesPerRow, xResolution, yResolution);
  return PageLayoutCut(grid, width, rows, kAutoZoneMax);
}

int AutoZoneRun(bool pictures, bool text, bool hrules, bool vrules) {
  if (!text || UserZonePresent()) return 0;
  const PrepPageImage& page = PrepPage();
  const ZoneLabelMap* map = ZoneMapGet();
  RastImage* textMask = PrepWorkGet(kMaskText);
  if (page.width > 32767 || page.rows > 32767 || !map || !textMask) return kZoningFailed;
  const std::vector<ZoneBox> cuts =
      AutoZoneBoxes(page.bits, page.width, page.rows, page.bytesPerRow, page.xResolution, page.yResolution);
  BoxesDraw(cuts, textMask, *map);
  ZoneWorkMasks masks{textMask,
                      nullptr,
                      PrepWorkGet(kMaskHRule),
                      PrepWorkGet(kMaskVRule),
                      PrepWorkGet(kMaskPicture),
                      PrepWorkGet(kMaskReverseVideo),
                      nullptr,
                      PrepWorkGet(kMaskAux)};
  if (AutoZoneAttempts(ZoneMaskFlags{pictures, text, hrules, vrules}, masks) != 0) return kZoningFailed;
  return ZonesFinish(cuts, page.width, page.rows) ? 0 : kZoningFailed;
}

}  // namespace tvk
