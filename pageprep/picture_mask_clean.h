// Cleaning the picture mask against the page before zoning: the picture
// mask takes in the page's ink that forms solid or line-art stretches
// joined to a picture (not text set beside it), and what the mask then
// covers is removed from the page copy.
#pragma once

#include "raster/rast_image.h"

namespace tvk {

// The picture mask at the label map's resolution and the page copy at
// twice it, both with 32-pixel margins. Nothing changes when memory fails.
void PictureMaskClean(RastImage* pictureMask, RastImage* pageCopy);

}  // namespace tvk
