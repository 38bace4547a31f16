// Flags on the gaps between the words of a line, and the line's list of
// the gaps that carry flags: numbers and labels on either side of a gap,
// wide gaps, column gaps, ruling lines across a gap, and gaps in long
// indentation gutters.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

enum GapFlagBits : uint16_t {
  kGfNumericAfter = 0x1,
  kGfLabelAfter = 0x2,
  kGfNumericBefore = 0x4,
  kGfLabelBefore = 0x8,
  kGfIndent = 0x10,  // after a list label, or in an indentation gutter
  kGfWide = 0x20,
  kGfColumn = 0x40,
  kGfRuled = 0x80,
  kGfLongGutter = 0x100,
};

// ZoneMarkGaps, then ZoneMarkIndentGutters.
void ZoneLineFlagPass(DocZone* zone);
void ZoneMarkGaps(DocZone* zone);
void ZoneMarkIndentGutters(DocZone* zone);
// Whether the word of characters first..last of the line reads as a number.
bool WordIsNumeric(const DocLine* line, int32_t first, int32_t last, int16_t left, int16_t right,
                   WhiteMarkup* before, WhiteMarkup* after);

}  // namespace tvk
