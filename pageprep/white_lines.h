// Long white stretches of a level-0 page copy, found at a quarter of its
// height (or width) and given at level 1: white runs of n quarter-rows down
// (n quarter-columns across) are kept, and the last halving combines the
// two halves of a level-1 pixel with AND or, in the OR variants, with OR.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"

namespace tvk {

// out has level 1's geometry (half of level0 both ways); 0 or a raster result.
int VerticalWhiteLinesOr(const RastImage* level0, RastImage* out, int32_t n);
int HorizontalWhiteLinesOr(const RastImage* level0, RastImage* out, int32_t n);
int VerticalWhiteLines(const RastImage* level0, RastImage* out, int32_t n);
int HorizontalWhiteLines(const RastImage* level0, RastImage* out, int32_t n);

}  // namespace tvk
