// The text mask of automatic zoning: the areas of the level-1 page copy
// that hold lines of text, found by bridging the typical white gaps between
// letters, words and lines and cutting along the wide white corridors; and
// the picture mask combined with it, closed and held apart from the text by
// the page's long white corridors.
#pragma once

#include "raster/rast_image.h"

namespace tvk {

// The pass's bitmaps, all at level 1 but copyL0 (level 0). pictures is the
// picture mask the text keeps out of, or null; pictureMask is the
// pipeline's picture mask, taken out of the text (null when absent).
struct TextMaskBitmaps {
  RastImage* copyL1;  // the page copy, only read
  RastImage* pictures;
  RastImage* work;    // scratch
  RastImage* copyL0;  // the page copy at level 0, only read
  const RastImage* hRules;
  const RastImage* vRules;
  const RastImage* pictureMask;
  RastImage* text;   // TextMask
  RastImage* text2;  // TextMask2
};

// Fills text and text2 (text2 is also ORed into text). *textFound = 0 and
// nothing changes when the page copy is blank, else 1. 0 or a raster result.
int PagePassTextMask(const TextMaskBitmaps& b, int* textFound);

// The picture mask closed, less the long white corridors of the page
// around the text and pictures and the rules (hRules, vRules, null when
// absent), and filled; text is the text mask. 0 or a raster result.
int PagePassTextMaskCombine(RastImage* pictures, const RastImage* hRules, const RastImage* vRules,
                            const RastImage* text);

}  // namespace tvk
