// The page masks turned into zone regions.
#include "pageprep/zone_mask_regions.h"

#include <algorithm>

#include "core/regions.h"
#include "pageprep/zone_outline_trace.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"

namespace tvk {

namespace {

// Traces the work masks into the label map as regions, grows the masks, and deletes regions that
// are no longer wanted. Tracing stops at the first non-zero result, and a later mask relabels
// elements an earlier one had taken wherever both are black. RegionsMarkExisting has to run before
// an attempt and RegionsDeleteUnmarked after it, on the same table. The deletions walk a list of
// handles that RegionHandlesOf gathered beforehand, so they do not disturb a running iterator.
constexpr int32_t kKindVerticalRule = 3515, kKindHorizontalRule = 3516;
constexpr int32_t kTypeSecondText = 3;

void Grow(RastImage* mask, int32_t n) {
  if (!mask) return;
  RastImage* clone = RastClone(mask, false);
  if (!clone) return;
  // The dilations go from mask to clone and back, so the grown result ends up in mask itself;
  // without a clone, or when the first step fails, the mask stays as it was.
  if (MorphDilateN(mask, clone, n, false) == 0) MorphDilateLine(clone, mask, n);
  RastFree(&clone);
}

}  // namespace

std::vector<int> RegionHandlesOf(int iterator) {
  std::vector<int> out;
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(iterator);
  for (int h; (h = RegionIterNext(iterator)) > 0;) out.push_back(h);
  RegionIterRestore(&saved);
  return out;
}

int ZoneMasksToRegions(const ZoneMaskFlags& flags, ZoneWorkMasks& m, ZoneLabelMap* map) {
  int r = 0;
  if (flags.hrules && m.hrules)
    r = ZoneMapTraceRegions(m.hrules, map, kZmMarkAllowed, kKindHorizontalRule, 0);
  if (r == 0 && flags.vrules && m.vrules)
    r = ZoneMapTraceRegions(m.vrules, map, kZmMarkAllowed, kKindVerticalRule, 0);
  if (r == 0 && flags.pictures && m.pictures)
    r = ZoneMapTraceRegions(m.pictures, map, kZmMarkAll, kRegionKindPicture, 0);
  if (r != 0) return r;
  // Runs even when flags.text is off, so m.text loses the second text's pixels either way; the two
  // text traces below then share no mask pixels.
  if (m.secondText && m.text) RastAndNotWords(m.secondText, m.text);
  if (!flags.text) return 0;
  if (m.text) r = ZoneMapTraceRegions(m.text, map, kZmMarkAllowed, kRegionKindUserZone, 0);
  if (r == 0 && m.secondText)
    r = ZoneMapTraceRegions(m.secondText, map, kZmMarkAllowed, kRegionKindUserZone, kTypeSecondText);
  return r;
}

int ZoneMasksGrow(const ZoneMaskFlags& flags, ZoneWorkMasks& m, int k) {
  const int32_t n = 3 * k;
  if (flags.text) Grow(m.text, n);
  if (flags.hrules) Grow(m.hrules, n);
  if (flags.vrules) Grow(m.vrules, n);
  if (flags.pictures) Grow(m.pictures, n);
  Grow(m.reverse, n);
  return 0;
}

void RegionsMarkExisting(std::vector<uint16_t>& table, int n) {
  table.assign(static_cast<size_t>(std::max(n, 0)), 0);
  // Handles from n up get no entry, and RegionsDeleteUnmarked leaves such regions alone.
  for (int h : RegionHandlesOf(kRegionAll))
    if (h < n) table[static_cast<size_t>(h)] = 1;
}

void RegionsDeleteUnmarked(const std::vector<uint16_t>& table, int n) {
  for (int h : RegionHandlesOf(kRegionAll))
    if (h < n && h < static_cast<int>(table.size()) && table[static_cast<size_t>(h)] == 0)
      RegionDeleteTree(h);
}

int ZoneMapDropAbsentRegions(ZoneLabelMap* map) {
  if (!map || !map->labels) return 0;
  const int32_t highest = std::max<int32_t>(map->highestLabel, 0);
  std::vector<uint8_t> present(static_cast<size_t>(highest) + 1, 0);
  PixmapFillMargins(map->labels, 0);
  const Pixmap* p = map->labels;
  const auto* v = static_cast<const uint16_t*>(p->data);
  for (int32_t y = 0; y < p->height; ++y) {
    const uint16_t* row = v + static_cast<ptrdiff_t>(y + p->margin) * p->stride + p->margin;
    for (int32_t x = 0; x < p->width; ++x)
      if (row[x] != 0 && row[x] <= highest) present[row[x]] = 1;
  }
  for (int h : RegionHandlesOf(kRegionAll)) {
    const int32_t kind = RegionPropGet(h, kRpKind);
    if (kind == kRegionKindHeaderFooter || kind == kRegionKindPageMask ||
        RegionPropGet(h, kRpShapeKind) == kRegionShapeRectangles)
      continue;
    // highest is the value from before the loop, the one present was sized by; a handle above it
    // counts as absent.
    if (h <= highest && present[static_cast<size_t>(h)]) continue;
    RegionDeleteTree(h);
    --map->zoneCount;
    // Lowers the mark by a single step: if 6 and 7 both go in that order it ends at 6, in the
    // reverse order at 5.
    if (h == map->highestLabel) --map->highestLabel;
  }
  return 0;
}

void ZonesDeleteType18() {
  for (int h : RegionHandlesOf(kRegionKindUserZone))
    if (RegionPropGet(h, kRpType) == kRegionTypeProtected) RegionDeleteTree(h);
}

}  // namespace tvk
