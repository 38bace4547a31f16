// Extending lines sideways: after the components are placed, every live
// line, strongest first, grows into the strips on its left and right one
// strip at a time, over a free band of rows or by absorbing the piece that
// clearly continues it; and the neighbour queries and strip-list edits the
// growth shares with the repair passes.
#include <algorithm>

#include "blocks/strip_analyzer.h"

namespace tvk {
namespace {

constexpr int kLeft = 0, kRight = 1;

}  // namespace

void StripRecord::InsertPieceFirstTop(LinePiece* piece) {
  const int32_t key = piece->FirstEntry().top;
  auto at = std::find_if(pieces.begin(), pieces.end(),
                         [&](const LinePiece* p) { return p->RowsAt(endColumn).top > key; });
  pieces.insert(at, piece);
}

int32_t StripAnalyzer::CollectNeighbours(const LinePiece* p, int side, bool onlyEndingThere,
                                         std::vector<LinePiece*>* list, LinePiece** bestOut,
                                         int32_t* bestOverlapOut) const {
  list->clear();
  if (bestOut) *bestOut = nullptr;
  if (bestOverlapOut) *bestOverlapOut = 0;
  const OutlineEntry e = side == kLeft ? p->FirstEntry() : p->LastEntry();
  const int32_t s = StripOfColumn(e.column) + (side == kLeft ? -1 : 1);
  if (s < 0 || s >= stripCount_) return 0;
  const StripRecord& strip = strips_[static_cast<size_t>(s)];
  const int32_t c = side == kLeft ? strip.endColumn : strip.startColumn;
  int32_t best = 0, sum = 0;
  for (LinePiece* q : strip.pieces) {
    const OutlineEntry g = q->RowsAt(c);
    if (g.top > e.bottom) break;
    const OutlineEntry far = side == kLeft ? q->LastEntry() : q->FirstEntry();
    if (onlyEndingThere && StripOfColumn(far.column) != s) continue;
    if (g.bottom < e.top) continue;
    sum += best;  // the best overlap so far, before each candidate
    list->push_back(q);
    const int32_t ov = RowOverlap(g, e);
    if (list->size() == 1 || ov > best) {
      best = ov;
      if (bestOut) *bestOut = q;
    }
  }
  if (bestOverlapOut) *bestOverlapOut = best;
  return sum;
}

void StripAnalyzer::RemoveFromStrip(int32_t s, const LinePiece* piece, LinePiece* replacement) {
  auto& list = strips_[static_cast<size_t>(s)].pieces;
  bool first = true;
  for (auto it = list.begin(); it != list.end();) {
    if (*it != piece) {
      ++it;
    } else if (first && replacement) {
      *it++ = replacement;
      first = false;
    } else {
      it = list.erase(it);
    }
  }
}

void StripAnalyzer::ReplaceInStrips(LinePiece* t, const LinePiece* x, const std::vector<int32_t>* strips) {
  if (strips) {
    for (int32_t s : *strips) RemoveFromStrip(s, x, t);
    return;
  }
  for (int32_t s = StripOfColumn(x->FirstEntry().column); s <= StripOfColumn(x->LastEntry().column); ++s)
    RemoveFromStrip(s, x, t);
}

void StripAnalyzer::JoinTwoPieces(LinePiece* t, LinePiece* x) {
  const bool apart = StripOfColumn(t->LastEntry().column) < StripOfColumn(x->FirstEntry().column) ||
                     StripOfColumn(x->LastEntry().column) < StripOfColumn(t->FirstEntry().column);
  if (apart) {
    t->Absorb(x);
    ReplaceInStrips(t, x, nullptr);
  } else {
    std::vector<int32_t> strips;
    t->Merge(x, &strips, *this);
    ReplaceInStrips(t, x, &strips);
  }
  x->mergedInto = t;
}

void StripAnalyzer::ExtendPiecesSideways() {
  pieces_.sort([](const LinePiece* a, const LinePiece* b) { return a->peak > b->peak; });
  for (LinePiece* p : pieces_) {
    if (p->mergedInto) continue;
    while (StripOfColumn(p->FirstEntry().column) > 0 && ExtendPieceSide(p, kLeft)) {
    }
    while (StripOfColumn(p->LastEntry().column) < stripCount_ - 1 && ExtendPieceSide(p, kRight)) {
    }
  }
}

bool StripAnalyzer::ExtendPieceSide(LinePiece* p, int side) {
  const OutlineEntry e = side == kLeft ? p->FirstEntry() : p->LastEntry();
  const int32_t he = e.Height();
  const int32_t s = StripOfColumn(e.column) + (side == kLeft ? -1 : 1);
  if (s < 0 || s >= stripCount_) return false;
  StripRecord& strip = strips_[static_cast<size_t>(s)];
  const int32_t c = side == kLeft ? strip.endColumn : strip.startColumn;
  std::vector<LinePiece*> candidates;
  CollectNeighbours(p, side, false, &candidates, nullptr, nullptr);

  // Free bands between the live candidates at c, and the join candidate.
  OutlineEntry freeBand;
  int32_t bestFree = 0, from = e.top, best = 0, sum = 0;
  LinePiece* q = nullptr;
  OutlineEntry h;
  const auto band = [&](int32_t top, int32_t bottom) {
    const OutlineEntry b{std::max(top, e.top), std::min(bottom, e.bottom), 0};
    if (const int32_t ov = RowOverlap(b, e); ov > bestFree) bestFree = ov, freeBand = b;
  };
  for (LinePiece* cand : candidates) {
    if (cand->mergedInto) continue;
    const OutlineEntry g = cand->RowsAt(c);
    band(from, g.top - 1);
    from = g.bottom + 1;
    const OutlineEntry near = side == kLeft ? cand->LastEntry() : cand->FirstEntry();
    if (StripOfColumn(near.column) != s) continue;  // it does not end here towards p
    const int32_t ov = RowOverlap(e, near);
    sum += ov;
    if (ov > best) best = ov, q = cand, h = near;
  }
  band(from, e.bottom);

  const auto takeBand = [&] {
    if (10 * bestFree <= 4 * he) return false;
    p->SetEntry(strip.startColumn, freeBand.top, freeBand.bottom);
    p->SetEntry(strip.endColumn, freeBand.top, freeBand.bottom);
    if (side == kLeft) strip.InsertPieceFirstTop(p);
    else strip.InsertPiece(p);
    return true;
  };
  if (!q) return takeBand();
  if (2 * best < sum) return false;  // the overlap is shared among several lines
  const bool facingAmbiguous = side == kLeft ? q->rightAmbiguous : q->leftAmbiguous;
  if (2 * best < h.Height() && facingAmbiguous) {
    std::vector<LinePiece*> own;
    LinePiece* ownBest = nullptr;
    const int32_t ownSum = CollectNeighbours(q, 1 - side, true, &own, &ownBest, nullptr);
    if (ownBest && ownBest != p) return false;
    if (ownBest == p && ownSum > 2 * best) return false;
  }
  if (10 * best > 4 * he || 10 * best > 4 * h.Height()) {
    // A line of a side-by-side body that does not line up: no join, and no
    // growth over the gaps between its lines either.
    if (!(side == kLeft ? CoresAgree(p->FirstCoreAt(q->lastCore.column), q->lastCore)
                        : CoresAgree(p->LastCoreAt(q->firstCore.column), q->firstCore)))
      return false;
    q->SetEntry(strip.startColumn, h.top, h.bottom);
    q->SetEntry(strip.endColumn, h.top, h.bottom);
    JoinTwoPieces(p, q);
    return true;
  }
  return takeBand();
}

}  // namespace tvk
