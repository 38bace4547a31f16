// Scoring pairs of relations on their column intervals and the closeness
// of their pieces, and the greedy merge of a zone's relations.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "doc/doc_helpers.h"
#include "doc/doc_model.h"
#include "doc/para_nodes.h"
#include "doc/tab_relations.h"

namespace tvk {

namespace {

// RelationBuild and RelationForPiece both compare strictly against this, so a score of exactly 350
// joins nothing.
constexpr int kMergeAbove = 350;

int Width(const Relation* r, int i) { return r->rtedge[i] - r->lfedge[i]; }

// Calls f(i, j) for every overlapping pair of intervals of a and b.
template <typename F>
int ForPairs(const Relation* a, const Relation* b, F f) {
  int pairs = 0;
  for (int i = 0; i < a->ncols; ++i) {
    // The scan restarts at 0 because one wide interval of b can pair with several of a.
    int j = 0;
    while (j < b->ncols && b->rtedge[j] <= a->lfedge[i]) ++j;
    for (; j < b->ncols && a->rtedge[i] > b->lfedge[j] && b->rtedge[j] > a->lfedge[i]; ++j) {
      f(i, j);
      ++pairs;
    }
  }
  return pairs;
}

int CritColumnsAlign(const Relation* a, const Relation* b) {
  int sum = 0;
  const int pairs = ForPairs(a, b, [&](int i, int j) {
    int s = FaScalePercent(std::abs(a->lfedge[i] - b->lfedge[j]), 50, 0, 100) +
            FaScalePercent(std::abs(a->rtedge[i] - b->rtedge[j]), 50, 0, 100);
    // Lifts a pair whose edges nearly all agree, so it can offset a weaker one. Pair sums of 160
    // and 120 become 210 and 120, giving 330 / 4 = 82 instead of 70; the cap at 100 absorbs any
    // excess.
    if (s >= 151) s += 50;
    sum += s;
  });
  return pairs ? std::min(100, sum / (2 * pairs)) : 0;
}

int CritColumnsOverlap(const Relation* a, const Relation* b) {
  int sum = 0;
  const int pairs = ForPairs(a, b, [&](int i, int j) {
    // The overlap is measured against the narrower interval, so a narrow column wholly inside a
    // wide one counts in full, while [10,30] against [20,60] has 10 of 20.
    const int overlap = std::min(a->rtedge[i], b->rtedge[j]) - std::max(a->lfedge[i], b->lfedge[j]);
    sum += FaScalePercent(overlap, 0, std::min(Width(a, i), Width(b, j)), 100);
  });
  return pairs ? sum / pairs : 0;
}

int SpanPenalty(const Relation* a, const Relation* b) {
  int s = 0;
  for (int i = 0; i < a->ncols; ++i) {
    int j = 0;
    while (j < b->ncols && b->rtedge[j] < a->lfedge[i]) ++j;
    // Nothing is left to span into, and later intervals of a lie further right, so the loop can
    // end.
    if (j + 1 >= b->ncols) break;
    // With b = [0,40], [50,90], an interval [0,60] of a reaches 10 into the second column and
    // costs 1; [0,100] reaches 50, more than half its width of 40, and costs 2.
    if (b->lfedge[j + 1] < a->rtedge[i]) s += 2 * (a->rtedge[i] - b->lfedge[j + 1]) > Width(b, j + 1) ? 2 : 1;
  }
  return s;
}

int CritColumnsDontSpan(const Relation* a, const Relation* b) {
  const int all = a->ncols + b->ncols;
  // The penalty only sees intervals of its first argument crossing into the second's, hence both
  // directions.
  const int s = all - SpanPenalty(a, b) - SpanPenalty(b, a);
  return FaScalePercent(s, 0, all, 100);
}

bool InDocumentList(const Relation* r) {
  for (const Relation* d = RelationDocumentHead(); d; d = d->next)
    if (d == r) return true;
  return false;
}

int CritTablesAdjacent(const Relation* a, const Relation* b) {
  // RelationFinishZone empties the member list before a relation joins the document list, so there
  // are no pieces to measure and the score there comes from the columns alone.
  if (InDocumentList(a) || InDocumentList(b) || a->memberCount == 0) return 0;
  int d = 10;
  for (int i = 0; i < a->memberCount; ++i)
    for (int j = 0; j < b->memberCount; ++j) {
      const ColumnPiece* p = a->members[i];
      const ColumnPiece* q = b->members[j];
      // Covers either piece coming first: ordinals 3 to 7 against 9 to 12 give min(|7-9|, |3-12|)
      // = 2. Distances of ten or more count alike, since d starts at 10.
      d = std::min({d, std::abs(p->last->ordinal - q->first->ordinal),
                    std::abs(p->first->ordinal - q->last->ordinal)});
    }
  return FaScalePercent(d, 10, 1, 100);
}

struct Criterion {
  int (*score)(const Relation*, const Relation*);
  uint16_t weight;
  const char* name;
};

// The weights add up to 6. Against a document relation the adjacency part is 0, which leaves at
// most 400.
constexpr Criterion kRelationCriteria[] = {{CritColumnsAlign, 2, "columns_align"},
                                           {CritColumnsOverlap, 1, "columns_overlap"},
                                           {CritColumnsDontSpan, 1, "columns_dont_span"},
                                           {CritTablesAdjacent, 2, "tables_adjacent"}};

// Searches from the end, so the permanent layout added last by a merge is found first.
const Tpd* LastPermanent(const Relation* r) {
  for (int i = r->ntpds - 1; i >= 0; --i)
    if (r->reltpd[i] && r->reltpd[i]->compid > 0) return r->reltpd[i];
  return nullptr;
}

bool OnlyPermanent(const Relation* r) {
  for (int i = 0; i < r->ntpds; ++i)
    if (r->reltpd[i]->compid < 1) return false;
  return true;
}

}  // namespace

int RelationScore(const Relation* a, const Relation* b) {
  // RelationMerge silently drops entries past the limits, so such pairs are refused here. Shared
  // entries are counted twice and an exact fill is refused too: 399 + 1 layouts score 0.
  if (a->ncols + b->ncols >= kRelationColumns || a->ntpds + b->ntpds >= kRelationTpds ||
      a->memberCount + b->memberCount >= kRelationMembers)
    return 0;
  int s = 0;
  for (const Criterion& c : kRelationCriteria) s += c.weight * c.score(a, b);
  return s;
}

int RelationsComparable(const Relation* a, const Relation* b) {
  if (a->mergeFlag || b->mergeFlag) return 0;
  if (OnlyPermanent(a) && OnlyPermanent(b)) return 0;
  const Tpd* pa = LastPermanent(a);
  const Tpd* pb = LastPermanent(b);
  // With a permanent layout on one side at most, no document relations can conflict. Otherwise
  // both must lead to the same document relation, and finding none for a means not comparable.
  if (!pa || !pb) return 1;
  const Relation* da = RelationFindByTpd(RelationDocumentHead(), pa);
  return da && da == RelationFindByTpd(RelationDocumentHead(), pb);
}

void RelationBuild(PieceList* pieces) {
  RelationSeed(pieces);
  std::vector<Relation*> slots;
  for (Relation* r = RelationZoneHead(); r; r = r->next) slots.push_back(r);
  const size_t n = slots.size();
  if (n < 2) return;
  // A triangle indexed by j * (j + 1) / 2 + i with i < j; the pair (1, 2) sits at 4.
  std::vector<int> score(n * (n + 1) / 2, 0);
  std::vector<bool> dead(n, false);
  size_t survivor = n;  // no merge yet: score every pair
  for (;;) {
    int best = 0;
    size_t bi = 0, bj = 0;
    for (size_t j = 1; j < n; ++j) {
      if (dead[j]) continue;
      for (size_t i = 0; i < j; ++i) {
        if (dead[i] || !RelationsComparable(slots[i], slots[j])) continue;
        int& s = score[j * (j + 1) / 2 + i];
        // A merge changes only the surviving relation, so the cached scores of the other pairs
        // still hold.
        if (survivor == n || i == survivor || j == survivor) s = RelationScore(slots[i], slots[j]);
        // On a tie the pair met first stays, the one with the lower j and then the lower i.
        if (s > best) {
          best = s;
          bi = i;
          bj = j;
        }
      }
    }
    if (best <= kMergeAbove) return;
    // The survivor keeps its address even when the merge rebuilds it, so its slot stays valid. The
    // other slot dangles once removed and is only guarded by dead.
    RelationMerge(slots[bi], slots[bj], true);
    RelationZoneRemove(slots[bj]);
    dead[bj] = true;
    survivor = bi;
  }
}

Relation* RelationForPiece(ColumnPiece* piece) {
  // A piece alone in its own relation returns null at once and is not scored against the others.
  for (Relation* r = RelationZoneHead(); r; r = r->next)
    for (int m = 0; m < r->memberCount; ++m)
      if (r->members[m] == piece) return r->memberCount > 1 ? r : nullptr;
  // A throwaway relation built from the piece's columns, without layouts, so that RelationScore
  // can be used. It is never linked into a list and is therefore freed directly.
  Relation* tmp = RelationAlloc();
  if (!tmp) return nullptr;
  tmp->memberCount = 1;
  tmp->members[0] = piece;
  for (int k = 0; k < piece->columnCount && tmp->ncols < kRelationColumns; ++k) {
    tmp->lfedge[tmp->ncols] = piece->columns[k].left;
    tmp->rtedge[tmp->ncols++] = piece->columns[k].right;
  }
  Relation* best = nullptr;
  int top = kMergeAbove;
  for (Relation* r = RelationZoneHead(); r; r = r->next) {
    const int s = RelationScore(tmp, r);
    if (s > top) {
      top = s;
      best = r;
    }
  }
  MemFree(tmp);
  return best;
}

}  // namespace tvk
