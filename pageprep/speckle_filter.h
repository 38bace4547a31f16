// The speckle filter of the pipeline's first band pass: specks (ink that an
// erosion by the speckle element leaves no seed of) are kept out of the
// finest page copy. The first band decides whether the filter runs for the
// page.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/strel.h"

namespace tvk {

// Picks the speckle element of the class pair (null: the 1 x 1 element, no
// filter) for the normal or the alternative passes; the first band is then
// to decide, and the filter is already on with the alternative passes and a
// real element. 0, or kRastNoMemory when the elements cannot be built.
int SpeckleFilterStart(int32_t xClass, int32_t yClass, bool altPasses);
Strel* SpeckleElement();
bool SpeckleFilterActive();

// Filters one band of the page (copyL2 and solidL2 its level-2 rows, for
// the band's picture mask; mode 0, 1 rows doubled or 2 width doubled and
// shift: the picture mask's expansion to the band, 2^shift band pixels a
// mask cell). The first band turns the filter on when its ink outside
// pictures that the erosion removes is at least a 2000th of its area
// outside pictures. While on, the band loses its specks outside pictures:
// 1 (the caller rebuilds the page copy from the band), 0 when left as it
// was, or a raster error.
int BandSpeckleFilter(RastImage* band, const RastImage* copyL2, const RastImage* solidL2, int mode,
                      int shift);

}  // namespace tvk
