// Line pieces: the rows of a piece of text line by column, its measured
// component list, the absorb and merge operations of the joins, and the
// pieces' life from the strips' lines to the blocks of the region's set.
#include <algorithm>
#include <cmath>

#include "blocks/strip_analyzer.h"

namespace tvk {
namespace {

// Rows of both entries' ranges; column left as in a.
OutlineEntry Unite(OutlineEntry a, const OutlineEntry& b) {
  a.top = std::min(a.top, b.top);
  a.bottom = std::max(a.bottom, b.bottom);
  return a;
}

// Moves every component of from to the end of to; both caches go stale and
// from's are reset.
void TakeComponents(SpanMeasuredList* to, SpanMeasuredList* from) {
  // Splicing moves the list nodes themselves, so no component is copied and from is left empty.
  to->items.splice(to->items.end(), from->items);
  to->Invalidate();
  from->Invalidate();
  from->ResetCaches();
}

// The other's core on each side where its outline reaches beyond to's.
void TakeCores(LinePiece* to, const LinePiece& other) {
  // Must run before other's outline is added to to's: afterwards the end columns would be equal
  // and neither core would be taken over. When to has no outline yet, both cores come from other.
  if (other.outline.empty()) return;
  if (to->outline.empty() || other.FirstEntry().column < to->FirstEntry().column)
    to->firstCore = other.firstCore;
  if (to->outline.empty() || other.LastEntry().column > to->LastEntry().column) to->lastCore = other.lastCore;
}

// edge moved by the row drift from other to edge, scaled to column.
OutlineEntry CarryCore(OutlineEntry edge, const OutlineEntry& other, int32_t column) {
  // Equal columns would divide by zero, and a core without rows gives no drift. In either case
  // edge comes back at its own column, not at the one asked for.
  if (edge.Height() <= 0 || other.Height() <= 0 || edge.column == other.column) return edge;
  // The slope compares the middles of the two row ranges. Rows 100..110 at column 200 and 90..100
  // at column 100 give 0.1 row per column, so at column 250 the edge moves 5 rows to 105..115.
  const double slope =
      0.5 * ((edge.top + edge.bottom) - (other.top + other.bottom)) / (edge.column - other.column);
  const auto drift = static_cast<int32_t>(std::lround(slope * (column - edge.column)));
  edge.top += drift, edge.bottom += drift, edge.column = column;
  return edge;
}

}  // namespace

// Both ends of a range are inclusive: 10..20 and 18..30 share 3 rows. Ranges that merely adjoin,
// such as 10..20 and 21..30, or lie apart give 0.
int32_t RowOverlap(const OutlineEntry& a, const OutlineEntry& b) {
  return std::max(0, std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1);
}

// ---- Measured component list ------------------------------------------------

SpanMeasuredList::~SpanMeasuredList() { bounds_.SetEmpty(), sheared_.SetEmpty(); }

void SpanMeasuredList::ResetCaches() {
  median_ = 0;
  bounds_.SetEmpty();
  sheared_.SetEmpty();
}

// Every measuring method asks this first, so the code after it can rely on at least one component.
// The caches are left stale, and whatever is added next gets measured.
bool SpanMeasuredList::ResetWhenEmpty() {
  if (!items.empty()) return false;
  ResetCaches();
  Invalidate();
  return true;
}

int32_t SpanMeasuredList::MedianHeight() {
  if (ResetWhenEmpty()) return 0;
  if (medianStale_) {
    std::vector<int32_t> h;
    h.reserve(items.size());
    for (const SpanRef& c : items) h.push_back(c->box.Height());
    // Only the middle element has to be in place, so a full sort is not needed. With an even count
    // the upper middle is taken: heights 4, 7, 9, 12 give 9.
    std::nth_element(h.begin(), h.begin() + static_cast<ptrdiff_t>(h.size() / 2), h.end());
    median_ = h[h.size() / 2];
    medianStale_ = false;
  }
  return median_;
}

SpanRect SpanMeasuredList::Bounds() {
  if (ResetWhenEmpty()) return bounds_;
  if (boundsStale_) bounds_ = GetBounds(), boundsStale_ = false;
  return bounds_;
}

SpanRect SpanMeasuredList::ShearedBounds() {
  if (ResetWhenEmpty()) return sheared_;
  if (shearedStale_) {
    int32_t t = INT32_MAX, b = INT32_MIN, l = INT32_MAX, r = INT32_MIN;
    for (const SpanRef& c : items) {
      const bool empty = c->box.IsEmpty();  // an empty box counts as rows 0..0
      // Each component's rows are moved by its own shift before they enter the range. Columns are
      // not shifted, and those of an empty box still count.
      t = std::min(t, empty ? 0 : c->box.Top() + c->shift),
      b = std::max(b, empty ? 0 : c->box.Bottom() + c->shift);
      l = std::min<int32_t>(l, c->box.left), r = std::max<int32_t>(r, c->box.right);
    }
    sheared_.Set(t, b, l, r);
    shearedStale_ = false;
  }
  return sheared_;
}

// ---- Piece outline ------------------------------------------------------------

OutlineEntry LinePiece::FirstEntry() const {
  return outline.empty() ? OutlineEntry{} : outline.begin()->second;
}

OutlineEntry LinePiece::LastEntry() const {
  return outline.empty() ? OutlineEntry{} : outline.rbegin()->second;
}

OutlineEntry LinePiece::RowsAt(int32_t column) const {
  if (outline.empty()) return OutlineEntry{};
  auto right = outline.lower_bound(column);
  // Beyond either end the nearest end entry is returned with its own column. Between two entries
  // the result carries the column asked for.
  if (right == outline.end()) return outline.rbegin()->second;
  if (right->first == column || right == outline.begin()) return right->second;
  const auto left = std::prev(right);
  // The nearer neighbour's rows are used, without interpolation, and a tie goes to the right: with
  // entries at 100 and 140, column 115 takes the left rows and 120 the right ones.
  OutlineEntry e = column - left->first < right->first - column ? left->second : right->second;
  e.column = column;
  return e;
}

OutlineEntry LinePiece::RowsBetween(int32_t from, int32_t to) const {
  if (outline.empty()) return OutlineEntry{};
  auto first = outline.begin();
  if (from >= 0) {
    auto at = outline.lower_bound(from);
    if (at != outline.begin()) first = std::prev(at);
  }
  auto last = to == -1 ? outline.end() : outline.lower_bound(to - 1);
  if (last != outline.end()) ++last;  // up to and including it
  OutlineEntry e = first->second;
  for (auto it = first; it != last; ++it) e = Unite(e, it->second);
  e.column = (from + to) / 2;
  return e;
}

OutlineEntry LinePiece::FirstCoreAt(int32_t column) const { return CarryCore(firstCore, lastCore, column); }

OutlineEntry LinePiece::LastCoreAt(int32_t column) const { return CarryCore(lastCore, firstCore, column); }

// Where both outlines have an entry at the same column, emplace keeps this piece's rows. Merge
// differs there by uniting them. The other piece loses its components but keeps its outline, and
// mergedInto is left to the caller.
void LinePiece::Absorb(LinePiece* other) {
  TakeComponents(&components, &other->components);
  TakeCores(this, *other);
  for (const auto& [column, entry] : other->outline) outline.emplace(column, entry);
  peak += other->peak;
}

void LinePiece::Merge(LinePiece* other, std::vector<int32_t>* stripsOut, const StripAnalyzer& analyser) {
  TakeComponents(&components, &other->components);
  TakeCores(this, *other);
  // The ends are copied before SetEntry can move them, since both the strip list and the choice of
  // rows below depend on the old extent.
  const OutlineEntry f = FirstEntry(), l = LastEntry();
  if (stripsOut && !other->outline.empty()) {
    // Lists the strips that other adds, left side first: a piece over strips 3..5 merged with one
    // over 2..7 yields 2, 6, 7.
    stripsOut->clear();
    for (int32_t s = analyser.StripOfColumn(other->FirstEntry().column); s < analyser.StripOfColumn(f.column);
         ++s)
      stripsOut->push_back(s);
    for (int32_t s = analyser.StripOfColumn(l.column) + 1;
         s <= analyser.StripOfColumn(other->LastEntry().column); ++s)
      stripsOut->push_back(s);
  }
  // Rows inside this piece's range are those of the piece before the merge.
  std::vector<OutlineEntry> set;
  // The new entries are gathered first and stored afterwards, because RowsAt would otherwise read
  // rows already widened by this same merge.
  for (const auto& [column, entry] : other->outline)
    set.push_back(column < f.column || column > l.column || outline.empty() ? entry
                                                                            : Unite(entry, RowsAt(column)));
  for (const OutlineEntry& e : set) SetEntry(e.column, e.top, e.bottom);
  peak += other->peak;
}

void StripRecord::InsertPiece(LinePiece* piece) {
  // The list is kept in order of the rows at the strip's start column. A piece whose top equals
  // that of others goes behind them.
  const int32_t key = piece->LastEntry().top;
  auto at = std::find_if(pieces.begin(), pieces.end(),
                         [&](const LinePiece* p) { return p->RowsAt(startColumn).top > key; });
  pieces.insert(at, piece);
}

// ---- Piece life ----------------------------------------------------------------

void StripAnalyzer::BuildLinePieces() {
  for (StripRecord& s : strips_) {
    for (size_t i = 0; i < s.lines.size(); ++i) {
      const LineRecord& line = s.lines[i];
      auto* p = new LinePiece;
      p->peak = line.peak;
      // Cores are matched to lines by index, and there may be fewer of them. A line without one
      // keeps the piece's default cores.
      if (i < s.lineCores.size()) {
        p->firstCore = p->lastCore = s.lineCores[i];
        p->firstCore.column = p->lastCore.column = (s.startColumn + s.endColumn) / 2;
      }
      // A new piece is level: the same rows stand at both edges of the strip.
      p->SetEntry(s.startColumn, line.start, line.end);
      p->SetEntry(s.endColumn, line.start, line.end);
      s.pieces.push_back(p);
      // The piece now stands in two lists. Deletion goes through pieces_, while the strip list
      // merely refers to it.
      pieces_.push_back(p);
    }
    s.lines.clear();
    s.lineCores.clear();
  }
}

void StripAnalyzer::RemoveMergedPieces(bool fromStrips) {
  // The strip lists are cleaned first because the test reads the pieces, which are deleted below.
  // With fromStrips false, no strip list may be used afterwards that still holds a merged piece.
  if (fromStrips)
    for (StripRecord& s : strips_)
      s.pieces.remove_if([](const LinePiece* p) { return p->mergedInto != nullptr; });
  for (auto it = pieces_.begin(); it != pieces_.end();) {
    if (!(*it)->mergedInto) {
      ++it;
      continue;
    }
    delete *it;
    it = pieces_.erase(it);
  }
}

void StripAnalyzer::PiecesToBlocks() {
  // Pieces joined late may still stand in a strip list and receive
  // components there: those go to the line that absorbed the piece.
  for (LinePiece* p : pieces_) {
    // Merges can form a chain, so the links are followed to the piece that was not merged itself.
    // This needs a pass of its own, before the next loop deletes pieces that such links still
    // point to.
    LinePiece* root = p->mergedInto;
    while (root && root->mergedInto) root = root->mergedInto;
    if (root && !p->components.IsEmpty()) TakeComponents(&root->components, &p->components);
  }
  for (LinePiece* p : pieces_) {
    if (!p->mergedInto && !p->components.IsEmpty()) {
      if (Block* b = BlockCreate(0, 0)) {
        // Measured before the splice, which empties the piece's list and would leave nothing to
        // measure.
        const SpanRect box = p->components.ShearedBounds();
        b->components.items.splice(b->components.items.end(), p->components.items);
        b->components.SortByLeft();
        const int32_t top = box.IsEmpty() ? 0 : box.top, bottom = box.IsEmpty() ? 0 : box.bottom;
        b->lo = b->start = b->minTop = top;
        b->hi = b->end = b->maxBottom = bottom;
        b->firstLeft = box.left, b->lastRight = box.right;
        b->crowdedSpecks = 0;
        blockSet_->blocks.push_back(b);
      }
    }
    delete p;
  }
  blockSet_->blocks.sort([](const Block* a, const Block* b) { return a->lo < b->lo; });
}

}  // namespace tvk
