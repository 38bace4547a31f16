// Joining line pieces across strips, left to right: thin pieces folded into
// a neighbouring line, rows widened towards the neighbours, each piece linked
// to the piece of the next strip that clearly continues it (refused and
// marked ambiguous when the overlap is shared, refused when the two lines'
// cores do not line up), linked pieces joined, and unlinked lines carried
// into the next strip where it is free at their rows.
#include <algorithm>

#include "blocks/strip_analyzer.h"

namespace tvk {
namespace {

bool IsPiece(const LinePiece* link, const LinePiece* sentinel) { return link && link != sentinel; }

// Over the pieces from position on while they link to target: the largest
// overlap of their last entry with target's first entry, and the sum.
int32_t FollowerOverlap(StripRecord::Pieces::const_iterator position, StripRecord::Pieces::const_iterator end,
                        const LinePiece* target, int32_t* sumOut) {
  int32_t best = 0;
  *sumOut = 0;
  for (auto it = std::next(position); it != end && (*it)->rightLink == target; ++it) {
    const int32_t ov = RowOverlap((*it)->LastEntry(), target->FirstEntry());
    *sumOut += ov;
    best = std::max(best, ov);
  }
  return best;
}

}  // namespace

void StripAnalyzer::JoinAcrossStrips() {
  for (int32_t s = 0; s + 1 < stripCount_; ++s) {
    AbsorbThinPieces(s);
    WidenPieceRows(s);
    LinkRight(s);
    LinkLeft(s);
    JoinLinked(s);
    ReplaceJoined(s + 1);
    ExtendUnlinked(s);
  }
  if (stripCount_ > 0) AbsorbThinPieces(stripCount_ - 1);
}

void StripAnalyzer::AbsorbThinPieces(int32_t s) {
  StripRecord& strip = strips_[static_cast<size_t>(s)];
  auto& list = strip.pieces;
  for (auto it = list.begin(); it != list.end();) {
    LinePiece* p = *it;
    const OutlineEntry first = p->FirstEntry();
    if (first.column < strip.startColumn || first.Height() > yDpi_ / 16) {
      ++it;
      continue;
    }
    LinePiece* prev = it != list.begin() ? *std::prev(it) : nullptr;
    LinePiece* next = std::next(it) != list.end() ? *std::next(it) : nullptr;
    const bool prevFits = prev && ThinPieceFits(prev, p, s);
    const bool nextFits = next && ThinPieceFits(next, p, s);
    LinePiece* target = nullptr;
    if (prevFits && nextFits) {
      const int32_t toPrev = first.top - prev->LastEntry().bottom;
      const int32_t toNext = next->LastEntry().top - first.bottom;
      target = toPrev < toNext ? prev : next;
    } else if (prevFits || nextFits) {
      target = prevFits ? prev : next;
    }
    if (!target) {
      ++it;
      continue;
    }
    target->Merge(p, nullptr, *this);
    p->mergedInto = target;
    it = list.erase(it);
  }
}

bool StripAnalyzer::ThinPieceFits(const LinePiece* n, const LinePiece* p, int32_t s) const {
  const OutlineEntry pl = p->LastEntry(), nl = n->LastEntry();
  const int32_t hp = std::max(pl.Height(), 1);
  int32_t d = nl.top > pl.top ? nl.top - pl.bottom : pl.top - nl.bottom;
  if (RowOverlap(nl, pl) > 0 || d < 0) d = 0;
  const int32_t start = strips_[static_cast<size_t>(s)].startColumn;
  const OutlineEntry q = n->RowsBetween(start - xDpi_, start);
  if (25 * hp < xDpi_ && 16 * d < xDpi_) return true;    // a tiny mark close to the line
  return 20 * hp < xDpi_ && 2 * RowOverlap(q, pl) > hp;  // a small mark beside its rows
}

void StripAnalyzer::WidenPieceRows(int32_t s) {
  if (s < 1) return;
  StripRecord& strip = strips_[static_cast<size_t>(s)];
  const int32_t a = strips_[static_cast<size_t>(s - 1)].startColumn;
  int32_t m = 0;
  for (auto it = strip.pieces.begin(); it != strip.pieces.end(); ++it) {
    LinePiece* p = *it;
    const OutlineEntry f = p->FirstEntry(), l = p->LastEntry(), r = p->RowsBetween(a, -1);
    int32_t n = r.bottom + 1, t = r.bottom + 1;
    if (const auto next = std::next(it); next != strip.pieces.end()) {
      n = (*next)->FirstEntry().top;
      t = (*next)->RowsBetween(a, -1).top;
    }
    const int32_t top = std::min(f.top, std::max(r.top, m));
    int32_t b = std::min(r.bottom, n - 1);
    if (t < b) b = (b + t) / 2;
    const int32_t bottom = std::max(l.bottom, b);
    p->SetEntry(strip.startColumn, top, bottom);
    p->SetEntry(strip.endColumn, top, bottom);
    m = bottom + 1;
  }
}

void StripAnalyzer::LinkRight(int32_t s) {
  const auto& next = strips_[static_cast<size_t>(s + 1)].pieces;
  auto cursor = next.begin();
  for (LinePiece* p : strips_[static_cast<size_t>(s)].pieces) {
    p->rightLink = nullptr;
    const OutlineEntry e = p->LastEntry();
    while (cursor != next.end() && (*cursor)->FirstEntry().bottom <= e.top) ++cursor;
    int32_t sum = 0, best = 0;
    for (; cursor != next.end(); ++cursor) {
      const OutlineEntry g = (*cursor)->FirstEntry();
      if (g.top > e.bottom) break;
      const int32_t ov = RowOverlap(e, g);
      sum += ov;
      if (ov > best) best = ov, p->rightLink = *cursor;
      if (g.bottom > e.bottom) break;  // it may still meet the next piece
    }
    if (sum > 0 && 5 * best < 3 * sum) {  // no candidate holds 60 % of the overlap
      if (2 * sum >= e.Height()) {
        p->rightLink = &sentinel_;
        p->rightAmbiguous = 1;
      } else {
        p->rightLink = nullptr;
      }
    }
  }
}

void StripAnalyzer::LinkLeft(int32_t s) {
  const auto& list = strips_[static_cast<size_t>(s)].pieces;
  for (auto it = list.begin(); it != list.end(); ++it) {
    LinePiece* p = *it;
    if (p->rightAmbiguous) {
      p->rightLink = &sentinel_;
      continue;
    }
    LinePiece* q = p->rightLink;
    if (!IsPiece(q, &sentinel_)) continue;
    if (q->leftLink) {  // the first piece that claimed it keeps it
      p->rightLink = nullptr;
      continue;
    }
    const OutlineEntry e = p->LastEntry(), g = q->FirstEntry();
    const int32_t ov = RowOverlap(e, g);
    const int32_t big = std::max(e.Height(), g.Height()), small = std::min(e.Height(), g.Height());
    if (3 * ov > 2 * big) {
      AcceptLink(p, q);
      continue;
    }
    int32_t sum = 0;
    const int32_t best = FollowerOverlap(it, list.end(), q, &sum);
    if (2 * ov > small && ov > 2 * sum) {
      AcceptLink(p, q);
    } else if (3 * std::max(best, ov) < 2 * (sum + ov)) {  // no piece holds two thirds
      q->leftLink = &sentinel_;
      q->leftAmbiguous = 1;
      p->rightLink = &sentinel_;
    } else {
      p->rightLink = nullptr;  // a later piece takes it
    }
  }
}

// Rows measured on widened pieces overlap well for lines of side-by-side
// bodies that do not line up; the cores of their lines do not, and such a
// link is refused without ambiguity, so the line is not carried on either.
void StripAnalyzer::AcceptLink(LinePiece* p, LinePiece* q) {
  if (CoresAgree(p->LastCoreAt(q->firstCore.column), q->firstCore)) q->leftLink = p;
  else p->rightLink = &sentinel_;
}

void StripAnalyzer::JoinLinked(int32_t s) {
  for (LinePiece* p : strips_[static_cast<size_t>(s)].pieces)
    if (IsPiece(p->rightLink, &sentinel_)) p->Absorb(p->rightLink);
}

void StripAnalyzer::ReplaceJoined(int32_t s) {
  for (LinePiece*& q : strips_[static_cast<size_t>(s)].pieces)
    if (IsPiece(q->leftLink, &sentinel_)) {
      q->mergedInto = q->leftLink;
      q = q->leftLink;
    }
}

void StripAnalyzer::ExtendUnlinked(int32_t s) {
  StripRecord& next = strips_[static_cast<size_t>(s + 1)];
  for (LinePiece* p : strips_[static_cast<size_t>(s)].pieces) {
    if (p->rightLink || p->rightAmbiguous) continue;
    const OutlineEntry e = p->LastEntry();
    const auto good = [&](int32_t u, int32_t v) { return 2 * RowOverlap({u, v, 0}, e) > e.Height(); };
    int32_t u = 0, v = 0;
    bool use = false;
    auto it = next.pieces.begin();
    for (; it != next.pieces.end() && (*it)->FirstEntry().bottom <= e.top; ++it)
      u = (*it)->FirstEntry().bottom + 1;
    if (it == next.pieces.end()) {
      v = e.bottom;
      use = good(u, v);
    } else if ((*it)->FirstEntry().top > e.bottom) {
      v = (*it)->FirstEntry().top - 1;
      use = good(u, v);
    } else {
      for (; it != next.pieces.end(); ++it) {
        v = (*it)->FirstEntry().top - 1;
        if (good(u, v)) {
          use = true;
          break;
        }
        if (v > e.bottom) break;
        u = (*it)->FirstEntry().bottom + 1;
      }
    }
    if (!use) continue;
    u = std::max(u, e.top), v = std::min(v, e.bottom);
    p->SetEntry(next.startColumn, u, v);
    p->SetEntry(next.endColumn, u, v);
    next.InsertPiece(p);
  }
}

}  // namespace tvk
