// Picture segmentation of the page: wide white runs of the page, bridged
// down across text lines at four scales, mark the text-like areas; ink
// outside them, grown back to whole level-0 components, is the picture
// candidate set. With the auxiliary mask the candidates are closed into
// picture areas, each judged on its page components, and the areas judged
// pictures leave the page copies and the rule masks for the picture mask.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"
#include "raster/rast_image.h"

namespace tvk {

// The pipeline's bitmaps the pass reads and changes (names of the
// pipeline); reverse and aux may be null.
struct PictureSegmentBitmaps {
  RastImage* copyL0;    // PageCopyL0: picture pixels are removed
  RastImage* workL0;    // WorkL0: the rule pixels taken out of copyL0
  RastImage* pictures;  // PictureMask (level 1): receives the accepted pictures
  RastImage* vRules;    // VRuleMask
  RastImage* hRules;    // HRuleMask
  RastImage* reverse;   // ReverseVideoMask, counted as text region
  RastImage* aux;       // AuxMask: without it the pass stops after the candidates
  RastImage* auxOut;    // receives the complement of the text-like areas
};

// The page, its work shifts sx, sy (level 0 is the page reduced by 2^sx
// across and 2^sy down) and resolutions.
struct PictureSegmentPage {
  const PrepPageImage* image;
  int32_t sx, sy;
  int32_t xdpi, ydpi;
};

// The number of picture areas accepted (0 when none, or when the pass
// stops after the candidates); *hasH, *hasV and *pictures are brought up to
// date when an area was accepted.
int PictureSegment(const PictureSegmentPage& page, const PictureSegmentBitmaps& b, bool* hasH, bool* hasV,
                   int* pictures);

// The text-like areas t and the very large areas v (less t) from the page's
// white runs at least widths[i] long (level-1 pixels), bridged down across
// gaps up to heights[i] rows; vRules count as white. -1 when the x shift
// is above 5, else 0 or a raster result.
int WhiteSpaceAreas(const PictureSegmentPage& page, const RastImage* vRules, RastImage* t, RastImage* v,
                    int32_t xs, int32_t ys, const int32_t heights[4], const int32_t widths[4]);

// The picture candidates k (whole level-0 components of ink outside the
// text-like areas, at level 1) and the ink of the very large areas closed
// across (g); auxOut = the complement of the text-like areas. p1 is the
// level-1 copy of copyL0. 0, -1 when the white-space areas fail, or a
// raster result.
int PictureCandidates(const PictureSegmentPage& page, const PictureSegmentBitmaps& b, RastImage* p1,
                      RastImage* k, RastImage* g);

}  // namespace tvk
