// The horizontal and vertical rule masks of the page: long thin runs of the
// level-0 page copy found at coarser scales along the rule's direction,
// grown back inside the level-1 copy, joined where they meet, and taken
// out of the page copy so that later passes (orientation, zoning) see only
// the text and pictures.
#pragma once

#include <vector>

#include "raster/rast_image.h"
#include "tvk/types.h"

namespace tvk {

// copyL0 is PageCopyL0, workL0 the level-0 scratch; hRules and vRules are
// the level-1 masks (filled). *hasH, *hasV tell whether each holds a rule.
// 0 or a raster result.
int PagePassRuleMasks(RastImage* copyL0, RastImage* workL0, RastImage* hRules, RastImage* vRules, bool* hasH,
                      bool* hasV);

// The solid dark areas of PageCopyL0 at level 1 (blocks at least a
// sixteenth of an inch wide and a quarter inch high, dense and mostly
// filled), or null when there are none or memory fails.
RastImage* SolidAreaMask(RastImage* copyL0);

// Keeps of the vertical rule mask what stands in a white corridor of
// copyL0 or meets a horizontal rule, and what covers page ink (the page at
// full resolution, the mask 2^s1x x 2^s1y page pixels a cell) whose
// components are more than ydpi / 3 times as high as wide. The runs of the
// page's components under the kept mask that are vertical rules are added
// to rects as page rectangles. 0 or a raster result.
int VerticalRulesVerify(RastImage* page, RastImage* copyL0, RastImage* vRules, RastImage* hRules, int32_t s1x,
                        int32_t s1y, int32_t xdpi, int32_t ydpi, std::vector<RectI16>* rects);

// The rule pixels inside the pictures (grown by two level-2 pixels) leave
// both rule masks, unless 4-connected to rule pixels outside; what leaves
// joins the picture mask, which is then closed by the 5 x 5 square. 0 or a
// raster result.
int RuleMasksClearPictures(RastImage* vRules, RastImage* hRules, RastImage* pictures);

// The ruling-line boxes of both masks (page at full resolution, the masks
// 2^sx x 2^sy page pixels a cell, the page's resolution): the arrays are
// made anew, one box per mask component. The number of components of both
// masks, or -1 when memory fails (the arrays are then partly filled).
int RuleBoxesBuild(RastImage* page, RastImage* vRules, RastImage* hRules, bool hasV, bool hasH, int32_t sx,
                   int32_t sy, int32_t xdpi, int32_t ydpi);

// Both rule masks, expanded to level 0, are written into workL0 and taken
// out of copyL0. 0 or a raster result.
int RuleMasksApply(RastImage* copyL0, RastImage* workL0, const RastImage* vRules, const RastImage* hRules);

}  // namespace tvk
