// Typical run lengths of a bitmap, from the histograms of its black runs
// along columns or rows: the text-mask pass sizes its morphology from the
// page's usual white gaps and its usual stroke height.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"

namespace tvk {

// The prominent vertical run length in 2..18: the histogram's peaks over
// their surrounding floors, the shortest runs damped; 18 when no run stands
// out (a blank bitmap).
int32_t DominantRunV(RastImage* bitmap);
// The horizontal run length in 2..15 with the most runs in it and its two
// neighbours; 15 when none (a blank bitmap).
int32_t DominantRunH(RastImage* bitmap);
// The vertical run length below which 92 % of the runs of 1..15 lie; 1 on a
// blank bitmap.
int32_t RunPercentile92V(RastImage* bitmap);

}  // namespace tvk
