// Reshaping of glyph images before they are scaled to the template grid:
// the narrow-glyph normalisation of the first classifier pass and the core
// crop of the second (a glyph reduced to the pixels deep inside its strokes).
#pragma once

#include "lang/char_image.h"

namespace tvk {

// Straightens a slanted narrow glyph and keeps about 40 % of its rows,
// every bar row (a long horizontal run) among them. Works in place.
void CharImgNarrowNormalize(CharLabelImage* image);
// Ink of the middle rows h / 7 .. h - h / 7 - 1, or 0; their density
// (ink over the rows' area) is kept for CharImgCoreCrop.
int CharImgMiddleDensity(const CharLabelImage* image);
// The density of the last CharImgMiddleDensity call.
double CharImgLastMiddleDensity();
// Whether the glyph is moderately sized (12 to 100 pixels a side, neither
// side above 4 times the other) and dense in its middle rows (above 0.6),
// as CharImgCoreCrop asks; sets the last middle density when sized so.
bool CharImgCoreCandidate(const CharLabelImage* image);
// Replaces a dense, moderately sized glyph by its core pixels cropped to
// the rows and columns holding more than 2 of them: 1, or 0 with the image
// unchanged.
int CharImgCoreCrop(CharLabelImage* image);

}  // namespace tvk
