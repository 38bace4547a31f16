// Column alignment: the span of a line inside one column, the numeric test
// of a word, and the scoring that decides whether a column is left- or
// right-aligned, centred or aligned on a decimal point. A range is the
// lines from a first line (hidden ones skipped) while their ordinal does not
// exceed a last ordinal; lines with an empty span are skipped by the tests.
#pragma once

#include <cstdint>

#include "doc/doc_model.h"
#include "doc/para_nodes.h"

namespace tvk {

enum ColumnMode : uint16_t {
  kColLeft = 1,
  kColRight = 2,
  kColDecimal = 3,
  kColCentred = 4,
};

inline constexpr int16_t kUnsetReference = -2;

// The decimal character: the first of setting 48's text, else the language's.
int FaDecimalChar();
// v in quarter character widths of the font index (a free entry and an
// index out of range measure with pitch 2540).
int QuarterWidths(int v, int font);
void ColumnSpanOfLine(const ColumnEntry* column, const DocLine* line, LineSpan* span);
// The span's decimal position; whether it reads as a number and has a
// decimal character.
int WordNumericInfo(const LineSpan& span, int* numeric, int* hasDecimal);
int ColumnCentredTest(ColumnEntry* column, DocLine* first, int lastOrdinal);
int ColumnDecimalTest(ColumnEntry* column, DocLine* first, int lastOrdinal);
int ColumnLeftRaggedTest(DocLine* first, int lastOrdinal);
int ColumnLineDeviation(const LineSpan& span);
int ColumnMeanDeviation(DocLine* first, int lastOrdinal);
void ColumnModeDeviation(ColumnEntry* column, DocLine* first, int mode, int lastOrdinal);
void ColumnBestAlign(ColumnEntry* column, DocLine* first, int lastOrdinal);
// Whether the word after the gap (the line's start without one) starts at
// a column stop of the piece, trying columns from *index on; *index ends
// on the column hit.
int GapColumnHit(const WhiteMarkup* gap, const DocLine* line, const ColumnPiece* piece, int* index);

}  // namespace tvk
