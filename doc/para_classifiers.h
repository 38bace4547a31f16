// Word and line classifiers of the paragraph analysis: list labels,
// bullets, roman numerals, short lines and the centring of a line between
// two bounds. A word is given as its first character in the zone's array
// and a count.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

// Kinds of WordLabelKind.
enum LabelKind : int {
  kLabelNone = 0,
  kLabelStars = 3,
  kLabelPluses = 4,
  kLabelSingleMark = 5,
  kLabelEnumeration = 6,
  kLabelNumber = 8,
  kLabelHeading = 9,
};

// 1 for '-' or the em dash, 2 for '*', '>', 149 or 176, else 0.
int WordBulletKind(const DocChar* word, int n);
int WordLabelKind(const DocChar* word, int n);
// 1 for a number or list label (not a letter followed by '.') and for the
// words that stand for an empty entry ("-", "N/A", "none" and the like).
int FaIsPlaceholderWord(const DocChar* word, int n);
// 1 when n < 1 or every character is one of i I v V x X l.
int WordIsRoman(const DocChar* word, int n);
// The first word of a line (up to its first gap): its characters and count.
const DocChar* LineFirstWord(const DocLine* line, int* n);
// The word after a gap (up to the next gap or the line's end).
const DocChar* GapWord(const DocLine* line, const WhiteMarkup* gap, int* n);
int LineStartsWithLabel(const DocLine* line);
int LineIsShort(const DocLine* line);
// 0 unbalanced or too narrow, 1 centred, 2 nearer the left, 3 nearer the right.
int LineMarginBalance(const DocLine* line, int lo, int hi, int pct);
int LineCentredInZone(const DocLine* line);
// The size measure of the line's largest font (4 when unknown).
int LineHeightOfLargest(const DocLine* line);
// The font a line's thresholds are measured in.
int LineFont(const DocLine* line);

}  // namespace tvk
