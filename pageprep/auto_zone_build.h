// One automatic zoning attempt over the page masks at the label map's
// resolution, and the attempts repeated on grown masks while the registry
// runs out of handles. An attempt clears the label map to "zoning allowed"
// (or, with user zones, allows zoning only inside them and removes them),
// traces the masks into regions, paints the caller's regions, merges the
// traced regions into zones (ZoneMapBuild), re-kinds rule zones as text
// zones of types 11 and 12 and turns the labels into run lists.
#pragma once

#include "pageprep/zone_label_map.h"
#include "pageprep/zone_mask_regions.h"

namespace tvk {

// Results of an attempt besides 0 and the tracing's codes (1, 3, 4, 11).
enum AutoZoneResult : int {
  kAzNoHandle = 11,
  kAzNoImage = 3,
  kAzPaintFailed = -250,
  kAzPassFailed = -4,
  kAzFailed = -800,
};

// The merge passes over the traced regions in their order, the parent
// table resolved whatever the result, and the label image relabelled by it
// on success. 0 or the first failing pass's code.
int ZoneMapBuild(ZoneWorkMasks& masks);
// One attempt on the engine's label map with the masks the flags name.
int AutoZoneBuild(const ZoneMaskFlags& flags, ZoneWorkMasks& masks);
// Attempts until one does not run out of handles, at most six, deleting
// each failed attempt's regions and growing the masks by 3, 6, .. 15
// pixels between them. 0 when the last attempt succeeded, else -800.
int AutoZoneAttempts(const ZoneMaskFlags& flags, ZoneWorkMasks& masks);
// Fills the outline into the label map with the value; with grow the map's
// extents (and for a text zone, kind 3513, its zone extents) take the
// outline's box in. 0, or -250 when it cannot be painted.
int ZoneMapPaintOutline(ZoneLabelMap* map, const PointList& outline, uint16_t value, int32_t kind, bool grow);
// The rule junctions (region 2501's run list) painted as no zone. 0.
int ZoneMapPaintMasks(ZoneLabelMap* map);
// In rectangle shape mode picture areas are hidden as mask regions of type
// 3519 while zoning runs, and afterwards cut out of the regions they
// overlap and made picture areas again.
void AreasHideAsMasks();
void AreasRestoreFromMasks();

}  // namespace tvk
