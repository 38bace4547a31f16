// Resolving ambiguous joins: where a line of one strip met two lines of the
// next (or the reverse), the components at the refused edge that fit a
// neighbouring line better are handed over and the strip grid is cut between
// them; a piece that is neither wide nor clearly one line is split at the
// valleys its neighbours indicate, or given whole to its best neighbour.
#include <algorithm>
#include <cstdlib>

#include "blocks/component_skew.h"
#include "blocks/strip_analyzer.h"

namespace tvk {
namespace {

constexpr int kLeft = 0, kRight = 1;
constexpr int32_t kKindTallMark = 10;
// The largest value, so a side without split rows loses the comparison of means in
// SplitPieceByProfile.
constexpr int32_t kNoSplit = INT32_MAX;

// Split rows between consecutive neighbours that each lie mostly within the
// box's rows: the lowest profile row between their lines; the mean value.
int32_t PieceSplitRows(const std::vector<uint32_t>& profile, const SpanRect& box,
                       const std::vector<LinePiece*>& neighbours, int side, std::vector<int32_t>* rows) {
  rows->clear();
  const OutlineEntry b{box.top, box.bottom, 0};
  const auto entry = [&](const LinePiece* q) { return side == kLeft ? q->LastEntry() : q->FirstEntry(); };
  size_t i = 0;
  // Leading neighbours that have no more than half their height inside the box are skipped; the
  // first one past this test only serves as the upper line of the first pair.
  while (i < neighbours.size() && 2 * RowOverlap(entry(neighbours[i]), b) <= entry(neighbours[i]).Height())
    ++i;
  if (i == neighbours.size()) return kNoSplit;
  int64_t sum = 0;
  OutlineEntry prev = entry(neighbours[i]);
  for (++i; i < neighbours.size(); ++i) {
    const OutlineEntry g = entry(neighbours[i]);
    if (2 * RowOverlap(g, b) < g.Height()) break;
    // The search reaches a quarter of a height into both lines: between 10..29 and 40..59 it
    // covers rows 24 to 45. Clamping to the box keeps the profile index in range, and on equal ink
    // the topmost row wins.
    const int32_t from = std::max<int32_t>(prev.bottom - prev.Height() / 4, box.top);
    const int32_t to = std::min<int32_t>(g.top + g.Height() / 4, box.bottom);
    if (from <= to) {
      int32_t bestRow = from;
      for (int32_t r = from; r <= to; ++r)
        if (profile[static_cast<size_t>(r - box.top)] < profile[static_cast<size_t>(bestRow - box.top)])
          bestRow = r;
      sum += profile[static_cast<size_t>(bestRow - box.top)];
      rows->push_back(bestRow);
    }
    prev = g;
  }
  return rows->empty() ? kNoSplit : static_cast<int32_t>(sum / static_cast<int64_t>(rows->size()));
}

}  // namespace

void StripRecord::InsertPieceMiddle(LinePiece* piece) {
  const int32_t middle = (startColumn + endColumn) / 2;
  const int32_t key = piece->RowsAt(middle).top;
  // Goes before the first piece that starts lower at the strip's middle column, so a list ordered
  // from top to bottom stays so; equal tops keep their order of insertion.
  auto at = std::find_if(pieces.begin(), pieces.end(),
                         [&](const LinePiece* p) { return p->RowsAt(middle).top > key; });
  pieces.insert(at, piece);
}

void StripAnalyzer::RebuildCuts() {
  cuts_.clear();
  // Maps each start column to a strip index. An insertion shifts the indexes of all later strips,
  // so the map is built anew.
  for (size_t i = 0; i < strips_.size(); ++i) cuts_[strips_[i].startColumn] = static_cast<int32_t>(i);
  stripCount_ = static_cast<int32_t>(strips_.size());
}

int32_t StripAnalyzer::SplitStripAt(int32_t x) {
  const int32_t s = StripOfColumn(x);
  StripRecord& strip = strips_[static_cast<size_t>(s)];
  if (x <= strip.startColumn) return x;
  if (x >= strip.endColumn) return x + 1;
  // The copy takes the piece list along, so both halves name the same pieces. The reference strip
  // must not be used after the insert, which may move the elements.
  StripRecord first = strip;
  first.endColumn = x;
  strip.startColumn = x + 1;
  strips_.insert(strips_.begin() + s, std::move(first));
  RebuildCuts();
  return x + 1;
}

void StripAnalyzer::RemovePieceFromItsStrips(const LinePiece* p) {
  // Every strip, so that no list keeps a piece about to be freed.
  for (StripRecord& strip : strips_) strip.pieces.remove(const_cast<LinePiece*>(p));
}

void StripAnalyzer::AddPieceToItsStrips(LinePiece* p) {
  // The range comes from the outline, so the piece needs its first and last entries before this
  // call.
  for (int32_t s = StripOfColumn(p->FirstEntry().column); s <= StripOfColumn(p->LastEntry().column); ++s)
    strips_[static_cast<size_t>(s)].InsertPieceMiddle(p);
}

void StripAnalyzer::CutLeftOf(LinePiece* p, int32_t x) {
  // Strips go first, while the outline still tells where the piece began; trimming it earlier
  // would lose that range.
  for (int32_t s = StripOfColumn(p->FirstEntry().column); s < StripOfColumn(x); ++s)
    RemoveFromStrip(s, p, nullptr);
  const auto end = p->outline.lower_bound(x);
  if (end == p->outline.begin()) return;
  // Copied before the erase destroys the entry. Its rows are set again at x, so the trimmed
  // outline starts exactly at the cut.
  const OutlineEntry last = std::prev(end)->second;
  p->outline.erase(p->outline.begin(), end);
  p->SetEntry(x, last.top, last.bottom);
}

void StripAnalyzer::CutRightOf(LinePiece* p, int32_t x) {
  for (int32_t s = StripOfColumn(x) + 1; s <= StripOfColumn(p->LastEntry().column); ++s)
    RemoveFromStrip(s, p, nullptr);
  const auto from = p->outline.upper_bound(x);
  if (from == p->outline.end()) return;
  // Mirror of CutLeftOf: the nearest entry beyond x lends its rows to the new right end.
  const OutlineEntry nearest = from->second;
  p->outline.erase(from, p->outline.end());
  p->SetEntry(x, nearest.top, nearest.bottom);
}

bool StripAnalyzer::PieceIsWide(LinePiece* p) const {
  const SpanRect box = p->components.Bounds();
  const int64_t w = box.IsEmpty() ? 0 : box.Width(), h = box.Height();
  // Cross-multiplying by the resolutions compares physical sizes. A piece narrower than an inch
  // must be at least four times as wide as high; the last test asks at least one and a half times
  // of the others. At 300 dpi both ways, 200 by 40 passes and 300 by 250 does not.
  if (w < xDpi_ && yDpi_ * w < 4 * xDpi_ * h) return false;
  return 2 * yDpi_ * w >= 3 * xDpi_ * h;
}

void StripAnalyzer::ResolveAmbiguousSide(LinePiece* p, const std::vector<LinePiece*>& neighbours, int side) {
  const OutlineEntry e = side == kRight ? p->LastEntry() : p->FirstEntry();
  const int32_t he = e.Height();
  auto& items = p->components.items;
  int32_t boundary = 0;
  bool moved = false;
  while (!items.empty()) {
    // Peels from the edge inwards, so the items must be sorted by left edge. The loop stops at the
    // first component that fits no neighbour better, which keeps those handed over together at
    // that end.
    const auto it = side == kRight ? std::prev(items.end()) : items.begin();
    // A reference of its own keeps the component alive after the erase below, since its box is
    // still read.
    const SpanRef c = *it;
    const OutlineEntry rows{ShearedTop(c), ShearedBottom(c), 0};
    const int32_t hc = c->box.Height();
    const int32_t ov = RowOverlap(rows, e);
    // Misfit with the present edge: 0 when component, edge and overlap have equal heights. A
    // neighbour must reach three quarters of this overlap and cost less than two thirds of stay. A
    // component of height 20 within an edge of 50 has stay 30; a line of 22 overlapping it by 20
    // costs 2 and takes it.
    const int32_t stay = std::abs(ov - hc) + std::abs(ov - he);
    LinePiece* chosen = nullptr;
    int32_t best = INT32_MAX;
    for (LinePiece* q : neighbours) {
      const OutlineEntry g = side == kRight ? q->FirstEntry() : q->LastEntry();
      const int32_t ovQ = RowOverlap(rows, g);
      if (4 * ovQ < 3 * ov) continue;
      const int32_t cost = std::abs(ovQ - hc) + std::abs(ovQ - g.Height());
      if (cost < best && 3 * cost < 2 * stay) best = cost, chosen = q;
    }
    if (!chosen) break;
    chosen->components.items.push_back(c);
    chosen->components.Invalidate();
    items.erase(it);
    p->components.Invalidate();
    boundary = side == kRight ? c->box.left : c->box.right;
    moved = true;
  }
  if (!moved) return;
  // The strips are cut before the outlines are trimmed, because CutLeftOf and CutRightOf look up
  // strips by column.
  const int32_t x = SplitStripAt(boundary);
  if (side == kRight) {
    CutRightOf(p, x - 1);
    for (LinePiece* q : neighbours) CutLeftOf(q, x);
  } else {
    CutLeftOf(p, x);
    for (LinePiece* q : neighbours) CutRightOf(q, x - 1);
  }
}

bool StripAnalyzer::SplitPieceByProfile(LinePiece* p, const std::vector<LinePiece*>& left,
                                        const std::vector<LinePiece*>& right) {
  const SpanRect box = p->components.ShearedBounds();
  const std::vector<uint32_t> profile = ShearedInkRows(p->components, box);
  if (profile.empty()) return false;
  const int64_t m = MedianEntry(profile);
  std::vector<int32_t> rowsL, rowsR;
  const int64_t a = PieceSplitRows(profile, box, left, kLeft, &rowsL);
  const int64_t b = PieceSplitRows(profile, box, right, kRight, &rowsR);
  // The left cuts need valleys averaging under a third of the median row ink and strictly below
  // the right side's mean; on a tie the right side is used. After a true result p is already
  // deleted.
  if (!rowsL.empty() && 3 * a < m && a < b) {
    SplitPieceAtRows(p, rowsL);
    return true;
  }
  if (!rowsR.empty() && 3 * b < m) {
    SplitPieceAtRows(p, rowsR);
    return true;
  }
  return false;
}

void StripAnalyzer::SkewPiece(LinePiece* piece) {
  float tan = 0;
  // The results go into members shared by the whole analyzer, so skewTan_ holds the value of the
  // piece handled last.
  ComponentSkewApply(&piece->components, skewAngle_, &shearedTop_, &shearedBottom_, &tan, &skewOffset_);
  skewTan_ = tan;
  piece->components.Invalidate();
}

void StripAnalyzer::SplitPieceAtRows(LinePiece* p, const std::vector<int32_t>& rows) {
  // The outline ends and the bounds are read before the components are taken out; the new pieces
  // all span these columns.
  const OutlineEntry f = p->FirstEntry(), l = p->LastEntry();
  const SpanRect box = p->components.ShearedBounds();
  RemovePieceFromItsStrips(p);
  int32_t top = box.top;
  // The rows must ascend, as each cut works on what the one before left below. A box of 100..199
  // cut at 130 and 160 gives 100..130, 131..160 and 161..199.
  for (int32_t r : rows) {
    auto* n = new LinePiece;
    n->SetEntry(f.column, top, r);
    n->SetEntry(l.column, top, r);
    pieces_.push_back(n);
    SpanList below;
    for (SpanRef& c : p->components.items) {
      SpanList upper, lower;
      // The cut rows include the shift while component boxes do not: row 120 with shift 5 cuts at
      // page row 115. A component wholly on one side goes there entire, since SpanObjectSplit
      // clamps the row.
      SpanObjectSplit(c.get(), &upper, &lower, r - c->shift, 1);
      if (upper.IsEmpty() && lower.IsEmpty()) {
        // No runs to cut: the component stays whole with the side of its middle.
        ((ShearedTop(c) + ShearedBottom(c)) / 2 <= r ? n->components.items : below.items).push_back(c);
        continue;
      }
      // The parts keep the component's shift until their piece is deskewed.
      for (SpanRef& part : upper.items) part->shift = c->shift;
      for (SpanRef& part : lower.items) part->shift = c->shift;
      n->components.items.splice(n->components.items.end(), upper.items);
      below.items.splice(below.items.end(), lower.items);
    }
    // Drops the uncut originals, then takes the lower parts as input for the next row.
    p->components.items.clear();
    p->components.items.splice(p->components.items.end(), below.items);
    p->components.Invalidate();
    AddPieceToItsStrips(n);
    SkewPiece(n);
    top = r + 1;
  }
  auto* last = new LinePiece;
  last->SetEntry(f.column, top, box.bottom);
  last->SetEntry(l.column, top, box.bottom);
  last->components.items.splice(last->components.items.end(), p->components.items);
  pieces_.push_back(last);
  AddPieceToItsStrips(last);
  SkewPiece(last);
  delete p;
}

void StripAnalyzer::ResolveAmbiguousPieces() {
  std::vector<LinePiece*> left, right;
  const auto byLeft = [](const SpanRef& a, const SpanRef& b) { return a->box.left < b->box.left; };
  for (auto it = pieces_.begin(); it != pieces_.end();) {
    LinePiece* p = *it;
    if (!p->leftAmbiguous && !p->rightAmbiguous) {
      ++it;
      continue;
    }
    left.clear(), right.clear();
    if (p->leftAmbiguous) {
      // ResolveAmbiguousSide takes components from the ends, and pieces treated earlier may have
      // appended theirs out of order.
      p->components.items.sort(byLeft);
      CollectNeighbours(p, kLeft, true, &left, nullptr, nullptr);
      ResolveAmbiguousSide(p, left, kLeft);
    }
    if (p->rightAmbiguous) {
      p->components.items.sort(byLeft);
      CollectNeighbours(p, kRight, true, &right, nullptr, nullptr);
      ResolveAmbiguousSide(p, right, kRight);
    }
    // Wide pieces are kept as lines, even after losing components at an edge.
    if (PieceIsWide(p)) {
      ++it;
      continue;
    }
    if (p->components.IsEmpty()) {
      RemovePieceFromItsStrips(p);
      delete p;
      it = pieces_.erase(it);
      continue;
    }
    // On success p is gone and its parts stand at the end of pieces_, so the iterator has to
    // survive those appends and only the stale entry is erased.
    if (SplitPieceByProfile(p, left, right)) {
      it = pieces_.erase(it);
      continue;
    }
    // Only the right side offers a merge; a piece ambiguous on the left alone stays as it is.
    if (p->rightAmbiguous && !right.empty()) {
      const OutlineEntry e = p->LastEntry();
      LinePiece* target = nullptr;
      // Starts below zero so that a neighbour with no overlap can still become the target.
      int32_t best = -1;
      for (LinePiece* q : right) {
        const OutlineEntry g = q->FirstEntry();
        const int32_t ov = RowOverlap(g, e);
        if (ov > best) best = ov, target = q;
        // Ends the scan at the first neighbour covered for more than half its height; later ones
        // are not compared.
        if (2 * ov > g.Height()) break;
      }
      for (SpanRef& c : p->components.items) {
        const int64_t h = c->box.Height(), w = c->box.Width();
        // Marks components more than twice the edge height and physically higher than two thirds
        // of their width. At equal resolutions, 60 high by 20 wide at an edge of 25 qualifies.
        // This must precede the splice, which empties the list.
        if (3 * xDpi_ * h > 2 * yDpi_ * w && h > 2 * e.Height()) c->SetKind(kKindTallMark);
      }
      target->components.items.splice(target->components.items.end(), p->components.items);
      target->components.Invalidate();
      RemovePieceFromItsStrips(p);
      delete p;
      it = pieces_.erase(it);
      continue;
    }
    ++it;
  }
}

}  // namespace tvk
