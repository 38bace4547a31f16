// Automatic zoning: when the host handed over no zones, the page is cut
// into text zones by the page layout pass, and each zone becomes a region
// of kRegionKindUserZone whose host-zone index is its place in the reading
// order, so that recognition reads the zones one after the other. Host zones win: a
// page that has any is left as it is.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/page_layout_cut.h"

namespace tvk {

// At most this many zones on a page (the label map's handles).
inline constexpr int32_t kAutoZoneMax = 1000;

// Zones the page (the page declared last) with the masks the four flags
// name; the text flag reads the page's ink through the layout cuts, the
// others the pipeline's picture and rule masks. 0, or -800 when the zones
// cannot be made.
int AutoZoneRun(bool pictures, bool text, bool hrules, bool vrules);

// The zones AutoZoneRun would make on a page of 1-bit rows, in reading
// order.
std::vector<ZoneBox> AutoZoneBoxes(const uint8_t* bits, int32_t width, int32_t rows, int32_t bytesPerRow,
                                   int32_t xResolution, int32_t yResolution);

// True when a region of the registry is a zone a caller handed over (a text
// zone of a type other than the pipeline's top band, or a rule zone).
bool UserZonePresent();

}  // namespace tvk
