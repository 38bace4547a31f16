// The two lists the formatting analysis leaves on a zone for the writers:
// paragraph nodes with their candidate readings, and the column pieces.
#pragma once

#include <cstdint>

#include "doc/para_descriptors.h"

namespace tvk {

struct DocLine;
struct DocZone;
struct ParaNode;

inline constexpr int kMaxPieces = 60;
inline constexpr int kPieceColumns = 25;

struct ParaCand {
  ParaCand* next;
  ParaNode* node;
  DocLine* current;  // the last line the candidate reached
  Ppd* ppd;          // owned
  uint16_t done;
  uint16_t extended;
  int16_t vote1, vote2;
};

struct ParaNode {
  ParaNode* next;
  DocLine* first;
  ParaCand* cands;
};

// One column of a piece.
struct ColumnEntry {
  int16_t left, right;
  int16_t decimalRef, centreRef;
  uint16_t flags;
  uint8_t leader[2];
  uint16_t mode;
  int16_t deviation;
};

struct ColumnPiece {
  DocLine* first;
  DocLine* last;
  int16_t textLeft, textRight;
  Tpd* tpd;
  ColumnEntry columns[kPieceColumns];
  uint16_t columnCount;
  uint16_t flags;
};

struct PieceList {
  void* relations;
  int32_t count;
  ColumnPiece* pieces[kMaxPieces];
};

// The zone's node whose first line is line, made when missing (one
// candidate whose descriptor is PpdNewForLine(line, type) and whose current
// line is line itself); null when memory fails.
ParaNode* ParaListInsert(DocLine* line, int type);
// A copy of piece inserted in first-line order; null when the list holds
// 60 pieces or memory fails.
ColumnPiece* PieceListAdd(const ColumnPiece& piece, PieceList* list);
// Frees entry i of the list and closes the gap.
void PieceListRemove(PieceList* list, int i);
// Frees a piece and its private tab layout.
void PieceFree(ColumnPiece* piece);
// Frees a candidate with its private descriptor.
void ParaCandFree(ParaCand* cand);
// Frees a node with its candidates.
void ParaNodeFree(ParaNode* node);
// Frees a zone's paragraph nodes with their candidates and descriptors.
void ParaListFree(DocZone* zone);
// Frees a piece list with its pieces.
void PieceListFree(PieceList* list);

}  // namespace tvk
