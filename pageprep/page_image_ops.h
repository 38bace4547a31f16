// In-place operations on the page image: the two doublings applied to a
// page acquired at half a resolution, and the XOR of a coarse mask into the
// page (inverted zones read as normal print).
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"
#include "raster/rast_image.h"

namespace tvk {

// Every row duplicated in place from the bottom up; the rows double. 1, or
// 0 (the page unchanged) when the buffer cannot hold twice the rows.
int PageDoubleHeight(PrepPageImage& page);
// Every row's pixels doubled bit by bit in place; the width doubles. 1, or
// 0 (unchanged) when the rows' bytes cannot hold twice the width.
int PageDoubleWidth(PrepPageImage& page);
// The page XORed row by row with the mask's image scaled up by 2^xs and
// 2^ys (mask pixel (x, y) covers page pixels x << xs .. and rows y << ys ..),
// clipped to the page.
void PageXorMask(const PrepPageImage& page, const RastImage* mask, int32_t xs, int32_t ys);

}  // namespace tvk
