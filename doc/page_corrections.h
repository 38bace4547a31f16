// Page corrections before paragraph analysis. Until the font table and
// skew measures reach the document, the shear is the identity (the page
// carries no skew) and every line's dominant and largest font is font 0.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

void PageDeskewShear(DocPage& page);
void PageFontChangeDedupe(DocPage& page);
// Line fonts and style flags of every line that is not hidden.
void ZoneLineStyles(DocZone& zone);
void LayoutLineCleanup(DocPage& page);

}  // namespace tvk
