// Zone geometry over rectangle-list regions: the two zone-class masks and
// the horizontal-rule zone list kept in step with every stored shape, the
// zone merges and reshapes that the layout pass asks for, the split of
// regions that fell apart, the removal of overlaps between zones and
// areas, and one canonical rectangle decomposition. All of it works only
// while regions carry rectangle lists (region shape kind 2); rectangles
// are inclusive page pixels.
#pragma once

#include <cstdint>

#include "tvk/types.h"

namespace tvk {

// Merge results besides the surviving handle.
enum ZoneMergeResult : int {
  kZmFewer = 0,         // fewer than two distinct existing regions
  kZmKindsDiffer = -1,  // (or, reshaping, no such region)
  kZmInversionDiffers = -2,
  kZmFallsApart = -3,   // the merged shape would be several pieces
  kZmOutlineMode = -4,  // regions carry outlines, not rectangles
  kZmRefused = -5,      // a ruled block or table, or a caller's area
};

// Builds the zone-class masks at the label map's level (A: zones, areas of
// a type other than 14, header or footer zones; B: the same without header
// or footer zones of type 13) and the list of horizontal-rule zones (zones
// of type 12). ZoneMasksFree frees them and empties the list.
void ZoneMasksBuild();
void ZoneMasksFree();
// Merges the regions (handles in order; repeats and missing ones dropped)
// into the first: the union of their boxes minus the other regions of the
// kind (and zones minus areas, areas minus zones); absorb lets zones take
// horizontal-rule zones they span, check refuses a result in pieces. The
// survivor's handle or a ZoneMergeResult.
int ZonesMergeList(const int32_t* handles, int32_t n, bool absorb, bool check);
// ZonesMergeList of (b, a) with absorb and check: a goes into b.
int ZonesMergePair(int32_t a, int32_t b);
// The region's box grown to take in box, minus the zones and areas it
// touches; of pieces the largest stays. 0, -1 for a missing region, -4 in
// outline mode or for a caller's region.
int ZoneReshapeToBox(int32_t handle, const RectI16& box);
// Every zone and area whose rectangles fall into pieces becomes one region
// a piece (same kind and type). True when any was split.
bool ZonesSplitDisjoint();
// Overlapping zones and areas give way: of each group of regions touching
// a region, areas lose what later areas and zones cover, zones what later
// zones cover.
void ZoneOverlapResolve();
// Every zone and area of several rectangles gets the canonical
// decomposition of its area (its rows' runs stacked into rectangles).
void ZoneRectsNormalize();

}  // namespace tvk
