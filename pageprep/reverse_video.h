// The search for white print on black ground: wide dark bands of the page
// become candidate areas, each judged solid (no large white hole, little
// change under gap closing, dense on the page) and holding white parts that
// look like text lines; the accepted areas are drawn into the reverse-video
// mask at level 1.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"

namespace tvk {

struct ReverseVideoInputs {
  RastImage* page;         // the page image, full resolution
  RastImage* copyL0;       // level 0
  RastImage* solidL0;      // level 0, strict reduction
  RastImage* auxL1;        // level 1, reduced from the band
  RastImage* copyL1;       // level 1 copy of the page
  const RastImage* zones;  // level 1 zone mask, or null for the whole page
  int32_t s0x, s0y;        // the work shifts of level 0
  int32_t xdpi, ydpi;      // the page's resolution
};

// 1 when an area was added to mask (level 1), 0 when none was; a negative
// raster result when work memory fails.
int ReverseVideoSegment(const ReverseVideoInputs& in, RastImage* mask);

// The judge of one filled candidate area N (a level-1 cut-out whose image
// origin is the level-1 page pixel (x1, y1), w1 x h1 of it used); E marks
// the level-1 cells with some white. 1 accepted, 0 refused, negative on
// failure.
int ReverseVideoAreaTest(RastImage* area, int32_t x1, int32_t y1, int32_t w1, int32_t h1, RastImage* E,
                         RastImage* page, int32_t xdpi, int32_t ydpi, int32_t sx1, int32_t sy1);

// The page pixels under a level-1 area placed at (x1, y1): a cut-out of
// (w1 << sx1) x (h1 << sy1) page pixels with 32-pixel margins, ANDed with
// the area scaled up; null without memory.
RastImage* PageUnderArea(RastImage* page, const RastImage* area, int32_t x1, int32_t y1, int32_t w1,
                         int32_t h1, int32_t sx1, int32_t sy1);

}  // namespace tvk
