// Paragraph nodes and column pieces: insertion in line order and release.
#include "doc/para_nodes.h"

#include "core/memory.h"
#include "doc/doc_model.h"
#include "doc/fa_pools.h"

namespace tvk {

// Builds and frees a zone's two result lists, paragraph nodes and column pieces, both kept in line
// order. ParaListInsert walks a pointer to the link, so the head needs no special case, and hands
// back an existing node unchanged, whatever type was asked for. Release goes from list to node to
// candidate and frees a descriptor or tab layout only while its compid is below 1, since higher
// ids mark permanent records.
ParaNode* ParaListInsert(DocLine* line, int type) {
  DocZone* zone = line->zone;
  ParaNode** link = &zone->paragraphs;
  while (*link && (*link)->first->ordinal <= line->ordinal) {
    if ((*link)->first == line) return *link;
    link = &(*link)->next;
  }
  auto* node = static_cast<ParaNode*>(FaAllocZero(sizeof(ParaNode)));
  auto* cand = static_cast<ParaCand*>(FaAllocZero(sizeof(ParaCand)));
  Ppd* ppd = node && cand ? PpdNewForLine(line, type) : nullptr;
  if (!ppd) {
    MemFree(node);
    MemFree(cand);
    return nullptr;
  }
  *cand = ParaCand{nullptr, node, line, ppd, 0, 0, kUnsetI16, kUnsetI16};
  *node = ParaNode{*link, line, cand};
  *link = node;
  return node;
}

// The copy is shallow and shares tpd, so a private layout now goes with the list entry, and
// PieceFree releases it.
ColumnPiece* PieceListAdd(const ColumnPiece& piece, PieceList* list) {
  if (list->count >= kMaxPieces) return nullptr;
  auto* copy = static_cast<ColumnPiece*>(FaAllocZero(sizeof(ColumnPiece)));
  if (!copy) return nullptr;
  *copy = piece;
  int at = list->count;
  while (at > 0 && list->pieces[at - 1]->last->ordinal > piece.first->ordinal) {
    list->pieces[at] = list->pieces[at - 1];
    --at;
  }
  list->pieces[at] = copy;
  ++list->count;
  return copy;
}

void PieceListRemove(PieceList* list, int i) {
  if (i < 0 || i >= list->count) return;
  PieceFree(list->pieces[i]);
  for (int k = i + 1; k < list->count; ++k) list->pieces[k - 1] = list->pieces[k];
  --list->count;
}

void PieceFree(ColumnPiece* piece) {
  if (!piece) return;
  if (piece->tpd && piece->tpd->compid < 1) TpdFree(piece->tpd);
  MemFree(piece);
}

void ParaCandFree(ParaCand* cand) {
  if (cand->ppd && cand->ppd->compid < 1) PpdFree(cand->ppd);
  MemFree(cand);
}

void ParaNodeFree(ParaNode* node) {
  while (ParaCand* cand = node->cands) {
    node->cands = cand->next;
    ParaCandFree(cand);
  }
  MemFree(node);
}

void ParaListFree(DocZone* zone) {
  while (ParaNode* node = zone->paragraphs) {
    zone->paragraphs = node->next;
    ParaNodeFree(node);
  }
}

void PieceListFree(PieceList* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) PieceFree(list->pieces[i]);
  MemFree(list);
}

}  // namespace tvk
