// The copies of the text and picture masks that the zone map merge passes
// count pixels in, held from the tracing of the masks to the end of the
// zoning attempt, and the counts of black mask pixels inside a zone's box.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "tvk/types.h"

namespace tvk {

// Copies the text mask (text set) and the picture mask (pictures set); a
// mask that is absent or cannot be copied leaves its copy absent.
void PageMasksSave(const RastImage* text, const RastImage* pictures, bool textFlag, bool picturesFlag);
// Frees both copies.
void PageMasksRelease();
// Black pixels of a copy inside the box (page pixels, inclusive), counted at
// the label map's resolution and scaled back to page pixels; 0 when the copy
// is absent.
int64_t ZoneTextMaskPixels(const RectI16& box);
int64_t ZonePictureMaskPixels(const RectI16& box);
// The black image pixels of the inclusive rectangle, clipped to the image.
int64_t MaskPixelsInRect(const RastImage* mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace tvk
