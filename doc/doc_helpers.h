// Small operations over the document model shared by the formatting
// analysis and the writers: line steps that skip hidden lines, the font in
// force at a character, font sizes, character cells of a length and the
// spacing between lines. A line is hidden when its first character number
// is negative; a visible line is not hidden and lacks line flag 4.
#pragma once

#include <cstdint>

#include "doc/doc_model.h"

namespace tvk {

DocLine* ZoneFirstLine(const DocZone* zone);
DocLine* ZoneNextLine(const DocLine* line);
DocLine* ZonePrevLine(const DocLine* line);
DocLine* ZoneLastLine(const DocZone* zone);
DocLine* ZoneFirstVisibleLine(const DocZone* zone);
DocLine* ZoneLastVisibleLine(const DocZone* zone);
DocLine* ZoneNextVisibleLine(const DocLine* line);
DocLine* ZonePrevVisibleLine(const DocLine* line);

// True when the index names a font entry in use (0..1000, pitch not -3).
bool FontUsable(int index);
// The font in force at a character position of the zone.
int ZoneFontAt(const DocZone* zone, int32_t position);
// Body height above the baseline and depth below it of a font of the size.
int FontAscentFromSize(int pointSize);
int FontDescentFromSize(int pointSize);
// Character widths of the font in right - left; with atLeastOne a
// positive width never gives 0. 0 for an unusable font or width below 1.
int SpanCharCount(int left, int right, bool atLeastOne, int font);
// Spacing to the next line in lines (1..3), 0 without a next line.
int LineSpacingLines(const DocLine* line);
// The embedded line of the zone's second line list numbered n (those lines
// get number 0; the last of them is returned); null when none or n is 0.
DocLine* OutputLineTakeByNumber(DocZone* zone, int n);

}  // namespace tvk
