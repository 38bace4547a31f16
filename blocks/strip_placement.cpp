// Placing what the assignment left: components of normal height touching
// several lines (capitals and descenders reaching into the next line,
// touching characters of two lines) are cut between the lines at their
// thinnest row unless they are a tall mark; components below the height band
// (dots, accents, punctuation) go to the nearest line.
#include <algorithm>

#include "blocks/strip_analyzer.h"

namespace tvk {
namespace {

constexpr int32_t kKindTallMark = 10;
constexpr int32_t kNoComponent = 1 << 20;  // gap reported by a piece without components

// Minus the common rows when they overlap, else the gap between them.
int32_t RowDistance(const OutlineEntry& a, const OutlineEntry& b) {
  if (const int32_t ov = RowOverlap(a, b)) return -ov;
  return a.top > b.bottom ? a.top - b.bottom : b.top - a.bottom;
}

// The lowest entry over rows from..to clipped to the box (the first on
// ties) and its absolute row; UINT32_MAX when no row is left.
uint32_t ProfileMinimumRow(const std::vector<uint32_t>& profile, const SpanRect& box, int32_t from,
                           int32_t to, int32_t* rowOut) {
  uint32_t best = UINT32_MAX;
  *rowOut = from;
  for (int32_t r = std::max<int32_t>(from, box.top); r <= std::min<int32_t>(to, box.bottom); ++r) {
    const uint32_t v = profile[static_cast<size_t>(r - box.top)];
    if (v < best) best = v, *rowOut = r;
  }
  return best;
}

// Of the components whose columns overlap (from, to) strictly, pixels per
// run of the median one by that measure; 0 for none.
int32_t ComponentsMedianRunLength(const SpanList& list, int32_t from, int32_t to) {
  std::vector<uint32_t> lengths;
  for (const SpanRef& c : list.items)
    if (c->box.left < to && c->box.right > from)
      lengths.push_back(c->pixelCount / std::max<uint32_t>(c->runCount, 1));
  return static_cast<int32_t>(MedianEntry(lengths));
}

// The component of the piece nearest to c by squared box gaps (sheared rows).
void NearestComponent(const LinePiece* piece, const SpanRef& c, int32_t* dxOut, int32_t* dyOut) {
  int64_t best = INT64_MAX;
  *dxOut = *dyOut = kNoComponent;
  const int32_t ct = c->box.Top() + c->shift, cb = c->box.Bottom() + c->shift;
  for (const SpanRef& o : piece->components.items) {
    const int32_t ot = o->box.Top() + o->shift, ob = o->box.Bottom() + o->shift;
    const int32_t dx = std::max({0, o->box.left - c->box.right, c->box.left - o->box.right});
    const int32_t dy = std::max({0, ot - cb, ct - ob});
    const int64_t d = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
    if (d < best) best = d, *dxOut = dx, *dyOut = dy;
  }
}

}  // namespace

std::vector<uint32_t> ShearedInkRows(const SpanList& list, const SpanRect& box) {
  std::vector<uint32_t> p(static_cast<size_t>(box.IsEmpty() ? 0 : box.Height()), 0);
  for (const SpanRef& c : list.items) {
    const RunList* runs = c->GetRuns();
    if (!runs) continue;
    for (int32_t r = 0; r < c->box.Height(); ++r) {
      const int32_t row = c->box.Top() + c->shift + r - box.top;
      if (row < 0 || row >= static_cast<int32_t>(p.size())) continue;
      const SpanRowRuns rr = SpanRunsOfRow(runs, r);
      for (const Run* run = rr.first; run != rr.last; ++run)
        p[static_cast<size_t>(row)] += static_cast<uint32_t>(run->end - run->start + 1);
    }
  }
  return p;
}

uint32_t MedianEntry(std::vector<uint32_t> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

bool StripAnalyzer::IsTallMark(const SpanRef& p, const LinePiece* q, const OutlineEntry& rq,
                               const OutlineEntry& rn, int32_t ovQ, int32_t ovN, uint32_t valley) const {
  const int64_t h = p->box.Height(), w = p->box.Width(), runs = p->runCount, pixels = p->pixelCount;
  if (p->box.right > bounds_.right - xDpi_) return false;
  if (8 * h < yDpi_ || 3 * ovQ < 2 * ovN) return false;
  if (3 * xDpi_ * h < 2 * yDpi_ * w) return false;
  if (5 * h < 4 * (rq.Height() + rn.Height() - RowOverlap(rq, rn))) return false;
  if (runs > 5 * h) return false;
  const int64_t r = ComponentsMedianRunLength(q->components, p->box.right, p->box.right + xDpi_);
  if (r <= 0 || valley < r) return false;
  if (2 * r * runs < pixels) return true;
  if (runs > 4 * h) return false;
  double a = static_cast<double>(xDpi_) * h, b = static_cast<double>(yDpi_) * w;
  if (a > b) a = b = 1;
  const auto t = static_cast<double>(3 * runs * r);
  return 4 * a * static_cast<double>(pixels) * static_cast<double>(h) > t * b * static_cast<double>(runs);
}

void StripAnalyzer::PlaceLeftoverComponents() {
  auto& items = components_->items;
  std::list<SpanRef> rest;
  for (auto it = items.begin(); it != items.end();) {
    const SpanRef& c = *it;
    if (!InHeightBand(c)) {
      ++it;
      continue;
    }
    const int32_t x = (c->box.left + c->box.right) / 2;
    const OutlineEntry rows{ShearedTop(c), ShearedBottom(c), 0};
    std::vector<LinePiece*> candidates;
    for (LinePiece* q : strips_[static_cast<size_t>(StripOfColumn(x))].pieces)
      if (RowOverlap(q->RowsAt(x), rows) > 0) candidates.push_back(q);
    if (candidates.empty()) {
      ++it;
      continue;
    }
    SpanMeasuredList work;
    work.items.push_back(c);
    DistributeComponent(&work, candidates, c->box.left, c->box.right);
    rest.splice(rest.end(), work.items);
    it = items.erase(it);
  }
  items.splice(items.end(), rest);
}

// What becomes of part p (rows) between candidate q (rq) and the next
// line (rn): given to q when it reaches little into the next line, passed
// on when q holds too little of it, else judged at the profile's lowest
// row r between the two lines (*cutRow): cut there when the valley is deep,
// or when it holds as much of either line; given to q whole as a tall mark,
// or when only a short tail would go below the cut.
StripAnalyzer::PartChoice StripAnalyzer::ChoosePart(const SpanRef& p, const OutlineEntry& rows,
                                                    const LinePiece* q, const OutlineEntry& rq,
                                                    const OutlineEntry& rn, SpanMeasuredList* work,
                                                    PartsProfile* profile, int32_t* cutRow) const {
  const int32_t ovQ = RowOverlap(rows, rq), ovN = RowOverlap(rows, rn);
  const int32_t d = std::max(rows.bottom - rn.top, 0);  // how far it reaches into the next line
  if (d < ovQ && (3 * d < rn.Height() || rn.top < rq.top)) return PartChoice::kGive;
  if (!(3 * ovQ >= rq.Height() && rn.top >= rq.top)) return PartChoice::kNext;
  if (!profile->measured) {
    profile->box = work->ShearedBounds();
    profile->ink = ShearedInkRows(*work, profile->box);
    profile->median = MedianEntry(profile->ink);
    profile->measured = true;
  }
  int32_t from = rq.bottom - rq.Height() / 4, to = rn.top + rn.Height() / 4;
  if (from > to) std::swap(from, to);
  int32_t& r = *cutRow;
  const uint32_t v = ProfileMinimumRow(profile->ink, profile->box, from, to, &r);
  if (v == UINT32_MAX) return PartChoice::kGive;  // no row to cut at
  if (3 * static_cast<uint64_t>(v) < profile->median) return PartChoice::kCut;
  if (IsTallMark(p, q, rq, rn, ovQ, ovN, v)) {
    p->SetKind(kKindTallMark);
    return PartChoice::kGive;
  }
  if (d < ovQ) return 2 * (rows.bottom - r) < rn.Height() ? PartChoice::kGive : PartChoice::kCut;
  return d == ovQ || 2 * (r - rows.top + 1) >= rq.Height() ? PartChoice::kCut : PartChoice::kNext;
}

void StripAnalyzer::DistributeComponent(SpanMeasuredList* work, const std::vector<LinePiece*>& candidates,
                                        int32_t left, int32_t right) {
  const auto give = [](LinePiece* q, const SpanRef& part) {
    q->components.items.push_back(part);
    q->components.Invalidate();
  };
  PartsProfile profile;
  auto& parts = work->items;
  // Rows down to r go to q, the rest is offered again. A cut above the
  // part leaves it for the next line; a part without runs stays whole.
  const auto cutAt = [&](const SpanRef& p, const OutlineEntry& rows, LinePiece* q, int32_t r) {
    if (r < rows.top) return false;
    SpanList upper, lower;
    if (r < rows.bottom) SpanObjectSplit(p.get(), &upper, &lower, r - p->shift, 1);
    if (upper.IsEmpty() && lower.IsEmpty()) {
      give(q, p);
      return true;
    }
    for (SpanRef& u : upper.items) u->shift = p->shift, give(q, u);
    for (SpanRef& l : lower.items) l->shift = p->shift;
    parts.splice(parts.end(), lower.items);
    return true;
  };
  for (auto it = parts.begin(); it != parts.end();) {
    const SpanRef p = *it;
    const OutlineEntry rows{ShearedTop(p), ShearedBottom(p), 0};
    bool placed = false;
    for (size_t i = 0; i < candidates.size() && !placed; ++i) {
      LinePiece* q = candidates[i];
      if (i + 1 == candidates.size()) {
        give(q, p), placed = true;
        break;
      }
      const OutlineEntry rq = q->RowsBetween(left, right), rn = candidates[i + 1]->RowsBetween(left, right);
      int32_t r = 0;
      const PartChoice choice = ChoosePart(p, rows, q, rq, rn, work, &profile, &r);
      if (choice == PartChoice::kGive) give(q, p), placed = true;
      else if (choice == PartChoice::kCut) placed = cutAt(p, rows, q, r);
    }
    it = placed ? parts.erase(it) : std::next(it);
  }
}

void StripAnalyzer::NearestPieces(int32_t s, const OutlineEntry& rows, int32_t margin, PieceRows* nearest,
                                  PieceRows* upper, PieceRows* lower) const {
  const StripRecord& strip = strips_[static_cast<size_t>(s)];
  *nearest = *upper = *lower = PieceRows{};
  const auto& list = strip.pieces;
  auto best = list.end();
  for (auto it = list.begin(); it != list.end(); ++it) {
    const OutlineEntry g = (*it)->RowsAt(strip.startColumn);
    if (g.bottom + margin < rows.top) continue;
    if (rows.bottom + margin < g.top) break;
    const int32_t d = RowDistance(g, rows);
    if (best == list.end() || d < nearest->distance) {
      best = it;
      *nearest = {*it, d, g};
      margin = d;
    }
  }
  if (best == list.end()) return;
  const auto rowsOf = [&](StripRecord::Pieces::const_iterator it) {
    const OutlineEntry g = (*it)->RowsAt(strip.startColumn);
    return PieceRows{*it, RowDistance(g, rows), g};
  };
  const bool hasPrev = best != list.begin(), hasNext = std::next(best) != list.end();
  const PieceRows prev = hasPrev ? rowsOf(std::prev(best)) : PieceRows{};
  const PieceRows next = hasNext ? rowsOf(std::next(best)) : PieceRows{};
  if (hasNext && (!hasPrev || next.distance <= prev.distance)) {
    *upper = *nearest, *lower = next;
  } else if (hasPrev) {
    *upper = prev, *lower = *nearest;
  } else {
    *lower = *nearest;
  }
}

void StripAnalyzer::PlaceSmallComponents() {
  auto& items = components_->items;
  for (auto it = items.begin(); it != items.end();) {
    const SpanRef& c = *it;
    if (c->box.Height() >= minHeight_) {
      ++it;
      continue;
    }
    const OutlineEntry rows{ShearedTop(c), ShearedBottom(c), 0};
    PieceRows nearest, upper, lower;
    int32_t margin = yDpi_;
    for (int32_t s = StripOfColumn(c->box.left); s <= StripOfColumn(c->box.right); ++s) {
      PieceRows n, u, l;
      NearestPieces(s, rows, margin, &n, &u, &l);
      if (n.piece && (!nearest.piece || n.distance < nearest.distance)) {
        nearest = n, upper = u, lower = l;
        margin = n.distance;
      }
    }
    if (!nearest.piece || nearest.distance >= nearest.rows.Height() / 3) {
      ++it;
      continue;
    }
    LinePiece* target = nearest.piece;
    const int32_t h = std::max(upper.rows.Height(), lower.rows.Height());
    const bool clear = !upper.piece || !lower.piece ||
                       (nearest.piece == lower.piece && upper.distance >= 0) ||
                       nearest.distance < lower.distance - h / 5;
    if (!clear) {
      int32_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
      NearestComponent(upper.piece, c, &dx1, &dy1);
      NearestComponent(lower.piece, c, &dx2, &dy2);
      const auto sq = [](int32_t v) { return static_cast<int64_t>(v) * v; };
      target = 3 * sq(dy1) + 2 * sq(dx1) < 3 * sq(dx2) + 2 * sq(dy2) ? upper.piece : lower.piece;
    }
    target->components.items.push_back(c);
    target->components.Invalidate();
    it = items.erase(it);
  }
}

}  // namespace tvk
