// Column spans of lines, the numeric test of a word and the choice of a
// column's alignment.
#include "doc/column_align.h"

#include <cstdlib>

#include "core/progress.h"
#include "core/prop_tables.h"
#include "doc/doc_helpers.h"
#include "doc/para_classifiers.h"
#include "doc/unit_scales.h"
#include "lang/lang_services.h"
#include "records/char_classes.h"

namespace tvk {

namespace {

// Decides how the words of a text column line up: left, right, decimal or centred. ComputeSpans
// first stores in each line the part that falls into the column, and the tests and deviations then
// read those spans. The centred and decimal tests also store the reference position that
// ColumnLineDeviation measures against, so a test must run before the mean of its mode.
// ColumnBestAlign compares the four means and keeps a mode, while ColumnModeDeviation scores a
// given one. GapColumnHit uses the chosen modes to tell whether the text after a gap starts a
// column.
constexpr int kCentreTolerance = 6;  // quarter widths a line's centre may stray
constexpr int kDecimalTolerance = 6;
constexpr int kRaggedReach = 7;
// Score of a mode whose test fails, one above 100 percent.
constexpr int kWorst = 101;

int Code(const DocLine* l, int32_t i) {
  const DocZone* z = l->zone;
  return z->chars && i >= 0 && i < z->charCount ? z->chars[i].code : 0;
}

// Digits and capitals by the active character set, ASCII ones without it.
bool IsDigit(int c) { return (c >= '0' && c <= '9') || CharClassTest(c, kClassDigit); }
bool IsUpper(int c) { return (c >= 'A' && c <= 'Z') || CharClassTest(c, kClassUpper); }

// An empty span is stored with last one below first, as ColumnSpanOfLine does for a line that
// misses the column.
bool Empty(const LineSpan& s) { return s.last < s.first; }

// Visits the lines up to lastOrdinal that have text in the column. The spans must have been
// computed for that column beforehand. The callback cannot end the walk, so callers that fail
// early set a flag and ignore the remaining lines.
template <typename F>
void ForRange(DocLine* first, int lastOrdinal, F f) {
  for (DocLine* l = first; l && l->ordinal <= lastOrdinal; l = ZoneNextLine(l))
    if (!Empty(l->span)) f(l);
}

void ComputeSpans(const ColumnEntry* column, DocLine* first, int lastOrdinal) {
  for (DocLine* l = first; l && l->ordinal <= lastOrdinal; l = ZoneNextLine(l))
    ColumnSpanOfLine(column, l, &l->span);
}

// Rounds halves up for positive sums: sum 10 over 4 gives (2 + 10) / 4 = 3. Without values the
// mean is 0.
int RoundedMean(int sum, int n) { return n > 0 ? (n / 2 + sum) / n : 0; }

// Whether the range starts at the zone's first line or reaches its last.
bool AtZoneEdge(const DocLine* first, int lastOrdinal) {
  const DocLine* last = ZoneLastLine(first->zone);
  return first == ZoneFirstLine(first->zone) || (last && lastOrdinal >= last->ordinal);
}

int RaggedOrMean(DocLine* first, int lastOrdinal, int ragged) {
  if (ColumnLeftRaggedTest(first, lastOrdinal) && AtZoneEdge(first, lastOrdinal)) return ragged;
  return ColumnMeanDeviation(first, lastOrdinal);
}

// A span holds at most one gap: the gap before it is followed by the gap
// after it, or by one gap before that.
bool AtMostOneGap(const LineSpan& s) {
  // The first gap behind the span's start. If it is gapAfter the span has no inner gap; if its
  // successor is, there is one. A null gapAfter works the same way for a span that runs to the
  // line's end.
  const WhiteMarkup* g = s.gapBefore ? s.gapBefore->next : s.line->gapHead;
  return g == s.gapAfter || (g && g->next == s.gapAfter);
}

// A right or decimal column: the word's end against the column's right edge.
bool RightEndHits(const WhiteMarkup* gap, const DocLine* line, const ColumnPiece* piece, const ColumnEntry& c,
                  const LineSpan& span, int q4, int q3) {
  const WhiteMarkup* after = span.gapAfter;
  if (!after) return line->right - q4 < c.right;
  // The gap behind the word must itself open a column of the piece. This calls back into
  // GapColumnHit, each time with a gap further right, so the recursion ends at the line's end.
  int from = 0;
  if (!GapColumnHit(after, line, piece, &from)) return false;
  if (after->left - q4 >= c.right) return false;
  if (after->right > c.right + q3) return true;
  const uint32_t flags = gap ? gap->gapFlags : line->flags;
  return c.mode == kColDecimal && (flags & 3) != 0;
}

}  // namespace

int FaDecimalChar() {
  const char* s = SettingGetPtr(kSettingLabelSeparator);
  return s && *s ? static_cast<uint8_t>(*s) : LangSpecialChar(0);
}

int QuarterWidths(int v, int font) {
  // Without a valid font a quarter width is 2540 / 400 units: v = 100 gives 41270 / 2540 = 16.
  if (font < 0 || font > kMaxFontIndex) return (static_cast<int16_t>(v) * 400 + 1270) / 2540;
  return StyleScaleInverse(v, &DocFontTable()[font]);
}

void ColumnSpanOfLine(const ColumnEntry* column, const DocLine* line, LineSpan* span) {
  *span = LineSpan{};
  span->column = column;
  span->line = line;
  span->flags = static_cast<uint16_t>(line->flags);
  ProgressEvent(kEvWorkTick);
  if (column->right <= line->left) {
    span->first = line->firstChar;
    span->last = span->first - 1;
    span->left = span->right = line->left;
    return;
  }
  if (line->right <= column->left) {
    span->last = line->lastChar;
    span->first = span->last + 1;
    span->left = span->right = line->right;
    return;
  }
  // The column may begin inside a word, which is then taken whole. With gaps at 100 to 120 and 200
  // to 230, a column left of 190 stays at the first gap and the span starts at 120; a left of 210
  // moves to the second and starts at 230.
  WhiteMarkup* g = line->gapHead;
  if (!g || column->left <= g->left) {
    span->first = line->firstChar;
    span->left = line->left;
  } else {
    while (g->right < column->left && g->next && g->next->left <= column->left) g = g->next;
    span->first = g->position;
    span->left = g->right;
    span->gapBefore = g;
  }
  // The scan starts at gapBefore itself: if that gap already reaches past the column's right edge,
  // the column lies within white space and last falls below first, which makes the span empty.
  for (WhiteMarkup* e = span->gapBefore ? span->gapBefore : line->gapHead; e; e = e->next) {
    if (e->right > column->right) {
      span->last = e->position - 1;
      span->right = e->left;
      span->gapAfter = e;
      return;
    }
  }
  span->last = line->lastChar;
  span->right = line->right;
}

// Returns the position at which the span would align in a decimal column: the estimated decimal
// character, or the right end when there is none. An empty span counts as numeric.
int WordNumericInfo(const LineSpan& span, int* numeric, int* hasDecimal) {
  if (Empty(span)) {
    *numeric = 1;
    *hasDecimal = 0;
    return span.right;
  }
  const DocLine* l = span.line;
  const int n = span.last - span.first + 1;
  const DocZone* z = l->zone;
  const bool placeholder =
      n >= 2 && z->chars && span.last < z->charCount && FaIsPlaceholderWord(z->chars + span.first, n);
  const int d = FaDecimalChar();
  int digits = 0, signs = 0, decimals = 0, tail = 0;
  bool seenDecimal = false;
  // Walking from the right makes tail the number of characters from the last decimal character to
  // the end, itself included.
  for (int32_t i = span.last; i >= span.first; --i) {
    const int c = Code(l, i);
    // In spans longer than four characters the letters l, o and O count as digits, as they are
    // easily misread for 1 and 0.
    if (IsDigit(c) || placeholder || (n > 4 && (c == 'l' || c == 'o' || c == 'O'))) ++digits;
    if (c == '(' || c == ')' || c == '-' || c == '+') ++signs;
    if (!seenDecimal) ++tail;
    if (c == d) {
      ++decimals;
      seenDecimal = true;
    }
  }
  const int f = l->lineFont;
  const int pitch = f >= 0 && f <= kMaxFontIndex ? DocFontTable()[f].pitch : 2540;
  // The decimal position is estimated from the font's pitch. For 12.50 ending at 1000 with pitch
  // 2540, tail is 3 and the position is 1000 - 76 = 924. The numeric test below allows up to two
  // other characters per digit besides signs and the decimal: (12.5) leaves 6 - 2 - 1 = 3 against
  // a limit of 6.
  int position = seenDecimal ? span.right - (tail * pitch + 50) / 100 : span.right;
  *numeric = digits >= 1 && decimals < 2 && n - signs - decimals <= 2 * digits &&
             !IsUpper(Code(l, span.first)) && AtMostOneGap(span);
  *hasDecimal = position >= 1 && position < span.right;
  if (*numeric && !*hasDecimal) position = digits > 0 ? span.right : -1;
  return position < 0 ? span.right : position;
}

// A single line sets centreRef but does not pass; at least two are needed.
int ColumnCentredTest(ColumnEntry* column, DocLine* first, int lastOrdinal) {
  column->centreRef = kUnsetReference;
  int n = 0, sum = 0, mean = 0;
  bool fails = false;
  ForRange(first, lastOrdinal, [&](DocLine* l) {
    if (fails) return;
    const int c = (l->span.left + l->span.right) >> 1;
    // Each centre is compared with the mean of the lines before it, so the order of lines matters.
    // Centres 100 and 104 give a mean of 102 for the third line.
    if (n > 0 && std::abs(QuarterWidths(c - mean, ZoneFontAt(l->zone, l->span.first))) > kCentreTolerance) {
      fails = true;
      return;
    }
    ++n;
    sum += c;
    mean = RoundedMean(sum, n);
  });
  if (fails) return 0;
  if (n > 0) column->centreRef = static_cast<int16_t>(mean);
  return n > 1;
}

int ColumnDecimalTest(ColumnEntry* column, DocLine* first, int lastOrdinal) {
  column->decimalRef = kUnsetReference;
  int counted = 0, numericLines = 0, withDecimal = 0, decimalSum = 0, allSum = 0;
  int reference = kUnsetReference;
  bool fails = false;
  ForRange(first, lastOrdinal, [&](DocLine* l) {
    if (fails) return;
    int numeric = 0, has = 0;
    l->decimalPos = static_cast<int16_t>(WordNumericInfo(l->span, &numeric, &has));
    ++counted;
    // A line that is not numeric still counts towards the total that the final majority test uses.
    if (!numeric) return;
    // Stray decimals are tolerated in the first three lines, while the mean is still settling.
    if (has && reference != kUnsetReference && counted > 3 &&
        std::abs(QuarterWidths(l->decimalPos - reference, LineFont(l))) > kDecimalTolerance) {
      fails = true;
      return;
    }
    ++numericLines;
    allSum += l->decimalPos;
    if (has) {
      ++withDecimal;
      decimalSum += l->decimalPos;
      reference = RoundedMean(decimalSum, withDecimal);
    }
  });
  if (fails) return 0;
  // With no decimal character in the column, whole numbers are aligned by their right ends.
  if (withDecimal == 0 && numericLines > 0) reference = RoundedMean(allSum, numericLines);
  int best = -1;
  // Replaces the mean by the nearest position that a line really has. Positions 100, 104 and 111
  // average 105, so decimalRef becomes 104; on a tie the earlier line wins.
  ForRange(first, lastOrdinal, [&](DocLine* l) {
    if (reference == kUnsetReference) return;
    const int d = std::abs(l->decimalPos - reference);
    if (best < 0 || d < best) {
      best = d;
      column->decimalRef = l->decimalPos;
    }
  });
  // At least half the lines must be numeric: 2 of 4 pass, 2 of 5 do not.
  return numericLines >= 1 && numericLines * 2 >= counted;
}

int ColumnLeftRaggedTest(DocLine* first, int lastOrdinal) {
  const DocZone* z = first->zone;
  const int w = z->largestEnd - z->leftmostStart;
  int m = -32768;
  ForRange(first, lastOrdinal, [&](DocLine* l) {
    // The line that ends furthest left decides, so one short line is enough to fail the test.
    if (w - l->span.right > m) m = w - l->span.right;
  });
  return QuarterWidths(m, LineFont(first)) < kRaggedReach;
}

int ColumnLineDeviation(const LineSpan& span) {
  const ColumnEntry& c = *span.column;
  int reference = c.left, value = span.left;
  if (c.mode == kColRight) {
    reference = c.right;
    value = span.right;
  } else if (c.mode == kColDecimal) {
    reference = c.decimalRef;
    value = span.line->decimalPos;
  } else if (c.mode == kColCentred) {
    reference = c.centreRef;
    value = (span.left + span.right) >> 1;
  }
  const int font = LineFont(span.line);
  const int d = std::abs(QuarterWidths(reference - value, font));
  // Half the column's width is the full scale of the percentage. The floor of 24 keeps a small
  // stray in a narrow column from scoring too high: a column 20 quarter widths wide is measured
  // against 24, not 10.
  int w = QuarterWidths((c.right - c.left) / 2, font);
  if (w < 24) w = 24;
  return FaScalePercent(d, 0, w, 100);
}

int ColumnMeanDeviation(DocLine* first, int lastOrdinal) {
  int n = 0, sum = 0;
  ForRange(first, lastOrdinal, [&](DocLine* l) {
    ++n;
    sum += ColumnLineDeviation(l->span);
  });
  return RoundedMean(sum, n);
}

void ColumnModeDeviation(ColumnEntry* column, DocLine* first, int mode, int lastOrdinal) {
  // Stored first because ColumnLineDeviation reads the mode through the span's column to choose
  // the edge it measures.
  column->mode = static_cast<uint16_t>(mode);
  ComputeSpans(column, first, lastOrdinal);
  int score = 0;
  if (mode == kColLeft) score = RaggedOrMean(first, lastOrdinal, 100);
  else if (mode == kColDecimal)
    score = ColumnDecimalTest(column, first, lastOrdinal) ? ColumnMeanDeviation(first, lastOrdinal) : 0;
  else if (mode == kColCentred)
    score = ColumnCentredTest(column, first, lastOrdinal) ? ColumnMeanDeviation(first, lastOrdinal) : kWorst;
  else score = ColumnMeanDeviation(first, lastOrdinal);
  column->deviation = static_cast<int16_t>(score);
}

void ColumnBestAlign(ColumnEntry* column, DocLine* first, int lastOrdinal) {
  ProgressEvent(kEvWorkTick);
  // One pass serves all four modes, since spans depend on the column's edges and not on its mode.
  ComputeSpans(column, first, lastOrdinal);
  column->mode = kColLeft;
  const int s1 = RaggedOrMean(first, lastOrdinal, kWorst);
  column->mode = kColRight;
  const int s2 = ColumnMeanDeviation(first, lastOrdinal);
  column->mode = kColDecimal;
  const int s3 =
      ColumnDecimalTest(column, first, lastOrdinal) ? ColumnMeanDeviation(first, lastOrdinal) : kWorst;
  column->mode = kColCentred;
  const int s4 =
      ColumnCentredTest(column, first, lastOrdinal) ? ColumnMeanDeviation(first, lastOrdinal) : kWorst;
  // Lower is better, but the choice is biased: right must beat left by more than 3, while centred
  // and then decimal may be up to 5 worse than the winner so far. Scores of left 10, right 8,
  // centred 14 and decimal 19 go from left to centred (14 <= 15) to decimal (19 <= 19).
  int mode = kColLeft, score = s1;
  if (s2 + 3 < s1) {
    mode = kColRight;
    score = s2;
  }
  if (s4 <= score + 5) {
    mode = kColCentred;
    score = s4;
  }
  if (s3 <= score + 5) {
    mode = kColDecimal;
    score = s3;
  }
  column->mode = static_cast<uint16_t>(mode);
  column->deviation = static_cast<int16_t>(score);
}

// On a hit *index stays at the matching column, so a caller can advance it and search on. A null
// gap stands for the start of the line.
int GapColumnHit(const WhiteMarkup* gap, const DocLine* line, const ColumnPiece* piece, int* index) {
  const int q4 = StyleScale(4, line->dominantFont), q3 = StyleScale(3, line->dominantFont);
  const int32_t start = gap ? gap->position : line->firstChar;
  for (; *index < piece->columnCount; ++*index) {
    const ColumnEntry& c = piece->columns[*index];
    LineSpan span;
    ColumnSpanOfLine(&c, line, &span);
    // Only a column whose first character in this line directly follows the gap can be opened by
    // it.
    if (Empty(span) || span.first != start) continue;
    bool hit = true;
    if (c.mode == kColLeft) {
      if (gap) {
        // The column's left edge must lie near the gap's right end or inside the gap, and a gap
        // without flags does not open a column that has no flag other than 0x20.
        hit = !(gap->gapFlags == 0 && (c.flags & ~0x20u) == 0) && c.left < gap->right + q4 &&
              c.left > gap->left + q3;
      } else {
        hit = line->left + q4 > c.left;
      }
    } else if (c.mode == kColRight || c.mode == kColDecimal) {
      hit = RightEndHits(gap, line, piece, c, span, q4, q3);
    }
    // A centred column has no edge test, so starting at the gap is enough.
    if (hit) return 1;
  }
  return 0;
}

}  // namespace tvk
