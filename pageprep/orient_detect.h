// Orientation test of the page pipeline: whether the text lines of a page
// copy run across (upright) or down the page (turned by a quarter turn).
#pragma once

#include "raster/rast_image.h"

namespace tvk {

// Joins black runs across ever longer white gaps (limits 1 to 6) and
// compares how much long-run mass (runs of 20 and more) the horizontal and
// the vertical runs gain: words join into lines along the text. A blank
// bitmap is upright. Sets *turned, kStateOrientation (1 upright, -1 turned)
// and the upright flag. 0, or -2 without memory (nothing set).
int OrientDetect(const RastImage* bitmap, int* turned);

}  // namespace tvk
