// The judging of one picture area on the full-resolution page: its page
// components sorted into specks, normal ones and oversized ones, and
// decided on their number, density, text-line chains and coverage along
// slanted strips; the same chain test keeps large-type text lines in the
// large-type mask.
#pragma once

#include "pageprep/picture_segment.h"
#include "raster/ccr.h"

namespace tvk {

// Classification codes of one picture area.
enum PictureAreaCode : int {
  kAreaText = 1,
  kAreaInitial = 2,  // a small item with text regions on two adjoining sides
  kAreaPicture = 3,  // drawn into the auxiliary mask
  kAreaEmpty = 5,
  kAreaTextDominated = 6,  // split and judged in pieces by the caller
  kAreaTooSmall = 7,
};

// The level-1 masks of the judging: candidates, text regions, rules, and
// the page copy with pictures and rules; the accepted areas go to aux.
struct PictureJudgeMasks {
  const RastImage* k;
  const RastImage* r;
  const RastImage* rules;
  RastImage* pageL1;
  RastImage* aux;
};

// The code of area z (a component of a level-1 bitmap, buffer
// coordinates) over the page.
int PictureComponentClassify(const CcrComponent* z, const PictureJudgeMasks& m,
                             const PictureSegmentPage& page);

// Keeps in g (level 1) only the large-type text lines: components higher
// than half an inch, lower than 1.5 times the line-height setting and wider
// than high whose page components form text-line chains with at least as
// many pixels as the rest. 0.
int BigTypeFilter(RastImage* g, const PictureSegmentPage& page);

}  // namespace tvk
