// Zone geometry of a formatted page: the bounds of every zone from its
// lines, the page's text, table, header and footer extents, the lines that
// run beside or past an obstacle (a picture, another zone, a drop capital)
// and the move of every line into coordinates relative to its zone.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

// Zone boxes from their lines; with writeBack the box becomes the zone's
// given bounds (zones of tables and zones of mode 1 keep theirs).
void ZoneBoundsFromLines(DocPage& page, bool writeBack);
// The page geometry, obstacles and the zone-relative move, once per page.
void FaZoneGeometryPass(DocPage& page);
// Each zone's group extent: its own, or for a group start the extent of
// the zones up to the next group start.
void ZoneGroupExtents(DocPage& page);
// Makes lines, gaps and baselines relative to their zone's text box; done
// once per page.
void PageMakeZoneRelative(DocPage& page);

}  // namespace tvk
