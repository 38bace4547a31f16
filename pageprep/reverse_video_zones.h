// The reverse-video update of the zones whose inversion property asks for
// detection (2): a zone that the reverse-video mask covers almost wholly
// becomes read inverted (1) and takes the covered part as its shape, one
// with ordinary print beside the reverse video becomes normal (0).
#pragma once

#include "raster/rast_image.h"

namespace tvk {

// R the reverse-video mask and P the page copy, both at the label map's
// resolution with one layout; the zones' reverse video is taken out of R.
// Nothing happens without either. 0, or -2 when memory fails.
int ReverseVideoZonesUpdate(RastImage* reverseVideo, RastImage* pageCopy);

}  // namespace tvk
