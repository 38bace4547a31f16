// The leftover grouping: groups grow from neighbour links, merge when
// compatible, are put into a reading chain and merged into one element
// (and zone) each.
#include "layout/lay_leftovers.h"

#include <algorithm>
#include <cmath>

#include "layout/lay_analyzer.h"
#include "layout/lay_column_pass.h"
#include "layout/lay_column_set.h"
#include "layout/lay_line_geometry.h"

namespace tvk {

namespace {

// The limit is strict: a gap of 99 counts as near, one of 100 does not.
constexpr int32_t kNearGap = 100;

// Merging empties the slot of an absorbed group and leaves it in place, so indexes hold during the
// walk. This closes the holes afterwards, in order, for loops that dereference each entry
// unchecked.
void Compact(LayGroups& groups) { std::erase(groups, nullptr); }

// A size of zero or less answers 1e9, so a degenerate box fails each tolerance test instead of
// dividing by zero.
float Rel(int32_t d, int32_t size) { return size > 0 ? std::fabs(static_cast<float>(d)) / size : 1e9f; }

// Both ends within a tenth of m, or just one within a twentieth. With m = 200, differences of 15
// and 18 agree (0.075, 0.09), so do 8 and 150 (0.04 suffices), but 15 and 30 do not.
bool EdgesAgree(int32_t a0, int32_t a1, int32_t b0, int32_t b1, int32_t m) {
  const float a = Rel(a0 - b0, m), b = Rel(a1 - b1, m);
  return (a < 0.1f && b < 0.1f) || a < 0.05f || b < 0.05f;
}

// Boxes that share only a horizontal range are measured vertically: spans 100 to 140 and 170 to
// 200 give 170 - 140 = 30. Boxes standing diagonally share no range and get kLayUnset.
int32_t Gap(const LayTextElement& x, const LayTextElement& c) {
  if (BoxesOverlap(x, c)) return 0;
  if (HOverlaps(x, c)) return std::max(0, std::max(x.Top(), c.Top()) - std::min(x.Bottom(), c.Bottom()));
  if (VOverlaps(x, c)) return std::max(0, std::max(x.Left(), c.Left()) - std::min(x.Right(), c.Right()));
  return kLayUnset;
}

}  // namespace

// Tests the box the group would have with e added. The group's own elements and e are excepted, so
// only foreign text can block the growth.
bool LayBandColumn::FreeWithElement(const LayTextElement& e, float tol) const {
  return BoxIsFree(this, std::min(left_, e.Left()), std::max(right_, e.Right()), std::min(top_, e.Top()),
                   std::max(bottom_, e.Bottom()), tol, nullptr, &e);
}

bool LayBandColumn::FreeWithCell(const LayBandColumn& other, float tol) const {
  return BoxIsFree(this, std::min(left_, other.left_), std::max(right_, other.right_),
                   std::min(top_, other.top_), std::max(bottom_, other.bottom_), tol, &other, nullptr);
}

// The link between a group member x and e in the given directions; its gap
// lowers the stack or side gap.
static bool LinkGap(LayTextElement& x, const LayTextElement& e, int dirs, bool strict, int32_t& stackGap,
                    int32_t& sideGap) {
  // ge.above == &x means that x is e's nearest element above. The links are directional: x may be
  // nearest to e while something else is nearest to x.
  const LayLineGeometry &ge = e.Lines(), &gx = x.Lines();
  bool linked = false;
  const auto link = [&](int32_t& gap, int32_t d) { gap = std::min(gap, d), linked = true; };
  if (strict) {
    // Strict links must be mutual, and the overlap is measured against the wider element: widths
    // of 200 and 180 need more than 160 in common.
    if ((dirs & kLayStacked) && HOverlapLength(x, e) > 0.8 * std::max(x.Width(), e.Width())) {
      if (&x == ge.above && gx.below == &e) link(stackGap, e.Top() - x.Bottom());
      else if (&x == ge.below && gx.above == &e) link(stackGap, x.Top() - e.Bottom());
    }
    // When both directions are asked for, a strict link can only come from stacking.
    if ((dirs & kLaySideBySide) && !(dirs & kLayStacked) &&
        VOverlapLength(x, e) > 0.8 * std::max(x.Height(), e.Height())) {
      if (&x == ge.left && gx.right == &e) link(sideGap, e.Left() - x.Right());
      else if (&x == ge.right && gx.left == &e) link(sideGap, x.Left() - e.Right());
    }
    return linked;
  }
  // Without strict, a link from one side is enough and no overlap length is required.
  if (dirs & kLayStacked) {
    if (&x == ge.above || gx.below == &e) link(sideGap, e.Top() - x.Bottom());
    else if (&x == ge.below || gx.above == &e) link(sideGap, x.Top() - e.Bottom());
  }
  if (dirs & kLaySideBySide) {
    if (&x == ge.left || gx.right == &e) link(sideGap, e.Left() - x.Right());
    else if (&x == ge.right || gx.left == &e) link(sideGap, x.Left() - e.Right());
  }
  return linked;
}

// Both edges of one direction must agree with the group's box, within a tenth of its size. In a
// box 300 high, top and bottom must each lie less than 30 off.
bool LayBandColumn::AlignedWithBox(const LayTextElement& e) const {
  const int32_t h = bottom_ - top_, w = right_ - left_;
  return (Rel(e.Top() - top_, h) < 0.1f && Rel(e.Bottom() - bottom_, h) < 0.1f) ||
         (Rel(e.Left() - left_, w) < 0.1f && Rel(e.Right() - right_, w) < 0.1f);
}

// The state adds 1 for a link, 2 for near and 4 for aligned, so linked and near but unaligned
// gives 3. It stays 0 on the early returns, including those that accept e. Members are tried in
// order, and the first one that is e itself, differs in mode flag or (without strict) overlaps e
// decides at once.
bool LayBandColumn::GroupAccepts(LayTextElement& e, int dirs, int* stateOut, bool strict) {
  if (stateOut) *stateOut = 0;
  EnsureNeighbours(e);
  int32_t sideGap = kLayUnset, stackGap = kLayUnset;
  bool linked = false;
  for (LayTextElement* x : elements_) {
    if (x == &e) return true;
    if (x->ModeFlag() != e.ModeFlag()) return false;
    if (!strict && BoxesOverlap(e, *x)) return true;
    EnsureNeighbours(*x);
    if (LinkGap(*x, e, dirs, strict, stackGap, sideGap)) linked = true;
  }
  if (!linked) return false;
  const bool near = stackGap < kNearGap || sideGap < kNearGap;
  const bool aligned = AlignedWithBox(e);
  if (stateOut) *stateOut = 1 + (near ? 2 : 0) + (aligned ? 4 : 0);
  return near || aligned;
}

// With both directions in dirs, the two boxes must overlap horizontally as well as vertically.
bool LayBandColumn::GroupsCompatible(LayBandColumn& h, int dirs, bool alignCheck, bool requireFree) {
  if ((dirs & kLayStacked) && IntervalOverlap(left_, right_, h.left_, h.right_) < 1) return false;
  if ((dirs & kLaySideBySide) && IntervalOverlap(top_, bottom_, h.top_, h.bottom_) < 1) return false;
  bool linked = false;
  for (LayTextElement* y : h.elements_) {
    int state = 0;
    // A bare link counts here even when the element is neither near nor aligned, which is why the
    // state is read besides the answer.
    if (GroupAccepts(*y, dirs, &state, false) || (state & 1)) {
      linked = true;
      break;
    }
  }
  if (!linked) return false;
  if (alignCheck) {
    // Edge differences are taken relative to the smaller of the two boxes, so a wide group does
    // not loosen the test for a narrow one.
    const bool stacked = (dirs & kLayStacked) &&
                         EdgesAgree(h.left_, h.right_, left_, right_, std::min(BoxWidth(), h.BoxWidth()));
    const bool side = (dirs & kLaySideBySide) && EdgesAgree(h.top_, h.bottom_, top_, bottom_,
                                                            std::min(bottom_ - top_, h.bottom_ - h.top_));
    if (!stacked && !side) return false;
  }
  return !requireFree || FreeWithCell(h, 0.1f);
}

// The first element of the kind seeds the group. Passes repeat until one adds nothing, since an
// element refused earlier may link to a member added later.
std::unique_ptr<LayBandColumn> LayBandColumn::ExtractGroup(int32_t kind, int dirs, bool strict,
                                                           bool requireFree) {
  auto group = std::make_unique<LayBandColumn>(-1, -1, owner_);
  std::vector<LayTextElement*> taken;
  for (bool added = true; added;) {
    added = false;
    for (LayTextElement* e : elements_) {
      if (e->Kind() != kind || std::find(taken.begin(), taken.end(), e) != taken.end()) continue;
      if (group->Count() > 0 && !((!requireFree || group->FreeWithElement(*e, 0.1f)) &&
                                  group->GroupAccepts(*e, dirs, nullptr, strict)))
        continue;
      if (group->Count() > 0) ++movedIn_;
      group->Add(e);
      taken.push_back(e);
      added = true;
    }
  }
  // Removal waits until the growth is done, because the loops above walk elements_ itself.
  for (LayTextElement* e : taken) Remove(e);
  if (group->Count() == 0) return nullptr;
  return group;
}

// The groups are drawn from a clone, so the cell keeps its elements. Each round takes at least one
// element, and a null group ends the loop. The strict flag also serves as the alignment check of
// the merge.
void CollectGroups(const LayBandColumn& cell, int32_t kind, LayGroups& groups, int dirs, bool strict,
                   bool requireFree) {
  std::unique_ptr<LayBandColumn> copy = cell.Clone();
  copy->EnsureAllNeighbours();
  while (std::unique_ptr<LayBandColumn> g = copy->ExtractGroup(kind, dirs, strict, requireFree)) {
    g->SetColumn(static_cast<int32_t>(groups.size()));
    groups.push_back(std::move(g));
  }
  MergeGroups(groups, dirs, strict, requireFree);
}

void MergeGroups(LayGroups& groups, int dirs, bool alignCheck, bool requireFree) {
  // A merge enlarges the box and adds members, which can make a pair refused earlier compatible,
  // so the passes go on until one merges nothing.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < groups.size(); ++i)
      for (size_t j = i + 1; j < groups.size() && groups[i]; ++j)
        if (groups[j] && groups[i]->GroupsCompatible(*groups[j], dirs, alignCheck, requireFree)) {
          groups[i]->AddAll(*groups[j]);
          groups[j].reset();
          merged = true;
        }
  }
  Compact(groups);
}

int MarkTableGroups(LayGroups& groups) {
  // Counters are reset before the side-by-side merge, as GroupCount is read right after it. The
  // list must hold no null entries on entry.
  for (auto& g : groups) g->ResetCounters(), g->SetTableGroup(false);
  MergeGroups(groups, kLaySideBySide, true, false);
  for (auto& g : groups)
    if (g->GroupCount() > 1) g->SetTableGroup(true);
  for (auto& g : groups) {
    if (!g || !g->TableGroup()) continue;
    for (auto& h : groups) {
      if (!h || h->TableGroup()) continue;
      // The overlaps are 64-bit so that their product, an area, is too.
      const int64_t u = IntervalOverlap(g->BoxLeft(), g->BoxRight(), h->BoxLeft(), h->BoxRight());
      const int64_t v = IntervalOverlap(g->BoxTop(), g->BoxBottom(), h->BoxTop(), h->BoxBottom());
      const int64_t smaller = std::min(int64_t{g->BoxWidth()} * (g->BoxBottom() - g->BoxTop()),
                                       int64_t{h->BoxWidth()} * (h->BoxBottom() - h->BoxTop()));
      // A plain group lying mostly inside a table group joins it. A group of 200 by 100 sharing
      // 160 by 90 with the table has 14400 / 20000 = 0.72, above 0.6.
      if (smaller > 0 && static_cast<double>(u * v) / static_cast<double>(smaller) > 0.6 &&
          g->GroupsCompatible(*h, kLayStacked | kLaySideBySide, false, false)) {
        g->AddAll(*h);
        h.reset();
      }
    }
  }
  Compact(groups);
  int flagged = 0;
  for (auto& g : groups)
    if (g->TableGroup()) {
      // Foreign text inside the box costs the group its table flag. It stays in the list as an
      // ordinary group and is not counted.
      if (BoxIsFree(g.get(), g->BoxLeft(), g->BoxRight(), g->BoxTop(), g->BoxBottom(), 0.1f, nullptr,
                    nullptr))
        ++flagged;
      else g->SetTableGroup(false);
    }
  return flagged;
}

// Elements that share a range in one direction only are adjacent when either names the other as
// its nearest on that axis. Diagonal ones never are.
bool ChainAdjacent(const LayTextElement& a, const LayTextElement& b) {
  const LayLineGeometry &ga = a.Lines(), &gb = b.Lines();
  const bool v = VOverlaps(a, b), h = HOverlaps(a, b);
  if (v && h) return true;
  if (v) return ga.left == &b || ga.right == &b || gb.left == &a || gb.right == &a;
  if (h) return ga.above == &b || ga.below == &b || gb.above == &a || gb.below == &a;
  return false;
}

bool OverlapsOtherNeighbour(const LayTextElement& e) {
  const LayLineGeometry& g = e.Lines();
  if (!g.neighboursValid) return false;
  for (const LayElement* n : {g.left, g.right, g.above, g.below}) {
    if (!n) continue;
    // A neighbour that is no text element, such as a rule, counts as another kind. The type test
    // must come before the cast.
    const bool sameKind = n->Type() == kLtText && static_cast<const LayTextElement*>(n)->Kind() == e.Kind();
    if (!sameKind && BoxesOverlap(e, *n)) return true;
  }
  return false;
}

// The element outside the chain nearest to it (through adjacent members),
// passing over those overlapping a neighbour of another kind when exclude.
static LayTextElement* NearestToChain(const std::vector<LayTextElement*>& elements,
                                      const std::vector<LayTextElement*>& chain, bool exclude) {
  LayTextElement* best = nullptr;
  int32_t bestGap = 0;
  for (LayTextElement* x : elements) {
    if (std::find(chain.begin(), chain.end(), x) != chain.end() || (exclude && OverlapsOtherNeighbour(*x)))
      continue;
    for (const LayTextElement* c : chain) {
      if (!ChainAdjacent(*x, *c)) continue;
      const int32_t d = Gap(*x, *c);
      // On equal gaps the element found first stays. A gap of 0 cannot be beaten, so the search
      // ends there.
      if (!best || d < bestGap) best = x, bestGap = d;
      if (d == 0) return best;
    }
  }
  return best;
}

// The leftmost element, first among those overlapping no neighbour of
// another kind.
static LayTextElement* ChainStart(const std::vector<LayTextElement*>& elements) {
  // The second candidate ignores overlaps, so a list that is not empty always yields a start.
  LayTextElement *start = nullptr, *any = nullptr;
  for (LayTextElement* x : elements) {
    if (!OverlapsOtherNeighbour(*x) && (!start || x->Left() < start->Left())) start = x;
    if (!any || x->Left() < any->Left()) any = x;
  }
  return start ? start : any;
}

// Once no candidate is left, the exclusion is dropped for the rest of the walk. If some element
// still cannot be reached, the chain is discarded and the old order stays, so no element is lost.
void LayBandColumn::ChainOrder() {
  const size_t n = elements_.size();
  if (n < 2) return;
  std::vector<LayTextElement*> chain{ChainStart(elements_)};
  for (bool exclude = true; chain.size() < n;) {
    if (LayTextElement* next = NearestToChain(elements_, chain, exclude)) chain.push_back(next);
    else if (exclude) exclude = false;
    else break;
  }
  if (chain.size() == n) elements_ = std::move(chain);
}

// The first element absorbs the others in list order, so ChainOrder has to run before this. An
// empty group answers null.
LayTextElement* LayBandColumn::MergeAll() {
  if (elements_.empty()) return nullptr;
  LayTextElement* first = elements_[0];
  LayElementStore& store = Store();
  for (size_t i = 1; i < elements_.size(); ++i) store.AbsorbWithZones(first, elements_[i]);
  return first;
}

void PlaceLeftovers(LayBandColumn& collector) {
  LayGroups groups, tables, groups2;
  // This first grouping ignores foreign text in the way, while the regrouping of what is no table
  // demands free boxes.
  CollectGroups(collector, kLekCell, groups, kLayStacked, true, false);
  if (MarkTableGroups(groups) > 0) {
    for (auto& g : groups)
      if (g->TableGroup()) tables.push_back(std::move(g));
    // Table groups moved out leave null slots, which must go before the next loop dereferences
    // them.
    Compact(groups);
  }
  LayBandColumn pooled(-1, -1, collector.Owner());
  for (auto& g : groups) g->MoveAllTo(pooled);
  groups.clear();
  CollectGroups(pooled, kLekCell, groups2, kLayStacked, true, true);
  // Starting at 0 makes the merge run at least once if there are groups. It drops the alignment
  // check that the collection above applied.
  for (size_t before = 0; before != groups2.size();) {
    before = groups2.size();
    MergeGroups(groups2, kLayStacked, false, true);
  }
  for (auto& g : groups2) g->ChainOrder();
  for (auto& g : tables) g->ChainOrder();
  // A group that is no table is text again, not a table's cell.
  for (auto& g : groups2)
    if (LayTextElement* e = g->MergeAll(); e && e->Kind() == kLekCell) e->SetKind(kLekBody);
  for (auto& g : tables)
    if (LayTextElement* e = g->MergeAll()) MarkTableZone(*e, collector.Table(), true);
}

}  // namespace tvk
