// The picture mask of the page: solid cores of the stricter level-2 copy
// grown inside the lighter copy, thin lines and page-wide white corridors
// cut away, closed and expanded to the label map's level.
#pragma once

#include "raster/rast_image.h"

namespace tvk {

// solid and light are the level-2 copies (PageSolidL2, PageCopyL2; both are
// changed), out the level-1 picture mask. *pictures = 1 when solid cores
// were found. 0 or a raster error (out then blank).
int PagePassPictureMask(RastImage* solid, RastImage* light, RastImage* out, int* pictures, bool noZoning);

}  // namespace tvk
