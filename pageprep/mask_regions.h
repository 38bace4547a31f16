// The page mask regions 2501 (rule junctions), 2502 (the closed auxiliary mask) and 2503 (the
// picture mask) of the region registry, made from level-1 masks as
// rectangle outlines in page coordinates.
#pragma once

#include <vector>

#include "raster/rast_image.h"
#include "tvk/types.h"

namespace tvk {

// Frees the page masks, closes aux at level 2 and makes both regions anew
// (a blank mask gives no region); 0 or -2.
int PageMaskRegionsCreate(RastImage* aux, RastImage* pictures);

// Region 2501 of the rule junctions (the horizontal rule pixels beside a
// vertical rule) made anew, its outline joined with the rule rectangles
// (page pixels) and sorted; none without both kinds of rule or where they
// do not meet. 0 or -2.
int RulesRegionCreate(RastImage* vRules, RastImage* hRules, const std::vector<RectI16>& ruleRects);

}  // namespace tvk
