// Zone outline tracing: a page mask painted into the zone label map and
// labelled in one raster scan with contour tracing. Every new 4-connected
// piece of marked elements becomes a new region whose handle is its label;
// the piece's outer contour, traced on the map, becomes the region's
// outline in page pixels. Inner contours (holes) are traced only to mark
// them, so that the scan starts no region inside a piece.
#pragma once

#include <cstdint>

#include "pageprep/zone_label_map.h"
#include "raster/rast_image.h"
#include "tvk/types.h"

namespace tvk {

// Flags of a label-map element while masks are traced; the low 13 bits
// hold the label.
enum ZoneMapFlags : uint16_t {
  kZmLabelBits = 0x1fff,
  kZmToLabel = 0x2000,       // a marked mask element not yet labelled
  kZmNearContour = 0x4000,   // background next to a traced contour
  kZmOuterContour = 0x8000,  // element of a traced outer contour
};

// Marking modes of ZoneMapMarkMask: 0, 1 and 4 mark every mask element,
// 2 only empty elements, 3 only elements that are not empty.
enum ZoneMarkMode : int { kZmMarkAll = 0, kZmMarkEmpty = 2, kZmMarkAllowed = 3 };

// Result codes of the tracing.
enum ZoneTraceResult : int {
  kZtOk = 0,
  kZtRegionFailed = 1,
  kZtNoMemory = 3,
  kZtBadArgument = 4,
  kZtBufferFull = 10,
  kZtNoHandle = 11,
};

// A growable buffer of outline points.
struct ZoneOutline {
  PointList list;  // count, box and points (map units, then page pixels)
  int32_t capacity;
};

// Traces the mask's pieces into new regions of the kind and type, labelling
// the map with their handles. The mask has the map's size (its margins are
// cleared). A ZoneTraceResult: 4 bad arguments (no mask, map or label
// image, a label image of width below 1, a flagged or non-16-bit image, or
// sizes that differ), 3 no memory, 1 a region could not be made or stored,
// 11 no free handle up to 2500 (the region just made is deleted). Regions
// made before a failure stay.
int ZoneMapTraceRegions(RastImage* mask, ZoneLabelMap* map, int mode, int32_t kind, int32_t type);
// Marks the mask's black elements in the map by the mode and widens the
// map's extents (and the zone extents for kind 3513) by the marked rows. 0.
int ZoneMapMarkMask(const RastImage* mask, ZoneLabelMap* map, int mode, int32_t kind);
// Traces the contour through element (x, y) of the label: start code 1 an
// outer contour (recorded into outline when given), 0 an inner one. 0, or
// 10 when the outline's capacity is too small (nothing written past it).
int ZoneOutlineTrace(ZoneLabelMap* map, int32_t x, int32_t y, int startCode, uint16_t label,
                     ZoneOutline* outline);
// Turns a recorded outline of map elements into page pixels in place: each
// corner moves to the corner of its element's 2^xShift x 2^yShift cell that
// the contour turns around; points and box are clamped to the page (and
// then repeated and collinear points dropped).
void ZoneOutlineToShape(PointList* outline, int32_t xShift, int32_t yShift, int32_t pageWidth,
                        int32_t pageHeight);
// Elements s..e of every map row become label for each black run s..e of
// the bitmap's image row of the same index. 0.
int ZoneMapPaintRuns(const RastImage* bitmap, ZoneLabelMap* map, uint16_t label);
// Every element, margins included, whose label is label becomes 0.
void ZoneMapClearLabel(ZoneLabelMap* map, uint16_t label);

}  // namespace tvk
