// The solid-block split of the picture mask: a connected part of the mask
// whose page pixels show the regular rows of text lines is not a picture.
// Such parts that fill their box (a dark box with text) form the solid
// output, the others the rest output.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"
#include "raster/ccr.h"
#include "raster/rast_image.h"

namespace tvk {

// *solid and *rest receive new bitmaps of the picture mask's geometry, or
// null when no part goes there. xs, ys: shifts of the mask from the page.
// 0, or a raster result (outputs null).
int SolidBlockSplit(RastImage* pictures, const PrepPageImage& page, RastImage** solid, RastImage** rest,
                    int32_t xs, int32_t ys);

// 1 when the page pixels under the part (a component of the level-1 mask
// with its runs, buffer coordinates) have text rows, else 0.
int TextRowsTest(const CcrComponent* part, const PrepPageImage& page, int32_t xs, int32_t ys);

}  // namespace tvk
