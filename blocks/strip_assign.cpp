// The passes of a split in order, the assignment of components to the line
// piece that covers them best, and the folding of scattered pieces (stray
// marks, fragments of large letters) into the line above or below.
#include <algorithm>

#include "blocks/strip_analyzer.h"

namespace tvk {

// Both leftover and small components get a pass before and after the sideways growth. Growth gives
// lines rows in strips they did not reach before, so a component that found no line the first time
// can find one in the second pass.
void StripAnalyzer::JoinPieces() {
  JoinPiecesForScores();
  PlaceLeftoverComponents();
  PlaceSmallComponents();
  ExtendPiecesSideways();
  PlaceSmallComponents();
  PlaceLeftoverComponents();
}

// Assignment has to come before the scattered merge, which judges a piece by the components it
// holds and takes one with none or a single one as scattered.
void StripAnalyzer::JoinPiecesForScores() {
  JoinAcrossStrips();
  RemoveMergedPieces(false);
  AssignComponents();
  MergeScatteredPieces();
  RemoveMergedPieces(true);
  ResolveAmbiguousPieces();
}

// The piece's rows are the union of its rows at both strip edges, so a drifting line counts with
// its full extent. On equal overlap the upper piece stays; sumOut adds the overlaps of all pieces
// met, which shows how contested the rows are.
LinePiece* StripAnalyzer::BestPieceInStrip(int32_t s, int32_t t, int32_t b, OutlineEntry* rowsOut,
                                           int32_t* overlapOut, int32_t* sumOut) const {
  const StripRecord& strip = strips_[static_cast<size_t>(s)];
  LinePiece* best = nullptr;
  int32_t bestOv = 0, sum = 0;
  OutlineEntry bestRows;
  for (LinePiece* p : strip.pieces) {
    const OutlineEntry a = p->RowsAt(strip.startColumn), z = p->RowsAt(strip.endColumn);
    const OutlineEntry rows{std::min(a.top, z.top), std::max(a.bottom, z.bottom), 0};
    if (rows.bottom < t) continue;
    // Stopping here relies on the strip's pieces being listed from top to bottom.
    if (rows.top > b) break;
    const int32_t ov = RowOverlap({t, b, 0}, rows);
    sum += ov;
    if (!best || ov > bestOv) best = p, bestOv = ov, bestRows = rows;
  }
  *rowsOut = bestRows;
  *overlapOut = best ? bestOv : 0;
  *sumOut = sum;
  return best;
}

void StripAnalyzer::AssignComponents() {
  auto& items = components_->items;
  for (auto it = items.begin(); it != items.end();) {
    const SpanRef& c = *it;
    if (!InHeightBand(c)) {
      ++it;
      continue;
    }
    const int32_t s1 = StripOfColumn(c->box.left), s2 = StripOfColumn(c->box.right);
    const int32_t t = ShearedTop(c), b = ShearedBottom(c);
    // For t = 100 and b = 120 (21 rows) q3 is 15 and q2 is 11.
    const int32_t q3 = std::max((3 * (b - t) + 3) / 4, 1), q2 = std::max((b - t + 2) / 2, 1);
    LinePiece* best = nullptr;
    int32_t bestOv = 0, most = 0;
    if (s1 == s2) {
      OutlineEntry rows;
      best = BestPieceInStrip(s1, t, b, &rows, &bestOv, &most);
    } else {
      int64_t bestWeight = 0;
      int32_t bestD = 0;
      for (int32_t s = s1; s <= s2; ++s) {
        OutlineEntry rows;
        int32_t ov = 0, sum = 0;
        LinePiece* p = BestPieceInStrip(s, t, b, &rows, &ov, &sum);
        most = std::max(most, sum);
        if (!p) continue;
        const StripRecord& strip = strips_[static_cast<size_t>(s)];
        const int32_t common = std::min<int32_t>(strip.endColumn, c->box.right) -
                               std::max<int32_t>(strip.startColumn, c->box.left) + 1;
        const int64_t weight = static_cast<int64_t>(ov) * std::max(common, 0);
        const int32_t d = rows.Height() - ov;  // the piece's rows the component leaves uncovered
        // When two different pieces both cover more than q3, the tighter one wins: 18 shared rows
        // of a 20-row piece score 16, while 21 of a 40-row piece score 2. Otherwise the shared
        // area, rows times columns, decides.
        const bool replace =
            best && best != p && ov > q3 && bestOv > q3 ? ov - d > bestOv - bestD : weight > bestWeight;
        if (replace) best = p, bestOv = ov, bestD = d, bestWeight = weight;
      }
    }
    // With q3 = 15 and q2 = 11, an overlap of 16 is enough alone. An overlap of 12 passes only
    // while the largest strip sum is below 16, that is, when hardly any other line shares the
    // rows.
    if (best && (bestOv > q3 || (bestOv > q2 && 4 * bestOv > 3 * most))) {
      // c refers to the element at it, so it must be handed over before the erase.
      best->components.items.push_back(c);
      best->components.Invalidate();
      it = items.erase(it);
    } else {
      ++it;
    }
  }
}

bool LinePieceIsScattered(LinePiece* piece) {
  std::vector<SpanObject*> c;
  for (const SpanRef& r : piece->components.items) c.push_back(r.get());
  const int32_t n = static_cast<int32_t>(c.size());
  if (n < 2) return true;
  std::stable_sort(c.begin(), c.end(),
                   [](const SpanObject* a, const SpanObject* b) { return a->box.left < b->box.left; });
  int64_t runs = 0, widths = 0, gaps = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t h = c[static_cast<size_t>(i)]->box.Height();
    // Runs per row, rounded to nearest: 50 runs over 20 rows give 3.
    runs += (h / 2 + static_cast<int64_t>(c[static_cast<size_t>(i)]->runCount)) / std::max(h, 1);
    widths += c[static_cast<size_t>(i)]->box.Width();
    if (i > 0)
      gaps += std::max(c[static_cast<size_t>(i)]->box.left - c[static_cast<size_t>(i - 1)]->box.right, 0);
  }
  // An average of three runs per row looks like text, however wide the gaps.
  if (runs >= 3 * n) return false;
  const int64_t avgWidth = widths / n, avgGap = gaps / (n - 1);
  // Fewer components need less spacing to count as scattered: at a mean width of 10, the mean gap
  // must exceed 20 for two, 40 for three and 80 for more.
  if (avgGap > 8 * avgWidth) return true;
  if (n == 3) return avgGap > 4 * avgWidth;
  if (n == 2) return avgGap > 2 * avgWidth;
  return false;
}

namespace {

// How a scattered piece of rows r and median height medianP fits the line
// n above or below it (within columns cl..cr): its distance (minus the
// overlap when they share rows), and whether n is near enough and the piece
// small enough against it (heightFactor times the piece's rows outside n).
struct NeighbourFit {
  // Negative when rows are shared, so a larger overlap ranks as nearer.
  int32_t distance = 0;
  bool fits = false;
};
NeighbourFit FitOf(LinePiece* n, const OutlineEntry& r, int32_t cl, int32_t cr, int32_t medianP,
                   int32_t heightFactor, bool above) {
  if (!n) return {};
  const OutlineEntry rn = n->RowsBetween(cl, cr);
  const int32_t ov = RowOverlap(rn, r);
  NeighbourFit fit;
  fit.distance = ov > 0 ? -ov : above ? r.top - rn.bottom : rn.top - r.bottom;
  // With factor 4, a 30-row line takes a separate piece of 7 rows (30 > 28) but not of 8, provided
  // the gap is under 10 and the line's median height exceeds three times the piece's.
  fit.fits = fit.distance < rn.Height() / 3 && rn.Height() > heightFactor * (r.Height() - ov) &&
             n->components.MedianHeight() > 3 * (medianP - ov);
  return fit;
}

}  // namespace

void StripAnalyzer::MergeScatteredPieces() {
  for (LinePiece* p : pieces_) {
    if (p->mergedInto || !LinePieceIsScattered(p)) continue;
    const OutlineEntry r = p->RowsBetween(-1, -1);
    const int32_t s1 = StripOfColumn(p->FirstEntry().column), s2 = StripOfColumn(p->LastEntry().column);
    const int32_t cl = strips_[static_cast<size_t>(std::max(s1 - 1, 0))].startColumn;
    const int32_t cr = strips_[static_cast<size_t>(std::min(s2 + 1, stripCount_ - 1))].startColumn;
    auto& list = strips_[static_cast<size_t>((s1 + s2) / 2)].pieces;
    const auto at = std::find(list.begin(), list.end(), p);
    if (at == list.end()) continue;
    // Strip lists still hold pieces merged earlier in this loop, so the links are followed to the
    // surviving line; a chain ending at p gives null, which keeps p from merging into itself.
    const auto live = [&](LinePiece* q) {
      while (q && q->mergedInto) q = q->mergedInto;
      return q == p ? nullptr : q;
    };
    LinePiece* above = at != list.begin() ? live(*std::prev(at)) : nullptr;
    LinePiece* below = std::next(at) != list.end() ? live(*std::next(at)) : nullptr;
    const int32_t medianP = p->components.MedianHeight();
    const NeighbourFit a = FitOf(above, r, cl, cr, medianP, 4, true);
    const NeighbourFit b = FitOf(below, r, cl, cr, medianP, 2, false);
    // The nearer line wins, and a tie goes to the one above.
    LinePiece* target = a.fits && b.fits ? (b.distance >= a.distance ? above : below)
                        : a.fits         ? above
                        : b.fits         ? below
                                         : nullptr;
    if (!target) continue;
    target->Merge(p, nullptr, *this);
    // Later turns skip p and reach its line through this link.
    p->mergedInto = target;
  }
}

}  // namespace tvk
