// The zoning attempt: the page's ink grid, the layout cuts, and one
// rectangle-list region per zone.
#include "pageprep/auto_zone.h"

#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/prep_state.h"
#include "pageprep/zone_ink_grid.h"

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

// A text zone over the box, read in the given place, in the module's
// region shape: a rectangle list, or the outline of the box's corners.
bool ZoneRegionAdd(const ZoneBox& z, int32_t order) {
  const auto left = static_cast<int16_t>(z.left), top = static_cast<int16_t>(z.top);
  const auto right = static_cast<int16_t>(z.right), bottom = static_cast<int16_t>(z.bottom);
  const int32_t shape = StateVarGet(kStateShapeKind);
  PointI16 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  if (shape == kRegionShapeRectangles) corners[1] = corners[2];
  PointList outline{shape == kRegionShapeRectangles ? 2 : 4, RectI16{left, top, right, bottom}, corners};
  const PropRecord props[4] = {{kRpKind, kRegionKindUserZone, 0, nullptr},
                               {kRpHostZoneIndex, order, 0, nullptr},
                               {kRpInversion, 0, 0, nullptr},
                               {kRpShapeKind, shape, 0, nullptr}};
  return RegionAdd(kRegionNew, 4, props, &outline) > 0;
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

int AutoZoneRun(bool, bool text, bool, bool) {
  if (!text || UserZonePresent()) return 0;
  const PrepPageImage& page = PrepPage();
  if (page.width > 32767 || page.rows > 32767) return kZoningFailed;
  const std::vector<ZoneBox> zones =
      AutoZoneBoxes(page.bits, page.width, page.rows, page.bytesPerRow, page.xResolution, page.yResolution);
  for (size_t i = 0; i < zones.size(); ++i)
    if (!ZoneRegionAdd(zones[i], static_cast<int32_t>(i))) return kZoningFailed;
  return 0;
}

}  // namespace tvk
