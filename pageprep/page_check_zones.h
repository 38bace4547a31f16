// The page checks after automatic zoning: a plain single-column page
// (large enough, its picture areas, if any, at the border, no side-by-side
// zones) has its ordinary zones merged into one; a page with table or
// inverted zones keeps them and asks the layout pass for frame grouping.
// Everything is read through the zone access table over the region
// registry, lengths in its units (0.1 mm).
#pragma once

#include <cstdint>

#include "layout/zone_access_table.h"

namespace tvk {

void PageCheckZones();
// Page bounds below 1017 wide and 636 high.
bool PageSizeSmall();
// No picture area lies at least 25 inside every page edge.
bool PageAreasAtBorder();
// Some zone shows a side-by-side layout: a table zone with a neighbour
// beside it, or a zone of more than three full lines with a zone to its
// right.
bool PageHasColumnEvidence();
bool AnyTableZone();
bool AnyInvertedZone();
// Entries over distinct blocks of the zone's lines (0 without lines) and,
// in *mean, the blocks' mean width-to-height measure.
int32_t ZoneLineStats(int32_t zone, const ZoneAccessTable& table, int32_t* mean);
// The ordinary zones (not inverted, not of a table) merged into one, then
// overlaps resolved and pieces split apart.
void PageMergeZones();

}  // namespace tvk
