// The area classes after automatic zoning: every picture area it made is
// classed by where its ink lies.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"

namespace tvk {

// Every picture area (kind 3514) gets class 5 when the auxiliary mask holds
// more than an eighth as much of it as the picture mask does, else 6. The
// masks are at the label map's level, xShift and yShift its shifts from
// the page; aux may be null (no auxiliary pixels). 0, or a raster result.
int AreaClassify(const RastImage* pictures, const RastImage* aux, int32_t xShift, int32_t yShift);

}  // namespace tvk
