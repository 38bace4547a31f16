// Relations between tab layouts: a group of column pieces that belong
// together (the rows of one table broken by a heading, lists whose columns
// line up), holding the union of their column intervals, the tab layouts
// they use and the pieces themselves. Relations that outlive their zone sit
// on the document's relation list until the document is reset.
#pragma once

#include <cstdint>

namespace tvk {

struct ColumnPiece;
struct PieceList;
struct Tpd;

inline constexpr int kRelationTpds = 400;
inline constexpr int kRelationMembers = 500;
inline constexpr int kRelationColumns = 400;

struct Relation {
  Relation* next;
  Relation* prev;
  PieceList* owner;  // the zone's piece list it was built for
  uint16_t ntpds;
  Tpd* reltpd[kRelationTpds];
  uint16_t memberCount;
  ColumnPiece* members[kRelationMembers];
  int16_t lfedge[kRelationColumns];
  int16_t rtedge[kRelationColumns];
  uint16_t ncols;
  uint16_t mergeFlag;  // 1: merge into the document relation holding one of its layouts
};

// A zeroed relation from the "relt" pool, or null.
Relation* RelationAlloc();
// Pushes a relation at the head of the document's relation list.
void RelationDocumentPush(Relation* rel);
// The head of the document's relation list.
Relation* RelationDocumentHead();
// Frees the document's relation list (document reset).
void RelationFreeAll();
// Empties the list without freeing (its pool is new at engine start).
void RelationListForget();

}  // namespace tvk
