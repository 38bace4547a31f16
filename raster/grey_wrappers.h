// Reduction of a bitmap to a 4-bit grey image through the imaging library's
// grey-reduction kernels, with the grey image's 32-pixel border.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"

namespace tvk {

// Reduces by factor 2, 4 or 8 into a new MemAlloc block of (width rounded up
// to 32) / factor + 64 columns and height / factor + 64 rows at two pixels a
// byte, pitch (columns / 2 + 3) & ~3 bytes; origin is its first image pixel
// (32 rows and 16 bytes in). The bitmap needs margins of at least 32 and is
// handed back in the order it came in. 0; -1 bad factor or margins; -2 no
// memory; -8 kernel failure (nothing allocated is left).
int RastReduceToGrey(RastImage* bitmap, int32_t* pitch, uint8_t** block, uint8_t** origin,
                     int32_t factor);

}  // namespace tvk
