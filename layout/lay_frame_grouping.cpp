// On a page of essentially one wide column, the many zones zoning found
// merge into as few as possible without swallowing zone-mode or table
// zones.
#include <algorithm>

#include "layout/lay_analyzer.h"

namespace tvk {

// Measures from the highest top to the lowest bottom of the matching zones, so gaps between them
// count too.
int32_t LayAnalyzer::WideTextExtent() const {
  int32_t top = kLayUnset, bottom = -kLayUnset;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (const LayTextElement* t = store_.Text().At(i); t->IsPlain() && t->Wide() && t->Neighbours())
      top = std::min(top, t->Top()), bottom = std::max(bottom, t->Bottom());
  // The unset test covers the case of no match, where subtracting the two seeds would overflow 32
  // bits.
  return top == kLayUnset ? 0 : std::max(bottom - top + 1, 0);
}

bool LayAnalyzer::FrameGroupingWanted() {
  Note("FrameGroupingWanted");
  MarkSideNeighbours();
  const int32_t h = WideTextExtent();
  int64_t total = 0, sum = 0, hsum = 0;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* t = store_.Text().At(i);
    if (!t->IsPlain() || !t->Wide() || t->Kind() == kLekTableZone || !t->Neighbours()) continue;
    total += t->Area();
    if (!t->Neighbours()->HasWideSideFlag()) sum += t->Area(), hsum += t->Height();
  }
  if (total < 1) return false;
  // p1 is the share of area, and p2 the share of the spanned height, held by zones with no wide
  // side neighbour. With 800 of 1000 in area and 600 of 1000 in height they are 80 and 60, which
  // passes. Division truncates, so 74.9 percent counts as 74 and fails.
  const int64_t p1 = sum * 100 / total, p2 = h >= 1 ? hsum * 100 / h : 100;
  return p1 >= 75 && p2 >= 50;
}

// True when the zone can join group g: the box around both, less a margin, must touch no zone of m
// or k. An empty group accepts any zone that exists.
bool LayAnalyzer::OverlapsShrunkBox(int32_t id, const LayList<int32_t>& g, const LayList<int32_t>& m,
                                    const LayList<int32_t>& k) const {
  const LayTextElement* x = store_.FindText(id);
  if (!x) return false;
  if (g.Count() == 0) return true;
  int32_t top = x->Top(), left = x->Left(), bottom = x->Bottom(), right = x->Right();
  for (int i = 0; i < g.Count(); ++i)
    if (const LayTextElement* e = store_.FindText(g.At(i)))
      top = std::min(top, e->Top()), left = std::min(left, e->Left()), bottom = std::max(bottom, e->Bottom()),
      right = std::max(right, e->Right());
  // The margin tolerates slight overlap at the edges: for a union spanning 0..1000, an obstacle
  // starting at 971 does not block, one at 970 does.
  top += 30, left += 30, bottom -= 30, right -= 30;
  auto reaches = [&](const LayList<int32_t>& ids) {
    for (int i = 0; i < ids.Count(); ++i)
      if (const LayTextElement* e = store_.FindText(ids.At(i));
          e && e->Right() >= left && e->Left() <= right && e->Top() <= bottom && e->Bottom() >= top)
        return true;
    return false;
  };
  return !reaches(m) && !reaches(k);
}

void LayAnalyzer::GroupFrames(int16_t includeAll) {
  Note("GroupFrames");
  if (Crowded()) return;
  LayList<int32_t> l, m, k, g;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* e = store_.Text().At(i);
    const int32_t kind = e->Kind();
    const bool grouped =
        kind == kLekBody || kind == kLekTableZone || kind == kLekKind4Zone || kind == kLekSpecial;
    // Kinds left out here land in no list, so they neither merge nor block a merge.
    if (!grouped && !includeAll) continue;
    if (e->ModeFlag()) m.Append(e->Id());
    else if (kind == kLekTableZone || (kind == kLekKind4Zone && options_[kOptKeepKind8Apart]))
      k.Append(e->Id());
    else l.Append(e->Id());
  }
  if (l.Count() <= 1) return;
  // With nothing to avoid, the whole list is offered as a single merge.
  if (m.Count() == 0 && k.Count() == 0) {
    if (ZoneMergeList(l)) store_.MergeList(l);
    return;
  }
  SortByTop(l);
  // Each round seeds a group with the first remaining zone and makes one pass over the others. The
  // seed always leaves the list, so the loop ends.
  while (l.Count() > 1) {
    g.Clear();
    g.Append(l.At(0));
    LayList<int32_t> rest;
    for (int i = 1; i < l.Count(); ++i) {
      // Each accepted zone enlarges the box that the next candidate is tested with, so the result
      // depends on the sorted order.
      if (OverlapsShrunkBox(l.At(i), g, m, k)) g.Append(l.At(i));
      else rest.Append(l.At(i));
    }
    // The group's ids leave the list whether or not ZoneMergeList accepts them, so a refused group
    // is not tried again.
    l.CopyFrom(rest);
    if (g.Count() > 1 && ZoneMergeList(g)) store_.MergeList(g);
  }
}

}  // namespace tvk
