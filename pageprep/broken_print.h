// Broken-print repair of the page image: a closing by elements chosen by
// the page's class pair (a first dilation, an erosion, a second dilation
// that thickens what the closing joined), which mends strokes that broke
// into pieces and thin print.
#pragma once

#include "pageprep/pageprep_services.h"
#include "raster/strel.h"

namespace tvk {

// The three elements for the page's resolution classes; null stands for the
// 1 x 1 element (no step).
struct BrokenPrintElements {
  Strel* firstDilation;
  Strel* erosion;
  Strel* secondDilation;
};
BrokenPrintElements BrokenPrintStrelPick(int32_t xClass, int32_t yClass);

// Repairs the page image in place. A pass result: 0, -1 for a resolution
// the page preparation refuses, -2 without memory, or the raster layer's
// error (the page is then as it was).
int BrokenPrintRepair(const PrepPageImage& page);

// 1 when the page's print is broken: in more than half of its (up to 10)
// inkiest one-inch tiles, closing joins fragments (components under 1/30
// inch either way) that make up over a fifth of the tile's components; 0 when
// not, for a page with fewer than 2 tiles, a tile more than 20 % black, a
// tile with a component over a quarter inch or a tile of more fragments than
// other components. Reads the page at its own resolution.
int BrokenPrintTest(const PrepPageImage& page);

}  // namespace tvk
