// A region's zone-image reader: the image output coders read the rows of a
// region's box of the page image through it, with the pixels outside the
// region's runs blank. It lives in the region's pointer property 24 and
// goes with the region.
#pragma once

#include "raster/zone_img_reader.h"

namespace tvk {

// Creates the region's reader over the page declared last: the region's
// runs (the walker's run list, copied), its box clipped to the page, the
// request from its properties (8 coder kind, 11 scale in percent, 12 and
// 13 output x and y resolution, 14 output depth, 15 rows per strip; <= 0
// for the defaults: raw bits, 100, the page's, 1, 64), the coder set up and
// the strip buffer made. 0; -1000 when the region cannot be read, has no
// box on the page or there is no page; -1010 when it has no runs; -130
// when memory fails or the coder refuses the request.
int ZoneImgReaderAttach(int region);
// The coder's part of the region's reader, null when it has none.
ZoneImgReader* RegionImgReaderGet(int region);

}  // namespace tvk
