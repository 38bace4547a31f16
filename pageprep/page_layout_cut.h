// The page layout pass of automatic zoning: the page's ink grid is cut
// recursively at its white gaps, a gutter (a white column through the
// whole of a block) before a white band (rows white across the block), the
// widest gap first; the blocks that no gap cuts are the zones. Visiting the
// cuts top to bottom and left to right gives the reading order: columns one
// after the other, a headline, a running header or a footer by itself.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/zone_ink_grid.h"

namespace tvk {

// A zone in page pixels, inclusive.
struct ZoneBox {
  int32_t left, top, right, bottom;
};

// The zones of the grid in reading order, at most maxZones (a block that
// would make more is kept whole); page width and rows clip the boxes.
std::vector<ZoneBox> PageLayoutCut(const ZoneInkGrid& grid, int32_t pageWidth, int32_t pageRows,
                                   int32_t maxZones);

}  // namespace tvk
