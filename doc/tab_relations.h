// Relations between tab layouts: a group of column pieces that belong
// together (the rows of one table broken by a heading, lists whose columns
// line up), holding the union of their column intervals, the tab layouts
// they use and the pieces themselves. Relations that outlive their zone sit
// on the document's relation list until the document is reset.
#pragma once

#include <cstdint>

namespace tvk {

struct ColumnPiece;
struct DocZone;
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

// A relation of one piece with a layout: its layout and the layout's stops
// as intervals; null when memory fails.
Relation* RelationOfOnePiece(PieceList* owner, ColumnPiece* piece);
// The zone's relations: one per piece with a private layout, in piece
// order, as the current list.
void RelationSeed(PieceList* pieces);
// Seeds and merges the best-scoring comparable pairs while they score
// above 350.
void RelationBuild(PieceList* pieces);
// 0..600: the weighted column and adjacency criteria; 0 when a merge
// would pass the record's limits.
int RelationScore(const Relation* a, const Relation* b);
int RelationsComparable(const Relation* a, const Relation* b);
// The relation that holds the piece with others, or for a piece in none
// the zone relation scoring above 350 against its columns; null otherwise.
Relation* RelationForPiece(ColumnPiece* piece);
// The permanent layout a new private one is to be unified with, or null.
Tpd* TpdMatchInRelations(PieceList* pieces, Tpd* tpd);
// Removes the piece and its layout from its zone relation; null when the
// relation was left empty and freed.
Relation* RelationRemovePiece(ColumnPiece* piece);
// mode 1 removes the layout even while other member pieces use it.
void RelationRemoveTpd(Tpd* tpd, int mode);
void RelationDedupeTpds(Relation* rel);
void RelationReplaceTpd(Relation* rel, const Tpd* old, Tpd* now);
Relation* RelationFindByTpd(Relation* list, const Tpd* tpd);
Relation* RelationOfTpdInZone(const Tpd* tpd);
void RelationMerge(Relation* dst, const Relation* src, bool renormalise);
// Rebuilds the relation as the merge of one relation per layout (and of a
// copy of itself with withCopy).
void RelationSplit(Relation* rel, bool withCopy);
// The zone's relations go to the document list, or into the document
// relation holding one of their layouts when their merge flag is set.
void RelationFinishZone(DocZone* zone);
// The head of the current zone list.
Relation* RelationZoneHead();
// Unlinks a relation from the current zone list and frees it.
void RelationZoneRemove(Relation* rel);

}  // namespace tvk
