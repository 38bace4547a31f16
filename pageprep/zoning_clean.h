// Clean-up passes that run before automatic zoning: long bars along the
// page edges leave the picture mask, and rule remnants and specks leave the
// level-1 page copy.
#pragma once

#include "raster/rast_image.h"

namespace tvk {

// Cuts out of the picture mask (level 1) the long bars that reach the page
// edges; what is left of the pictures once they are gone is added to
// copyL1 (PageCopyL1). Nothing changes without such bars. 0 or a raster
// result.
int PagePassPictureRefine(RastImage* pictures, RastImage* copyL1);

// Removes from copyL1 the one-pixel remnants of the rules (hRules, vRules:
// the level-1 rule masks, only read) and the specks too small to be print.
// 0 or a raster result.
int PagePassRuleClean(RastImage* copyL1, const RastImage* hRules, const RastImage* vRules);

}  // namespace tvk
