// The page masks turned into zone regions: the masks traced into the label
// map in their fixed order, the growth of the masks between attempts, the
// marking and removal of the regions an attempt made, and the removal of
// regions whose label no longer stands in the map.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/zone_label_map.h"
#include "raster/rast_image.h"

namespace tvk {

// The pipeline's work masks at label-map resolution; any may be null.
struct ZoneWorkMasks {
  RastImage* text;
  RastImage* secondText;
  RastImage* hrules;
  RastImage* vrules;
  RastImage* pictures;
  RastImage* reverse;
  RastImage* solid;  // solid blocks
  RastImage* aux;    // picture segmentation's auxiliary output
};

// Which masks take part.
struct ZoneMaskFlags {
  bool pictures, text, hrules, vrules;
};

// Traces, in this order and while each returns 0: the horizontal rules
// (kind 3516) and vertical rules (3515) where zoning is allowed, the
// pictures (3514) anywhere, then the text (3513, type 0) less the second
// text and the second text (type 3) where zoning is allowed. The first
// non-zero trace result, else 0.
int ZoneMasksToRegions(const ZoneMaskFlags& flags, ZoneWorkMasks& masks, ZoneLabelMap* map);
// Grows each taking-part mask (text, horizontal rules, vertical rules,
// pictures) and the reverse-video mask by a 3k-pixel segment across and
// then a 3k-pixel line down. 0.
int ZoneMasksGrow(const ZoneMaskFlags& flags, ZoneWorkMasks& masks, int k);
// The handles an iterator walks, gathered before the caller changes the
// registry; every iterator keeps its position.
std::vector<int> RegionHandlesOf(int iterator);
// table gets n entries, 1 for every existing region handle below n.
void RegionsMarkExisting(std::vector<uint16_t>& table, int n);
// Deletes every region below n whose entry is 0.
void RegionsDeleteUnmarked(const std::vector<uint16_t>& table, int n);
// Deletes every region (but header or footer zones, mask regions and
// rectangle-list regions) whose label stands nowhere in the map's image. 0.
int ZoneMapDropAbsentRegions(ZoneLabelMap* map);
// Deletes every zone of type 18.
void ZonesDeleteType18();

}  // namespace tvk
