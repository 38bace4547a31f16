// The top band of a page: a separate narrow line of print at the very top
// (a running head above the body, with its own white gap below it). A
// confirmed band has thin strokes thickened in the page image, and its
// bottom becomes the lower row limit of the box limits, from which the
// band is made a zone of its own before automatic zoning.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"
#include "raster/rast_image.h"

namespace tvk {

// copyL0 is the level-0 page copy of page; pageClass 1 .. 4 chooses the
// confirmation rules. With class 2 a confirmed band also sets print-quality
// mode 3. 0.
int TopBandDetect(RastImage* copyL0, const PrepPageImage& page, int pageClass);

// The recorded band as a zone (kind 3513, class 4) across the page's
// width; nothing when no band was recorded. 0, or -2 when the zone cannot
// be made.
int TopBandZoneCreate(const PrepPageImage& page);

}  // namespace tvk
