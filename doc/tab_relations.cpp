// Relations of a zone and of the document: seeding, merging, splitting
// per layout, removing pieces and layouts, and the end of a zone.
#include "doc/tab_relations.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "doc/doc_model.h"
#include "doc/fa_pools.h"
#include "doc/para_nodes.h"
#include "doc/tab_layouts.h"

namespace tvk {

namespace {

// The document list outlives zones, while g_current is set by RelationSeed or RelationFinishZone
// and cleared when the zone ends.
Relation* g_head = nullptr;
Relation* g_tail = nullptr;
PieceList* g_current = nullptr;  // the piece list whose relations are current

// The list head lives in the piece list's own relations field, so g_current must not be null here;
// RelationZoneHead is the form that checks.
Relation*& ZoneHead() { return *reinterpret_cast<Relation**>(&g_current->relations); }

void ZonePush(Relation* rel) {
  Relation*& head = ZoneHead();
  rel->prev = nullptr;
  rel->next = head;
  if (head) head->prev = rel;
  head = rel;
}

// rel must be on the current zone's list: without a predecessor, it is that list's head which gets
// rewritten.
void ZoneUnlink(Relation* rel) {
  (rel->prev ? rel->prev->next : ZoneHead()) = rel->next;
  if (rel->next) rel->next->prev = rel->prev;
  rel->next = rel->prev = nullptr;
}

bool HoldsTpd(const Relation* r, const Tpd* t) {
  return std::find(r->reltpd, r->reltpd + r->ntpds, t) != r->reltpd + r->ntpds;
}
bool HoldsMember(const Relation* r, const ColumnPiece* p) {
  return std::find(r->members, r->members + r->memberCount, p) != r->members + r->memberCount;
}

void SetIntervals(Relation* r, const Tpd* t) {
  r->ncols = 0;
  for (int i = 0; i < t->count && r->ncols < kRelationColumns; ++i) {
    // Missing stops leave no gap, so an interval's index can differ from its stop's: stops 0 and 2
    // become intervals 0 and 1.
    if (!t->stops[i]) continue;
    r->lfedge[r->ncols] = t->stops[i]->lfcol;
    r->rtedge[r->ncols] = t->stops[i]->rtcol;
    ++r->ncols;
  }
}

struct Interval {
  int16_t left, right;
};

// Both interval lists walked together by start; a span over two
// intervals of the other list is cut there. True when one was cut.
bool MergeIntervals(Relation* dst, const Relation* src) {
  // The result is collected apart because dst's own intervals are still being read during the
  // walk.
  Interval out[kRelationColumns];
  int n = 0;
  const Relation* lists[2] = {dst, src};
  int at[2] = {0, 0};
  Interval cur[2] = {};
  for (int s = 0; s < 2; ++s)
    if (lists[s]->ncols) cur[s] = {lists[s]->lfedge[0], lists[s]->rtedge[0]};
  auto advance = [&](int s) {
    if (++at[s] < lists[s]->ncols) cur[s] = {lists[s]->lfedge[at[s]], lists[s]->rtedge[at[s]]};
  };
  auto emit = [&](Interval v) {
    // Intervals past the limit are dropped.
    if (n < kRelationColumns) out[n++] = v;
  };
  bool spanning = false;
  while (at[0] < lists[0]->ncols && at[1] < lists[1]->ncols) {
    // A is the interval that starts first, dst's on a tie.
    const int a = cur[0].left <= cur[1].left ? 0 : 1, b = 1 - a;
    Interval& A = cur[a];
    Interval& B = cur[b];
    // Strictly before, so intervals that just touch are joined.
    if (A.right < B.left) {
      emit(A);
      advance(a);
      continue;
    }
    // True when A runs on into the interval after B, which means it covers two columns of the
    // other list.
    const bool aNext = at[b] + 1 < lists[b]->ncols && A.right > lists[b]->lfedge[at[b] + 1];
    const bool bNext = at[a] + 1 < lists[a]->ncols && B.right > lists[a]->lfedge[at[a] + 1];
    const int16_t left = std::min(A.left, B.left);
    // For A = [0,100] against [10,40], [50,90] this emits [0,40] and restarts A at 50. The next
    // round joins [50,100] with [50,90], so the result is [0,40], [50,100] and the function
    // returns true.
    if (aNext) {
      emit({left, B.right});
      // Must be read before advance(b), which moves at[b] on.
      A.left = lists[b]->lfedge[at[b] + 1];
      advance(b);
      spanning = true;
    } else if (bNext) {
      emit({left, A.right});
      B.left = lists[a]->lfedge[at[a] + 1];
      advance(a);
      spanning = true;
    } else {
      emit({left, std::max(A.right, B.right)});
      advance(a);
      advance(b);
    }
  }
  // At most one list still has intervals, and cur holds its current one, possibly already
  // shortened by a cut.
  for (int s = 0; s < 2; ++s)
    for (; at[s] < lists[s]->ncols; advance(s)) emit(cur[s]);
  for (int i = 0; i < n; ++i) {
    dst->lfedge[i] = out[i].left;
    dst->rtedge[i] = out[i].right;
  }
  dst->ncols = static_cast<uint16_t>(n);
  return spanning;
}

bool InDocument(const Tpd* t) { return RelationFindByTpd(g_head, t) != nullptr; }

}  // namespace

Relation* RelationAlloc() { return static_cast<Relation*>(RelationPoolAlloc()); }

void RelationDocumentPush(Relation* rel) {
  rel->prev = nullptr;
  // The old head gets its back link; on an empty list the new relation becomes the tail instead.
  rel->next = g_head;
  (g_head ? g_head->prev : g_tail) = rel;
  g_head = rel;
}

Relation* RelationDocumentHead() { return g_head; }

void RelationFreeAll() {
  while (g_head) {
    Relation* next = g_head->next;
    MemFree(g_head);
    g_head = next;
  }
  g_tail = nullptr;
}

void RelationListForget() {
  g_head = g_tail = nullptr;
  g_current = nullptr;
}

// Null between zones, so lookups such as RelationOfTpdInZone then simply find nothing.
Relation* RelationZoneHead() { return g_current ? ZoneHead() : nullptr; }

void RelationZoneRemove(Relation* rel) {
  ZoneUnlink(rel);
  MemFree(rel);
}

Relation* RelationOfOnePiece(PieceList* owner, ColumnPiece* piece) {
  Relation* r = RelationAlloc();
  if (!r) return nullptr;
  r->owner = owner;
  r->ntpds = 1;
  r->reltpd[0] = piece->tpd;
  r->memberCount = 1;
  r->members[0] = piece;
  SetIntervals(r, piece->tpd);
  return r;
}

void RelationSeed(PieceList* pieces) {
  g_current = pieces;
  // Goes backwards because ZonePush inserts at the head, which leaves the list in piece order.
  for (int i = pieces->count - 1; i >= 0; --i) {
    ColumnPiece* p = pieces->pieces[i];
    if (!p->tpd || p->tpd->compid >= 1) continue;
    Relation* r = RelationOfOnePiece(pieces, p);
    // When memory fails, the relations of the later pieces stay on the list.
    if (!r) return;
    ZonePush(r);
  }
}

Relation* RelationFindByTpd(Relation* list, const Tpd* tpd) {
  for (Relation* r = list; r; r = r->next)
    if (HoldsTpd(r, tpd)) return r;
  return nullptr;
}

Relation* RelationOfTpdInZone(const Tpd* tpd) { return RelationFindByTpd(RelationZoneHead(), tpd); }

// Compacts in place and keeps the first occurrence, so A, B, A becomes A, B.
void RelationDedupeTpds(Relation* rel) {
  int n = 0;
  for (int i = 0; i < rel->ntpds; ++i)
    if (std::find(rel->reltpd, rel->reltpd + n, rel->reltpd[i]) == rel->reltpd + n)
      rel->reltpd[n++] = rel->reltpd[i];
  rel->ntpds = static_cast<uint16_t>(n);
}

// Can leave duplicates when now was already in the relation; RelationDedupeTpds removes them.
void RelationReplaceTpd(Relation* rel, const Tpd* old, Tpd* now) {
  for (int i = 0; i < rel->ntpds; ++i)
    if (rel->reltpd[i] == old) rel->reltpd[i] = now;
}

// src is only read: unlinking and freeing it is up to the caller. dst keeps its links and owner.
// Entries past the limits are dropped silently, which is why RelationScore refuses such pairs
// beforehand.
void RelationMerge(Relation* dst, const Relation* src, bool renormalise) {
  const bool spanning = MergeIntervals(dst, src);
  for (int i = 0; i < src->ntpds && dst->ntpds < kRelationTpds; ++i)
    if (!HoldsTpd(dst, src->reltpd[i])) dst->reltpd[dst->ntpds++] = src->reltpd[i];
  for (int i = 0; i < src->memberCount && dst->memberCount < kRelationMembers; ++i)
    if (!HoldsMember(dst, src->members[i])) dst->members[dst->memberCount++] = src->members[i];
  dst->mergeFlag = dst->mergeFlag || src->mergeFlag;
  // A cut means that the two column sets disagreed, so the intervals are worked out again from the
  // stops of each layout.
  if (spanning && renormalise) RelationSplit(dst, true);
}

void RelationSplit(Relation* rel, bool withCopy) {
  Relation* first = nullptr;
  Relation* tmp = nullptr;
  for (int i = 0; i < rel->ntpds; ++i) {
    Tpd* t = rel->reltpd[i];
    // After the first record a single scratch record serves all other layouts, which is why it is
    // zeroed each time.
    Relation* r = first ? (tmp ? tmp : RelationAlloc()) : RelationAlloc();
    if (!r) break;
    std::memset(static_cast<void*>(r), 0, sizeof(Relation));
    r->owner = rel->owner;
    r->ntpds = 1;
    r->reltpd[0] = t;
    for (int m = 0; m < rel->memberCount; ++m)
      if (rel->members[m]->tpd == t) r->members[r->memberCount++] = rel->members[m];
    r->mergeFlag = rel->mergeFlag;
    SetIntervals(r, t);
    if (!first) first = r;
    else {
      tmp = r;
      // With withCopy the inner merges do not renormalise, so a split started by RelationMerge
      // cannot start another. Without it they may, but those splits use withCopy and end there.
      RelationMerge(first, r, !withCopy);
    }
  }
  // Without layouts, or when the first allocation fails, rel stays as it was.
  if (!first) return;
  // Brings back the members whose layout is not among reltpd, along with any layouts left out when
  // an allocation failed.
  if (withCopy) RelationMerge(first, rel, false);
  // The struct copy below overwrites the links, so they are saved and restored. Copying into rel
  // keeps its address and list position, which callers such as RelationBuild depend on.
  Relation* next = rel->next;
  Relation* prev = rel->prev;
  *rel = *first;
  rel->next = next;
  rel->prev = prev;
  MemFree(first);
  MemFree(tmp);
}

void RelationRemoveTpd(Tpd* tpd, int mode) {
  Relation* r = RelationOfTpdInZone(tpd);
  if (!r) return;
  // Otherwise the layout stays while more than one member uses it. A count of 1 is taken to be the
  // piece being removed.
  if (mode != 1) {
    int users = 0;
    for (int m = 0; m < r->memberCount; ++m) users += r->members[m]->tpd == tpd;
    if (users > 1) return;
  }
  int n = 0;
  for (int i = 0; i < r->ntpds; ++i)
    if (r->reltpd[i] != tpd) r->reltpd[n++] = r->reltpd[i];
  r->ntpds = static_cast<uint16_t>(n);
  // The flag needs a layout that some document relation holds, so it is dropped with the last of
  // them.
  if (r->mergeFlag && std::none_of(r->reltpd, r->reltpd + r->ntpds, InDocument)) r->mergeFlag = 0;
}

Relation* RelationRemovePiece(ColumnPiece* piece) {
  Relation* r = piece->tpd ? RelationOfTpdInZone(piece->tpd) : nullptr;
  if (!r) return nullptr;
  // Must run while the piece is still a member, because the user count in RelationRemoveTpd
  // includes it.
  RelationRemoveTpd(piece->tpd, 2);
  int n = 0;
  for (int m = 0; m < r->memberCount; ++m)
    if (r->members[m] != piece) r->members[n++] = r->members[m];
  r->memberCount = static_cast<uint16_t>(n);
  if (n > 0) return r;
  RelationZoneRemove(r);
  return nullptr;
}

void RelationFinishZone(DocZone* zone) {
  PieceList* pieces = zone->pieces;
  if (!pieces) return;
  g_current = pieces;
  while (Relation* r = ZoneHead()) {
    ZoneUnlink(r);
    // Cleared before the merge or push, so that no piece pointers of this zone reach the document
    // list.
    r->memberCount = 0;
    Relation* into = nullptr;
    if (r->mergeFlag)
      for (Relation* d = g_head; d && !into; d = d->next)
        for (int i = 0; i < r->ntpds && !into; ++i)
          if (HoldsTpd(d, r->reltpd[i])) into = d;
    // A flagged relation whose layouts are in no document relation goes the other way and joins
    // the list as a new one.
    if (into) {
      RelationMerge(into, r, true);
      into->memberCount = 0;
      MemFree(r);
    } else {
      r->mergeFlag = 0;
      RelationDocumentPush(r);
    }
  }
  g_current = nullptr;
}

// Looks in three places in turn: the permanent layouts already on the zone's pieces, the document
// relation tied to this zone relation, and finally all permanent layouts.
Tpd* TpdMatchInRelations(PieceList* pieces, Tpd* tpd) {
  Relation* R = RelationOfTpdInZone(tpd);
  bool blocked = false;
  for (int i = 0; i < pieces->count; ++i) {
    Tpd* L = pieces->pieces[i]->tpd;
    if (!L || L == tpd || L->compid < 1 || !TpdSameFontSimilar(L, tpd)) continue;
    // A similar layout counts only within the same zone relation, or when neither is in one.
    // Elsewhere it sets blocked, which rules out the search over all permanent layouts.
    if (RelationOfTpdInZone(L) == R) return L;
    blocked = true;
  }
  if (R) {
    for (int i = 0; i < R->ntpds; ++i) {
      if (Relation* D = RelationFindByTpd(g_head, R->reltpd[i])) {
        for (int k = 0; k < D->ntpds; ++k)
          if (TpdSameFontSimilar(D->reltpd[k], tpd)) return D->reltpd[k];
        // The first document relation found decides: without a similar layout in it, no other is
        // tried.
        return nullptr;
      }
    }
  }
  if (blocked || !R) return nullptr;
  Tpd* P = TpdFindEqual(tpd);
  Relation* D = P ? RelationFindByTpd(g_head, P) : nullptr;
  if (!D) return nullptr;
  for (int k = 0; k < D->ntpds; ++k) {
    // A document relation already tied to another relation of this zone is not taken for this one.
    const Relation* held = RelationOfTpdInZone(D->reltpd[k]);
    if (held && held != R) return nullptr;
  }
  // A lower bar than kMergeAbove; D is on the document list, so adjacency adds nothing and 400 is
  // the most it can reach.
  if (RelationScore(D, R) < 151) return nullptr;
  // Tells RelationFinishZone to merge R into the document relation instead of adding it as a new
  // one.
  R->mergeFlag = 1;
  return P;
}

}  // namespace tvk
