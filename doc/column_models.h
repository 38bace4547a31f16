// Column models of line ranges: within a run of lines held together by
// gutters, which ranges are laid out in columns (tabbed text, price lists,
// forms), each described as a column piece with up to 24 columns. Lines
// F..E are the visible lines from F while their ordinal does not exceed E's.
#pragma once

#include <cstdint>

#include "doc/gutters.h"
#include "doc/para_nodes.h"

namespace tvk {

inline constexpr int kMaxColumns = 24;

struct ColumnCandidate {
  DocLine* start;
  DocLine* end;
  uint16_t score;
  ColumnPiece piece;
};

// Splits the lines start..end of the range into pieces, using its accepted
// gutters; pieces of two or more columns go into the list.
void ColumnSplitRange(const GutterScanState& range, PieceList* list);
// Rebuilds the piece's columns over its lines from the gutters.
void ColumnModelBuild(Gutter* gutters, ColumnPiece* piece);
uint16_t ColumnPieceScore(const ColumnCandidate& cand, bool strict);
bool PieceStartOk(const ColumnPiece& piece);
bool ColumnLineFits(const DocLine* line, const ColumnPiece& piece);
int16_t LineRangeTextLeft(const DocLine* line, int lastOrdinal);
int16_t LineRangeTextRight(const DocLine* line, int lastOrdinal);
bool LineRangeIsBlock(const DocLine* first, const DocLine* last);
// Whether the line has characters in column k of the piece.
bool LineHasWordsIn(const DocLine* line, const ColumnPiece& piece, int k);

// Gutters of a model (column_gutters.cpp).
int GutterClearRun(Gutter* g, DocLine* first, DocLine* last);
void GutterMergeOverlaps(Gutter* gutters);
void GutterValidateAll(Gutter* gutters, DocLine* first, DocLine* last);
bool GutterValidate(Gutter* g, DocLine* first, DocLine* last, int* keep);
void GutterResolveConflicts(Gutter* gutters, DocLine* first, DocLine* last);
void ColumnModelFromGutters(Gutter* gutters, ColumnPiece* piece);

}  // namespace tvk
