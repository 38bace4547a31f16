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

// Characters of the line in its zone's array (its received range); 0 for
// a line without any.
int32_t LineCharCount(const DocLine* line);
// True when the zone's lines hold their characters one after another from
// the start of its array and within it.
bool ZoneCharsInLineOrder(const DocZone* zone);

// Words and gaps of a line. The first word runs from the line's left edge
// to its first gap; the word after a gap from the gap's right edge to the
// next gap (or the line's right edge) and starts at the gap's position.

// The gap before this one in its line; null for the first.
WhiteMarkup* WhiteMarkupPrev(const WhiteMarkup* gap);
// The first gap whose right edge lies right of x; null when none.
WhiteMarkup* GapFromX(const DocLine* line, int x);
// Character cells of the gaps whose position lies after from and at most at to.
uint16_t LineGapSpaces(const DocLine* line, int32_t from, int32_t to);
// Words of the line overlapping the open interval (x0, x1).
int LineWordsInRange(const DocLine* line, int x0, int x1);
// The first word lying within [x0, x1]: its first character and the gap
// after it; both null when none.
void LineWordWithin(const DocLine* line, int x0, int x1, const DocChar** chars, const WhiteMarkup** gap);
// The line's right edge plus one character width of its dominant font plus
// the first word of the next visible line.
int16_t LineEndWithNextWord(const DocLine* line);
// Steps position to the line's first character, or to the next line that
// is not hidden when position lies beyond the line; 0 when none is left.
int LineCharStep(const DocLine** line, int32_t* position);
// 0 when the line is not hidden and position lies within its characters.
int LineOutsideChar(const DocLine* line, int32_t position);
// True when the line's distances to its neighbours differ by less than
// half a line height (or a neighbour is missing).
bool LineSpacingEven(const DocLine* line);
// Characters of code 2 in from..to.
int LineUnrecognisedCount(const DocLine* line, int32_t from, int32_t to);
// Upper-case and lower-case letters of the line.
int LineUpperCount(const DocLine* line);
int LineLowerCount(const DocLine* line);
// Words of the line that start with a lower-case letter.
int LineLowerWordStarts(const DocLine* line);
// 1 when the line ends with '-', a soft hyphen or an 'H' marker after it.
int LineEndsWithHyphen(const DocLine* line);
// The most frequent dominant font of the zone's lines that are not hidden
// (an earlier index wins a tie); 1 without such lines.
int ZoneFontIndex(const DocZone* zone);
// Removes a font change from its zone and line, and the one after it when
// that names the font already in force; item ends on the first that stays.
void FontChangeRemove(DocZone* zone, FontChange** item);

// Text and numbers.

// 1 when text has n characters equal to the codes of the n characters.
int DocCharsMatch(const DocChar* chars, int n, const char* text);
int TextLength(const char* text);
// v mapped from the range between a and b onto 0..scale (16-bit values);
// reversed when a > b.
int FaScalePercent(int v, int a, int b, int scale);
// Sorts n records of size bytes in place (gaps n/2, n/4, ..., 1),
// swapping a pair while compare(earlier, later) < 0; false when the
// temporary record cannot be had.
bool ShellSort(void* base, int n, int size, int (*compare)(const void*, const void*));
// -1 when *b < *a, 1 when *a < *b, 0 when equal: ascending leading i16.
int CompareI16(const void* a, const void* b);
int Difference(int a, int b);

}  // namespace tvk
