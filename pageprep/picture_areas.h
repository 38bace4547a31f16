// The picture areas of picture segmentation: the text regions of the page
// (text ink closed into blocks, cut at the white separators), the picture
// candidates closed by an inch around them, and the judging of every
// connected area on its page components.
#pragma once

#include "pageprep/picture_segment.h"

namespace tvk {

// Long white stretches of copyL0 (120 level-0 rows down, 100 columns
// across) at level 1 into s. 0 or a raster result.
int WhiteSeparators(const RastImage* copyL0, RastImage* s);

// The text regions of the text ink y, cut at the separators s: y closed
// by a quarter inch across and down, kept where a block an inch wide and a
// quarter inch high reaches, closed by an inch across. Null without memory.
RastImage* TextRegionMask(RastImage* y, const RastImage* s);

// aux = the candidates k closed by an inch, less the text regions r and the
// separators s, with the text ink x beside them that they reach. 0 or a
// raster result.
int PictureAreaBuild(RastImage* k, RastImage* aux, const RastImage* r, RastImage* x, const RastImage* s);

// Steps after the candidates: the areas built from k (candidates), p1 (the
// level-1 page copy) and g (the large-type ink) are judged and the accepted
// ones drawn into b.aux; the number accepted.
int PictureAreasJudge(const PictureSegmentPage& page, const PictureSegmentBitmaps& b, RastImage* p1,
                      RastImage* k, RastImage* g);

}  // namespace tvk
