// The page pipeline behind the dispatcher: it reads the page in bands of
// 512 rows into a pyramid of three reduced copies (level 0 the page reduced
// by the work shifts, level 1 the label map's resolution, level 2 half of
// it), derives the work masks at level 1, turns them into the mask regions
// 2501 to 2503 of the registry, and sets pipeline done. Every work bitmap
// lives for one call only; the page itself is never copied whole.
//
// Mask passes that are not built leave their masks blank: no pictures, no
// rules, no reverse video; the mask regions are then made from blank masks.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"
#include "raster/rast_image.h"

namespace tvk {

enum PagePrepMode : int {
  kPrepModeFull = 0,
  kPrepModeOrientOnly = 2,  // stops after the orientation test
};

// The pyramid levels and work masks by name.
enum PrepWork : int {
  kWorkCopyL0,   // page at level 0, a cell black when any pixel under it is
  kWorkSolidL0,  // page at level 0 with strict thresholds
  kWorkL0,       // scratch at level 0
  kWorkAuxL1,    // page at level 1, two-stage thresholds
  kWorkCopyL1,   // level-1 copy of kWorkCopyL0, made after the rule boxes
  kWorkL1,       // scratch at level 1
  kWorkCopyL2,   // kWorkCopyL0 reduced again, lighter threshold
  kWorkSolidL2,  // kWorkCopyL0 reduced again, stricter threshold
  kMaskText,
  kMaskText2,
  kMaskReverseVideo,
  kMaskPicture,
  kMaskAux,
  kMaskHRule,
  kMaskVRule,
  kPrepWorkCount
};
// The bitmap's name ("PageCopyL0", "PictureMask", ...).
const char* PrepWorkName(int id);
// The bitmap while a pipeline call holds it, else null.
RastImage* PrepWorkGet(int id);

// Called by the pipeline when the band pass has filled the pyramid and
// again before the work bitmaps are freed at the end of the call; stage 0
// and 1. For tools and tests that look at the levels and masks.
using PrepWorkObserver = void (*)(int stage, void* argument);
void PagePrepObserverSet(PrepWorkObserver observer, void* argument);

// The pipeline on the page with a flags word (prep_flags.h); 0 or a pass
// result (negative).
int PagePrepRun(const PrepPageImage& page, uint32_t flags, int mode);
// Resets the band output rows; 0.
int PagePrepReady();
// Frees the pyramid and the work masks (every early return does).
void PagePipelineFree();

// The band loop: with the label map's y shift s (at least 1), bands of 512
// page rows, each a multiple of the granule 2^(s+1) rows (the last one
// rounded up into the blank rows below the page; a remainder below one
// granule joins the band before it). Calls band(first row, rows, argument)
// for each; -9 when s < 1, else 0 or the first error of a band.
using PageBandFn = int (*)(int32_t firstRow, int32_t rows, void* argument);
int PageBandLoop(int32_t pageRows, int32_t mapYShift, PageBandFn band, void* argument);

}  // namespace tvk
