// The inverted-areas mask of the page (black where the page is read white
// on black: reverse video found by the pipeline, or zones marked inverted)
// and the two page masks drawn from mask regions 2502 and 2503. All live in
// the permanent lifetime pool for the page, at label-map resolution (the
// inverted mask) or half of it (the page masks).
#pragma once

#include "raster/rast_image.h"

namespace tvk {

struct Fragment;

// A blank mask of the label map's size replaces the old one; 0 or -2 (no
// map or no memory).
int InvertedMaskCreate();
void InvertedMaskFree();
// Engine start: drops the pointer without freeing (the pools are new).
void InvertedMaskForget();
// The mask, or null.
RastImage* InvertedMaskGet();
// Adds the zones whose inversion property is 1 where copyL1 (the page at
// label-map resolution) has ink, closed and with holes filled; 0, -1
// without mask, -2 without memory.
int InvertedMaskAddZones(RastImage* copyL1);
// Adds the bitmap (map size) eroded by the 3 x 3 square; 0, -1, -2.
int InvertedMaskAddBitmap(RastImage* bitmap);

// The page masks of regions 2502 and 2503 (either may be null), drawn on
// the first call of a page from the regions' rectangles.
void PageMasksGet(RastImage** mask2502, RastImage** mask2503);
void PageMasksFree();
void PageMasksForget();

}  // namespace tvk
