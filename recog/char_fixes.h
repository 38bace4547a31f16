// Contextual character fixes: measurements of a chunk that tell apart
// readings the classifiers confuse. The vertical-stroke readings "1", "I",
// "l", "i" and "?" by the bulges of the stem's four corners against two
// parallel lines fitted to its edges; "b" against "h" by the lowest ink of
// each column (an open bottom, a round right side); "." against "," by the
// ratio of the mark's height to its typical row width; a dotless stem by a
// gap between its top and a dot above it; and a word of lower-case letters
// that allows "I" among them.
#pragma once

#include <cstdint>

#include "recog/ref_lines.h"
#include "records/chunk.h"

namespace tvk {

// Medians: the element of index n / 2 of the values in ascending order,
// found by Hoare's selection (the values are reordered in place). n >= 1.
int MedianSelect(int* values, int n);

// ---- period and comma -------------------------------------------------------

enum class PeriodCommaPick { kNone, kPeriod, kComma };

// The height-to-width ratio r = 64 * h' / m of a one-fragment mark: h' its
// height (rows) in horizontal pixels, m the median of its row-span lengths
// (reordered). `endsAlike`: the first and last row spans cover the same
// columns. Small marks near the boundary count as periods.
int PeriodCommaRatio(int heightRows, int xDpi, int yDpi, int* spanLengths, int spans, bool endsAlike);
// The reading the ratio prefers: "," from 121, "." below 90, else none.
PeriodCommaPick PeriodCommaChoice(int ratio);
// The ratio's choice for one mark fragment `rows` tall, at the page's
// resolutions.
PeriodCommaPick PeriodCommaShape(const Fragment* mark, int rows);

// An upright dot by the line's measures: a mark no taller than 3/10 of
// the x-height `xHeight`, reaching `belowBaseline` rows below the baseline,
// less than a twelfth of the x-height, and whose right edge over its
// bottom third of rows lies less than a column and a half left of that over
// its top third (a comma's tail runs down to the left of its head, or
// narrows below it, and reaches below the baseline; a dot is symmetric).
// `right` holds each row's rightmost ink column, top row first. Print
// tilted by a degree or two makes a dot a row taller or a column narrower,
// which the ratio takes for a comma; neither moves its right edge.
bool MarkIsUprightDot(const int* right, int rows, int xHeight, int belowBaseline);
// "." over "," for a one-fragment chunk that `MarkIsUprightDot` finds a
// dot on the line of x-height `xHeight` and baseline row `baseline`, when
// "," is its best reading.
void PeriodByLineFix(Schunk* chunk, int xHeight, int baseline);

// ---- stems ---------------------------------------------------------------------

// An exact fraction; the denominator is kept positive.
struct Frac {
  int64_t num, den;
};
Frac FracReduce(Frac f);
// Keeps the denominator at most 16 (see the definition for the rounding).
Frac FracLimit(Frac f);

// Two parallel lines fitted to a stem's edges: column = slope * row + intercept.
struct StemLines {
  Frac slope, left, right;
};

// Fits the lines over the middle third of the rows, trimming rows that lie
// off them at most twice. `left` and `right` hold h leftmost and rightmost
// ink columns (-1 for an empty row). False when no fit holds.
bool StemFit(int h, const int* left, const int* right, StemLines* lines);
// round(slope * y + intercept - x), halves away from zero.
int StemDeviation(const Frac& slope, int y, const Frac& intercept, int x);

// Shape classes: 81, one per four quantised corner bulges.
inline constexpr int kStemShapeClasses = 81;
// Fills the demote strings of the shape classes (per page).
void CharAltInit();
// The demote string of a stem's shape (never empty), or null when the stem
// has no class (too tall, no fit, or a class without readings to demote).
const char* StemShapeClass(int h, const int* left, const int* right);

// ---- b and h ------------------------------------------------------------------

// `lowest` holds, for each of the W columns of an H-row chunk image, the
// row of its lowest ink (0 at the top). s is the stroke width in columns,
// t the same in rows.
bool OpenBottomTest(const int* lowest, int w, int h, int s, int t);
bool RoundRightTest(const int* lowest, int w, int h, int s);

// ---- dotless i -----------------------------------------------------------------

// A stem with a dot above a gap at x-height: the chunk's rows top..bottom,
// its width, stroke width, the ink count of each of its rows (bottom - top
// + 1 entries) and the word's settled record.
bool DotGapHolds(int top, int bottom, int width, int strokeWidth, const uint16_t* rowInk,
                 const WordRefRecord& record);

// ---- lower-case runs ----------------------------------------------------------

// One chunk's first character for the run test: a lower-case letter, "I",
// or anything else.
enum class RunChar { kLower, kCapitalI, kOther };
// True for a word of lower-case letters (the first one lower-case) in which
// an "I" is followed by a lower-case letter, or that ends without another
// character.
bool ClassRunHolds(const RunChar* chars, int n);
// 1 for a word that reads as lower-case letters allowing "I" among them
// (ClassRunHolds on the first character of each chunk's best reading; a
// chunk without readings counts as another character), only when its
// lexicon result is 1; else 0.
int WordClassRunTest(const WordChunk* word);

// ---- the fixes on a chunk's readings -------------------------------------------

// Prefers "," or "." on a one-fragment mark read as either by its ratio;
// answers the best confidence as it was on entry (0 without a reading).
int PeriodCommaFix(Schunk* chunk);
// Prefers ";" or ":" on a two-fragment mark read as either by the ratio of
// its lower fragment (a comma or a dot); answers the best confidence as it
// was on entry (0 without a reading).
int ColonSemicolonFix(Schunk* chunk);
// Re-orders the stem readings "1", "?", "I", "i", "l" by the stem's shape
// class: the demoted ones give their confidences up to the others. With
// `noLexicon`, an "I" on a stem shaped like "1" also loses a tenth.
// Answers the best confidence after the fix (0 without a reading).
int CharAltFix(Schunk* chunk, bool noLexicon);
// Prefers "h" over "b" on a chunk whose bottom is open between its legs,
// "b" over "h" on one whose right side rounds off; answers the best
// confidence as it was on entry (0 without a reading).
int BhFix(Schunk* chunk);

}  // namespace tvk
