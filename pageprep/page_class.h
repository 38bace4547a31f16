// The page class: the contour texture of the page's densest one-inch cells
// of text, from the short runs of diagonal steps along the traced outlines
// of its print. The class is computed at most once per page.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"
#include "raster/rast_image.h"

namespace tvk {

// The class limits: the low one 40 when either resolution is at least 350
// dpi, else 30; the high one 55.
int PageClassLimitLow(int32_t xDpi, int32_t yDpi);
int PageClassLimitHigh();

// Per page: no class yet, mean measure -1.
void PageClassReset();
bool PageClassDone();
bool PageClassNonZero();

// The measure of one cell of the page image, box [left, right] x [top,
// bottom]: 100 x (2 b - c - a) / (a + b + c) over the outlines of at least 20
// steps, a, b and c their diagonal runs of one, two and three steps; 0
// without any.
int32_t PageCellContourMeasure(const PrepPageImage& page, int32_t left, int32_t top, int32_t right,
                               int32_t bottom);

// The page's class, computed on the first call of the page: cells of one
// inch, left out where the non-text mask (the level-0 copy reduced by 2 and
// opened by a horizontal and a vertical segment of 8, with the level-1
// picture mask, null for none) has ink; the cells with over a tenth of the
// inkiest cell's ink, at most maxCells of them spread over the grid, are
// measured. Mean measure at most the low limit: 1; at most 55: 2; else (or
// no cell to measure) 0.
int PageClassify(const PrepPageImage& page, const RastImage* pictures, const RastImage* copyL0, int maxCells);

}  // namespace tvk
