// Image statistics of the regions, kept per region in pointer property 29,
// and their page total (the sum of the regions' line estimates), which
// recognition reads. A region is measured on a statistics bitmap (the
// finest pyramid level with its width halved twice) and on the page image.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"
#include "raster/rast_image.h"

namespace tvk {

// The six words of a region's statistics.
struct RegionImageStats {
  int32_t a;  // median black column run of the filtered region image, page rows
  int32_t b;  // line estimate
  int32_t c;  // typical horizontal foreground run, page pixels
  int32_t d;  // 100 * e2 / (e1 + e2) of the two erosions
  int32_t e;  // texture score 0 .. 100
  int32_t f;  // black pixels left after the third erosion
};

// Forgets the page total (-1 until regions are measured); per page.
void RegionImageStatsTotalReset();

// The statistics bitmap: the finest pyramid level with its width halved
// twice, neighbouring pixel pairs ORed; null without memory.
RastImage* RegionStatsBitmap(const RastImage* pageCopyL0);
// Measures every region of the ordered list 3520 but those of type 11 and
// 12 on the page and the statistics bitmap, whose shifts are the label
// map's less dx and dy; each measured region gets its record and adds its
// line estimate to the page total. 0, or -2 when memory fails.
int RegionImageStatsBuild(const PrepPageImage& page, RastImage* statsBitmap, int32_t dx, int32_t dy);
// Words A to E of the region's record; -1 when it has none.
int32_t RegionImageStatsA(int region);
int32_t RegionImageStatsB(int region);
int32_t RegionImageStatsC(int region);
int32_t RegionImageStatsD(int region);
int32_t RegionImageStatsE(int region);
// The texture words D, E and F of the region from erosions of the page
// inside it: 0, -1 for a pixel aspect or resolution without elements (the
// words untouched), -2 when the region has no image or memory fails.
int RegionImageStatsUpdate(const PrepPageImage& page, int region, int32_t* d, int32_t* e, int32_t* f);
// Typical horizontal foreground run (black, or white for a region read
// inverted) of every 4 * 2^ys-th page row from the region's top, inside
// its mask (statistics pixels, origin x0 and y0, shifts xs and ys); -1 for
// a region outside the page or without a sampled row or run. Runs longer
// than min(x resolution / 2, 1023) are not counted.
int32_t RegionRowRunMode(const PrepPageImage& page, const RastImage* mask, int32_t x0, int32_t y0, int32_t xs,
                         int32_t ys, int32_t top, int32_t bottom, bool inverted);

}  // namespace tvk
