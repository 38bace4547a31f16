// Reconstruction of a seed inside a mask that is kept: the mask is copied
// first, since the fill takes the pixels it reaches out of its mask.
#pragma once

#include "raster/rast_image.h"

namespace tvk {

inline constexpr int kSeedFill4 = 3, kSeedFill8 = 4;

// output = the parts of mask (code kSeedFill4 or kSeedFill8) holding a
// seed pixel; seed, mask and output share one layout. 0 or a raster result.
int SeedFill(RastImage* seed, const RastImage* mask, RastImage* output, int code);

}  // namespace tvk
