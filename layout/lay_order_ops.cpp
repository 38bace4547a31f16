// Merging one text element into another and the orders of element-id
// lists that the passes merge along.
#include <algorithm>

#include "layout/lay_analyzer.h"
#include "layout/zone_access_table.h"

namespace tvk {

// Joins pairs of text elements and puts lists of element ids into the orders that merging follows.
// MergeElements picks the kind of absorption by whether an area fills the gap between the two. The
// sorts resolve ids through the store, drop those that are gone and rewrite the list in place.
// SortLeftConstrained is the one order that is not a plain key: it goes by left edge but holds an
// element back until those that precede it are out.
bool LayAnalyzer::GapCoveredByArea(const LayTextElement& a, const LayTextElement& b) const {
  const int32_t l = std::max(a.Left(), b.Left()), r = std::min(a.Right(), b.Right());
  int32_t from = 0, to = 0;
  if (a.Bottom() < b.Top()) from = a.Bottom(), to = b.Top();
  else if (b.Bottom() < a.Top()) from = b.Bottom(), to = a.Top();
  else return false;
  int cursor;
  for (const LayAreaElement* x = store_.FirstArea(cursor, false); x; x = store_.NextArea(cursor, false))
    if (x->Top() <= to && x->Bottom() >= from && x->CachedXStart() <= l && x->CachedXEnd() >= r) return true;
  return false;
}

// False does not mean that nothing changed: with an area across the gap b is absorbed locally and
// the answer is still false.
bool LayAnalyzer::MergeElements(LayTextElement* a, LayTextElement* b) {
  if (!a || !b || a == b) return false;
  if (options_[kOptSkipOverlapTest] == 0 && GapCoveredByArea(*a, *b)) {
    store_.AbsorbLocal(a, b);
    return false;
  }
  return store_.AbsorbWithZones(a, b);
}

// The selection order shared by the sorts: the smallest key first, the
// earlier of equal keys first; ids that no longer resolve are dropped.
template <typename Key>
void LayAnalyzer::SortIds(LayList<int32_t>& ids, Key key) const {
  std::vector<std::pair<int32_t, const LayTextElement*>> live;
  for (int i = 0; i < ids.Count(); ++i)
    if (const LayTextElement* t = store_.FindText(ids.At(i))) live.emplace_back(ids.At(i), t);
  std::stable_sort(live.begin(), live.end(),
                   [&](const auto& x, const auto& y) { return key(*x.second) < key(*y.second); });
  ids.Clear();
  for (const auto& [id, t] : live) ids.Append(id);
}

void LayAnalyzer::SortByTop(LayList<int32_t>& ids) const {
  SortIds(ids, [](const LayTextElement& t) { return t.Top(); });
}

void LayAnalyzer::SortByLeft(LayList<int32_t>& ids) const {
  SortIds(ids, [](const LayTextElement& t) { return t.Left(); });
}

// Height on the page weighs four times as much as the sideways position: sums of 200 across and
// 100 down give 600 and come before 500 across and 40 down, which give 660.
void LayAnalyzer::SortByReadingKey(LayList<int32_t>& ids) const {
  SortIds(ids, [](const LayTextElement& t) { return t.XSum() + 4 * t.YSum(); });
}

// The shares are percentages of x's own size. For x 100 wide and 50 high, 30 shared columns give
// 30 and 10 shared rows give 21, so y precedes x. If x has no height or width, the bare overlap
// stands in.
bool LayAnalyzer::Precedes(const LayElement& y, const LayElement& x) const {
  if (y.Top() >= x.Top()) return false;
  const int32_t vo = std::max(std::min(y.Bottom(), x.Bottom()) - x.Top() + 1, 0);
  const int32_t ho = std::max(std::min(y.Right(), x.Right()) - std::max(y.Left(), x.Left()) + 1, 0);
  const int32_t vp = x.Height() > 0 ? (vo * 100 + 50) / x.Height() : vo;
  const int32_t hp = x.Width() > 0 ? (ho * 100 + 50) / x.Width() : ho;
  return hp >= 28 && vp <= hp;
}

// The sides must be strictly wider, while top and bottom may coincide; x must also have the larger
// YSum.
bool LayAnalyzer::Encloses(const LayElement& x, const LayElement& y) const {
  return x.Left() < y.Left() && x.Right() > y.Right() && x.Top() <= y.Top() && x.Bottom() >= y.Bottom() &&
         x.YSum() > y.YSum();
}

void LayAnalyzer::SortLeftConstrained(LayList<int32_t>& ids) const {
  // Beyond the neighbour limit left edges alone order them.
  if (ids.Count() > kLayNeighbourLimit) {
    SortByLeft(ids);
    return;
  }
  std::vector<std::pair<int32_t, const LayTextElement*>> left;
  for (int i = 0; i < ids.Count(); ++i)
    if (const LayTextElement* t = store_.FindText(ids.At(i))) left.emplace_back(ids.At(i), t);
  ids.Clear();
  // x waits while another element y of the list precedes it without
  // enclosing it, or while x encloses y: blockers counts those y.
  const size_t n = left.size();
  auto blocks = [&](size_t y, size_t x) {
    const LayTextElement &ey = *left[y].second, &ex = *left[x].second;
    return (Precedes(ey, ex) && !Encloses(ey, ex)) || Encloses(ex, ey);
  };
  std::vector<int> blockers(n, 0);
  std::vector<bool> taken(n, false);
  for (size_t x = 0; x < n; ++x)
    for (size_t y = 0; y < n; ++y)
      if (y != x && blocks(y, x)) ++blockers[x];
  for (size_t round = 0; round < n; ++round) {
    size_t pick = n, first = n;
    for (size_t x = 0; x < n; ++x) {
      if (taken[x]) continue;
      if (first == n) first = x;
      if (blockers[x] == 0 && (pick == n || left[x].second->Left() < left[pick].second->Left())) pick = x;
    }
    // When the remaining elements all wait for one another, the earliest in the list goes, so each
    // round places exactly one.
    if (pick == n) pick = first;
    taken[pick] = true;
    ids.Append(left[pick].first);
    // This must be the same relation that was counted above, or a count would miss zero and its
    // element would wait wrongly.
    for (size_t x = 0; x < n; ++x)
      if (!taken[x] && blocks(pick, x)) --blockers[x];
  }
}

// Appends to what ids already holds and then sorts the whole list; k1 alone chooses the order.
void LayAnalyzer::CollectKind(LayList<int32_t>& ids, int32_t k1, int32_t k2) {
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); t->Kind() == k1 || t->Kind() == k2) {
      ids.Append(t->Id());
      t->SetColumnInBand(true);
    }
  if (k1 == kLekCellIndexed || k1 == kLekCell) SortByReadingKey(ids);
  else SortByLeft(ids);
}

bool LayAnalyzer::ZoneMergeList(const LayList<int32_t>& ids) {
  // The call gets a buffer of its own, so ids keeps its order whatever happens there.
  std::vector<int32_t> copy;
  for (int i = 0; i < ids.Count(); ++i) copy.push_back(ids.At(i));
  return ZatMergeZoneList(table_, copy.data(), static_cast<int32_t>(copy.size()));
}

}  // namespace tvk
