// The neighbour test (is b the next thing below a?) and the neighbour sets
// built from it, with the sandwiched and side flags.
#include <algorithm>
#include <cstdlib>

#include "layout/lay_analyzer.h"

namespace tvk {

// Decides whether one page element is the next thing below another and records the answers on the
// text elements. NeighbourTest checks order and horizontal overlap, paints the shared columns with
// ones in workArray_, zeroes those that obstacles cover and judges what is left.
// EnsureColumnBuffer must run before a test with obstacles, because its length bounds every access
// to the buffer. BuildNeighbourSets links pairs in both directions, while the two marking passes
// set flags from simpler tests of position and distance.
void LayAnalyzer::EnsureColumnBuffer() {
  int32_t n = stats_.MaxExtentEnd() + 1;
  if (stats_.MinLeft() < 0) n -= stats_.MinLeft();
  if (static_cast<int32_t>(workArray_.size()) < n) workArray_.assign(static_cast<size_t>(n), 0);
  columnBufferLength_ = std::max(n, 0);
}

// The drop between the two may be small only if the sideways shift is small too. With XSum 200
// apart and YSum 50 apart the first test just passes (200 <= 4 * 50); at 201 the YSum difference
// must reach the smaller height.
bool LayAnalyzer::IsBelow(const LayElement& a, const LayElement& b) const {
  if (a.Top() >= b.Top()) return false;
  const int32_t dx = std::abs(b.XSum() - a.XSum()), dy = b.YSum() - a.YSum();
  if (dx <= 4 * dy) return true;
  return dy >= std::min(a.Height(), b.Height());
}

// Both ends are inclusive: 100..200 against 150..300 gives 150..200, length 51. Disjoint elements
// give a length of zero or less, which fails any positive threshold.
LayOverlap LayAnalyzer::HorizontalOverlap(const LayElement& a, const LayElement& b, bool useExtents) const {
  LayOverlap o;
  if (useExtents) {
    o.start = std::max(a.XExtentStart(), b.XExtentStart());
    o.end = std::min(a.XExtentEnd(), b.XExtentEnd());
  } else {
    o.start = std::max(a.Left(), b.Left());
    o.end = std::min(a.Right(), b.Right());
  }
  // The start serves as a buffer index later, so columns left of 0 are not counted.
  o.start = std::max(o.start, 0);
  o.length = o.end - o.start + 1;
  return o;
}

// Rounded percentages of the narrower element: t1 and t1e are the overlap needed at the outset, t2
// and t2e what must remain beside obstacles. For a width of 55, t1 is 1590 / 100 = 15 and t2 is
// 820 / 100 = 8.
LayThresholds LayAnalyzer::OverlapThresholds(const LayElement& a, const LayElement& b,
                                             bool useExtents) const {
  LayThresholds t;
  const int32_t w = std::min(a.Width(), b.Width());
  t.t1 = (28 * w + 50) / 100;
  t.t2 = (14 * w + 50) / 100;
  if (useExtents) {
    const int32_t we = std::min(a.XExtentSize(), b.XExtentSize());
    t.t1e = (52 * we + 50) / 100;
    t.t2e = (14 * we + 50) / 100;
  }
  return t;
}

// Clears both end columns as well, but stays within the painted range s..end and the buffer.
void LayAnalyzer::ClearCells(int32_t from, int32_t to, int32_t s, int32_t end) {
  const int32_t lo = std::max(from, s), hi = std::min(to, end);
  for (int32_t x = std::max(lo, 0); x <= hi && x < columnBufferLength_; ++x)
    workArray_[static_cast<size_t>(x)] = 0;
}

// The column at to is left out, as it is when NeighbourTest paints.
int32_t LayAnalyzer::ZeroCells(int32_t from, int32_t to) const {
  int32_t zeros = 0;
  for (int32_t x = std::max(from, 0); x < to && x < columnBufferLength_; ++x)
    if (workArray_[static_cast<size_t>(x)] == 0) ++zeros;
  return zeros;
}

bool LayAnalyzer::TextObstacleBetween(const LayTextElement& x, const LayElement& a,
                                      const LayElement& b) const {
  // Text that starts above a and ends below b runs alongside the pair and does not part them.
  if (x.Top() < a.Top() && x.Bottom() > b.Bottom()) return false;
  if (x.Bottom() > a.Bottom() && x.Top() < b.Top()) return true;
  // Text inside a's own height still counts if it ends close above b: with a at 100..400, x at
  // 350..380 and b from 420, the distance is 40 and x is an obstacle.
  return x.Top() > a.Top() && x.Bottom() < a.Bottom() && x.Bottom() < b.Top() && b.Top() - x.Bottom() <= 60;
}

void LayAnalyzer::ClearTextObstacle(const LayTextElement& x, const LayElement& a, const LayElement& b,
                                    bool useExtents, int32_t s, int32_t end) {
  if (x.Id() == a.Id() || x.Id() == b.Id() || !TextObstacleBetween(x, a, b)) return;
  if (useExtents) ClearCells(x.XExtentStart(), x.XExtentEnd(), s, end);
  else ClearCells(x.Left(), x.Right(), s, end);
}

// A list without the text flag narrows the obstacles to its plain elements, and ids that no longer
// resolve are passed over. With the text flag the whole store is searched and the list is ignored.
void LayAnalyzer::ClearTextObstacles(const LayElement& a, const LayElement& b, bool useExtents,
                                     const LayObstacles& ob, int32_t s, int32_t end) {
  if (ob.list && !ob.text) {
    for (int i = 0; i < ob.list->Count(); ++i)
      if (const LayTextElement* x = store_.FindText(ob.list->At(i)); x && x->IsPlain())
        ClearTextObstacle(*x, a, b, useExtents, s, end);
  } else if (ob.text) {
    for (int i = 0; i < store_.TextCount(); ++i) {
      const LayTextElement* x = store_.Text().At(i);
      const bool tableCell = x->Kind() == kLekCell && x->TableRef() && x->TableRef()->second != 0;
      if (x->IsPlain() || ob.allText || tableCell) ClearTextObstacle(*x, a, b, useExtents, s, end);
    }
  }
}

// Unlike text, an area that spans both elements does count.
void LayAnalyzer::ClearAreaObstacles(const LayElement& a, const LayElement& b, int32_t s, int32_t end) {
  int cursor;
  for (const LayAreaElement* x = store_.FirstArea(cursor, false); x; x = store_.NextArea(cursor, false))
    if (x->Bottom() > a.Bottom() && x->Top() < b.Top()) ClearCells(x->Left(), x->Right(), s, end);
}

void LayAnalyzer::ClearRuleObstacles(const LayElement& a, const LayElement& b, const LayObstacles& ob,
                                     int32_t s, int32_t end) {
  for (int i = 0; i < store_.HRuleCount(); ++i) {
    const LayHRule* r = store_.HRules().At(i);
    const bool counts = r->BoxLink() ? ob.boxRules : (!r->InBox() && ob.freeRules);
    // The slack of 35 on both sides keeps a rule that slightly overlaps a or b as a separator:
    // with a ending at 400, a rule ending at 370 still counts.
    if (counts && r->Bottom() + 35 > a.Bottom() && r->Top() < b.Top() + 35)
      ClearCells(r->Left(), r->Right(), s, end);
  }
}

// Where e is set, either the boxes or the extents may meet the threshold, before and after
// obstacles. Two elements 100 wide that share 60 columns pass the first check (28); an obstacle
// over 50 of those leaves 10, below 14, so they are not neighbours.
bool LayAnalyzer::NeighbourTest(const LayElement& a, const LayElement& b, bool e, const LayObstacles& ob) {
  if (!IsBelow(a, b)) return false;
  const LayOverlap box = HorizontalOverlap(a, b, false);
  LayOverlap ext{};
  int32_t s = box.start, end = box.end;
  if (e) {
    ext = HorizontalOverlap(a, b, true);
    // One painted range covers both overlaps, so the obstacles are cleared once and counted twice.
    s = std::min(box.start, ext.start);
    end = std::max(box.end, ext.end);
  }
  s = std::max(s, 0);
  end = std::min(end, std::max(columnBufferLength_ - 1, 0));
  const LayThresholds t = OverlapThresholds(a, b, e);
  if (box.length < t.t1 && (!e || ext.length < t.t1e)) return false;
  // Without obstacle flags the buffer is not touched, so such a test needs no prepared buffer.
  if (!ob.text && !ob.areas && !ob.freeRules && !ob.boxRules) return true;
  // Repainting wipes the zeros left by the previous pair.
  for (int32_t x = s; x < end; ++x) workArray_[static_cast<size_t>(x)] = 1;
  ClearTextObstacles(a, b, e, ob, s, end);
  if (ob.areas) ClearAreaObstacles(a, b, s, end);
  if (ob.freeRules || ob.boxRules) ClearRuleObstacles(a, b, ob, s, end);
  const int32_t ov1 = box.length - ZeroCells(box.start, box.end);
  const int32_t ov2 = e ? ext.length - ZeroCells(ext.start, ext.end) : 0;
  return !(ov1 < t.t2 && (!e || ov2 < t.t2e));
}

bool LayAnalyzer::Adjacent(const LayElement& a, const LayElement& b, bool useExtents) {
  return NeighbourTest(a, b, useExtents, LayObstacles{});
}

void LayAnalyzer::BuildNeighbourSets() {
  Note("BuildNeighbourSets");
  EnsureColumnBuffer();
  std::vector<LayTextElement*> plain;
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!t->IsPlain() || !t->Neighbours()) continue;
    // All sets are emptied before the first pair is tested, since each link writes to both
    // elements' sets.
    t->Neighbours()->Clear();
    plain.push_back(t);
  }
  // A page of more elements than any page of columns holds keeps empty
  // sets: the pair test with obstacles would cost the cube of their number.
  if (static_cast<int>(plain.size()) > kLayNeighbourLimit) return;
  LayObstacles text;
  text.text = true;
  for (LayTextElement* a : plain)
    for (LayTextElement* b : plain) {
      if (a == b || a->BandIndex() != b->BandIndex()) continue;
      // The second test ignores extents, so a pair whose extents alone overlap is not linked.
      if (Adjacent(*a, *b, true) && NeighbourTest(*a, *b, false, text)) {
        b->Neighbours()->AddAbove(a->Id());
        a->Neighbours()->AddBelow(b->Id());
      }
    }
}

// Needs one text-like element above and one below, each less than 170 away; a negative distance,
// where boxes overlap, also passes. Text standing between is not considered, and the flag is only
// set here, not cleared.
void LayAnalyzer::MarkSandwiched() {
  Note("MarkSandwiched");
  if (store_.TextCount() > kLayNeighbourLimit) return;  // as the neighbour sets
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!t->IsTextLike()) continue;
    bool above = false, below = false;
    for (int j = 0; j < store_.TextCount() && !(above && below); ++j) {
      const LayTextElement* u = store_.Text().At(j);
      if (u == t || !u->IsTextLike()) continue;
      if (!above && u->Bottom() <= t->Bottom() && t->Top() - u->Bottom() < 170 && Adjacent(*u, *t, false))
        above = true;
      if (!below && t->Bottom() <= u->Bottom() && u->Top() - t->Bottom() < 170 && Adjacent(*t, *u, false))
        below = true;
    }
    if (above && below) t->SetSandwiched(true);
  }
}

void LayAnalyzer::MarkSideNeighbours() {
  Note("MarkSideNeighbours");
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!t->IsPlain() || !t->Wide() || !t->Neighbours()) continue;
    // An element that reaches both edges of the content has no room beside it.
    if (t->XExtentStart() <= stats_.MinLeft() && t->XExtentEnd() >= stats_.MaxRight()) continue;
    // The trimmed height keeps lines that merely touch from counting as beside t. An element at
    // 100..120 is reduced to the single position 115.
    const int32_t lo = t->Top() + 15, hi = std::max(lo, t->Bottom() - 15);
    bool left = false, right = false, wideLeft = false, wideRight = false;
    for (int j = 0; j < store_.TextCount(); ++j) {
      const LayTextElement* u = store_.Text().At(j);
      if (u == t || !u->IsPlain() || u->Top() > hi || u->Bottom() < lo) continue;
      // An element sticking out on both sides of t counts for left and right alike.
      if (u->Left() < t->Left()) left = true, wideLeft = wideLeft || u->Wide();
      if (u->Right() > t->Right()) right = true, wideRight = wideRight || u->Wide();
    }
    t->Neighbours()->SetSideFlags(left, right, wideLeft, wideRight);
  }
}

}  // namespace tvk
