// What the zone access over the region registry needs from the layers that
// sit beside or above the layout code: page preparation's ruling-line
// boxes, region merges and reshapes and image statistics, the regions'
// text lines from block decomposition, recognition of one region, and the
// page's geometry, and the table over the document model. The steps install the hooks; until then each
// answers as a page without those data would (no rules, no lines, merges refused).
#pragma once

#include <cstdint>
#include <vector>

#include "tvk/types.h"

namespace tvk {

struct ZoneAccessTable;

// One text line of a region, in the block it belongs to (pixels; an empty
// line has bottom < top).
struct LayLineBox {
  int32_t block;  // from 1
  int32_t top, bottom, left, right;
};

struct LayoutHooks {
  // The index-th ruling-line box of an orientation (0 horizontal, 1
  // vertical) as {x0, y0, x1, y1} in pixels; false past the last.
  bool (*ruleBox)(int orientation, int index, RectI16* box);
  // 1 when the rule's midpoint lies in a user zone (orientation 'H' or 'V').
  int (*ruleInUserZone)(const RectI16& box, char orientation);
  // Merges region b into region a; 0 on success.
  int (*zonesMergePair)(int b, int a);
  // Merges the n regions into one; 0 on success.
  int (*zonesMergeList)(const int32_t* ids, int n);
  // Reshapes the region to the box (pixels); 0 on success.
  int (*reshapeToBox)(int region, const RectI16& box);
  // The region's image statistics, values one to five; false without.
  bool (*imageStats)(int region, int32_t values[5]);
  // Recognises the region as a unit of its own (counts: two recognition
  // counters, horizontal and vertical rule counts); false when it cannot.
  bool (*recognizeRegion)(int region, int32_t counts[4]);
  // The text lines of the region's blocks, in order; false without blocks.
  bool (*lineBoxes)(int region, std::vector<LayLineBox>* lines);
  // The page image's size in pixels and its resolutions (dpi).
  void (*pageGeometry)(int32_t* width, int32_t* height, int32_t* xResolution, int32_t* yResolution);
  // Fills the slots of the table over the document model (flavour 1); the
  // table is empty before. Without the document the slots stay null.
  void (*fillDocumentZones)(ZoneAccessTable* table);
};

// Installs the hooks; null entries fall back to the defaults above.
void LayoutHooksSet(const LayoutHooks& hooks);
const LayoutHooks& LayoutHooksGet();

}  // namespace tvk
