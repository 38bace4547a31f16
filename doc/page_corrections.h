// Page corrections before paragraph analysis: the page's residual skew is
// taken out of the horizontal positions of its tables, rules and picture
// areas (zone contents stay); until the font table reaches the document,
// every line's dominant and largest font is font 0.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

// x moved by one unit per d units of y (rounded), not below 0: for
// -3809 <= d <= 3809 and d != 0 x + (y + d / 2) / d, else max(x, 0).
int ShearX(int d, int x, int y);
// Shears the page box, tables (left, right and column edges at the table's
// vertical middle), rules (centre x at the centre y) and picture areas (left
// and right at the vertical middle) by the page's skew denominator (the
// page end's slope) less the shear already applied (the page's rotation
// field), which it then records, so that a second run shears nothing.
void PageDeskewShear(DocPage& page);
void PageFontChangeDedupe(DocPage& page);
// Line fonts and style flags of every line that is not hidden.
void ZoneLineStyles(DocZone& zone);
void LayoutLineCleanup(DocPage& page);

}  // namespace tvk
