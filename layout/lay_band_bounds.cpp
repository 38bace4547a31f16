// Band boundaries: the page cut into horizontal bands in which the column
// structure does not change. The elements' y projections merge into
// intervals (with a tolerance from the page's line height), single
// isolated lines become bands of their own, every text element gets its
// band, and neighbouring bands whose columns simply continue are joined.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "layout/lay_analyzer.h"

namespace tvk {

namespace {

bool IsBandKind(int32_t k) {
  return k == kLekBody || k == kLekTableZone || k == kLekKind4Zone || k == kLekSpecial ||
         k == kLekCellIndexed;
}

bool HasWide(const LayElementStore& store, const LayList<int32_t>& ids) {
  for (int i = 0; i < ids.Count(); ++i)
    if (const LayTextElement* t = store.FindText(ids.At(i)); t && t->Wide()) return true;
  return false;
}

bool ColumnsClose(const LayTextElement* a, const LayTextElement* b) {
  return std::abs(a->Left() - b->Left()) <= 100 && std::abs(a->Right() - b->Right()) <= 100;
}

// Skips the columns of one side that start well left of the other's first
// (by 72 or more); false when the first columns then do not meet.
bool FirstColumnsMeet(const std::vector<LayTextElement*>& u, const std::vector<LayTextElement*>& d,
                      size_t& ui, size_t& di) {
  // Positive when the upper side starts further right. With u[0] at 500 and lower columns at 100
  // and 480, diff is 400: 100 + 71 is below 500, so that column is skipped, 480 + 71 is not, and
  // di stops at 1. Both vectors must be non-empty, which ColumnsContinue checks.
  const int32_t diff = u[0]->Left() - d[0]->Left();
  if (diff >= 72) {
    while (di < d.size() && d[di]->Left() + 71 < u[0]->Left()) ++di;
    if (di == d.size() || u[0]->XExtentStart() + 71 < d[0]->Right() || !ColumnsClose(u[0], d[di]))
      return false;
  } else if (diff <= -72) {
    while (ui < u.size() && u[ui]->Left() + 71 < d[0]->Left()) ++ui;
    if (ui == u.size() || d[0]->XExtentStart() + 71 < u[0]->Right() || !ColumnsClose(u[ui], d[0]))
      return false;
  }
  return true;
}

// Whether columns ending above (u) and starting below (d), unequal in
// number, line up: the first ones meet, each following pair keeps its
// edges within 71, and the columns left over on one side lie clear of the
// other's last.
bool UnevenColumnsContinue(const std::vector<LayTextElement*>& u, const std::vector<LayTextElement*>& d) {
  size_t ui = 0, di = 0;
  if (!FirstColumnsMeet(u, d, ui, di)) return false;
  const LayTextElement *lastU = nullptr, *lastD = nullptr;
  for (; ui < u.size() && di < d.size(); ++ui, ++di) {
    if (std::abs(u[ui]->Left() - d[di]->Left()) > 71 || std::abs(u[ui]->Right() - d[di]->Right()) > 71)
      return false;
    lastU = u[ui], lastD = d[di];
  }
  if (ui == u.size() && di < d.size() && lastD && u.back()->XExtentEnd() > lastD->Left() + 71) return false;
  if (di == d.size() && ui < u.size() && lastU && d.back()->XExtentEnd() > lastU->Left() + 71) return false;
  return true;
}

}  // namespace

// Returns the first value, in ascending order, at which the running weight reaches half the total.
// For (10, 2), (12, 5), (30, 1) the total is 8 and the weight is 2 after 10 and 7 after 12, so the
// result is 12. An empty list gives 0.
float LayWeightedMedian(std::vector<std::pair<float, int32_t>> values) {
  if (values.empty()) return 0;
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Two values differ from the general walk only on equal weights: here the larger value wins,
  // where the walk would stop at the smaller.
  if (values.size() == 2) return values[0].second > values[1].second ? values[0].first : values[1].first;
  int64_t total = 0;
  for (const auto& v : values) total += v.second;
  int64_t running = 0;
  for (const auto& v : values) {
    running += v.second;
    if (2 * running >= total) return v.first;
  }
  return values.back().first;
}

// 85 percent of the median line height of body text, weighted by line count. An element 120 high
// with 4 lines gives 30 with weight 4; a median of 30 gives 25.5, cut to 25. Without body text the
// result is 0, and intervals merge only where they share a y value.
int32_t LayAnalyzer::BandTolerance() const {
  std::vector<std::pair<float, int32_t>> values;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (const LayTextElement* t = store_.Text().At(i); t->Kind() == kLekBody && t->LineCount() > 0)
      values.emplace_back(static_cast<float>(t->Height()) / static_cast<float>(t->LineCount()),
                          t->LineCount());
  const float median = LayWeightedMedian(std::move(values));
  const float scaled = median * 0.85f;
  return static_cast<int32_t>(scaled);
}

// Keeps iv sorted from top to bottom with gaps larger than the tolerance. With a tolerance of 25
// and intervals 100-200 and 300-400, inserting 220-280 reaches both: it widens the first to
// 100-280, which then absorbs the second and leaves 100-400.
void LayAnalyzer::InsertInterval(int32_t s, int32_t e, std::vector<std::pair<int32_t, int32_t>>& iv) const {
  const int32_t tol = bandTolerance_;
  int m = -1;
  for (int i = static_cast<int>(iv.size()) - 1; i >= 0; --i) {
    // Walking upwards, this interval ends too far above s to touch, and all earlier ones end
    // higher still. If nothing below it met the new interval either, the slot just after it keeps
    // the order.
    if (iv[static_cast<size_t>(i)].second + tol < s) {
      if (m < 0) {
        iv.insert(iv.begin() + i + 1, {s, e});
        return;
      }
      break;
    }
    if (e + tol >= iv[static_cast<size_t>(i)].first) m = i;
  }
  if (m < 0) {
    iv.insert(iv.begin(), {s, e});
    return;
  }
  auto& merged = iv[static_cast<size_t>(m)];
  merged.first = std::min(merged.first, s), merged.second = std::max(merged.second, e);
  // Absorb every interval the widened one now reaches, then close up.
  bool changed = true;
  // Each pass absorbs at most one interval and starts over, because the erase shifts the indices
  // and invalidates x, and because the wider interval may now reach further ones.
  while (changed) {
    changed = false;
    for (size_t j = 0; j < iv.size(); ++j) {
      if (static_cast<int>(j) == m) continue;
      const auto& x = iv[j];
      const bool reach = static_cast<int>(j) < m ? x.second + tol >= iv[static_cast<size_t>(m)].first
                                                 : iv[static_cast<size_t>(m)].second + tol >= x.first;
      if (!reach) continue;
      iv[static_cast<size_t>(m)].first = std::min(iv[static_cast<size_t>(m)].first, x.first);
      iv[static_cast<size_t>(m)].second = std::max(iv[static_cast<size_t>(m)].second, x.second);
      iv.erase(iv.begin() + static_cast<std::ptrdiff_t>(j));
      if (static_cast<int>(j) < m) --m;
      changed = true;
      break;
    }
  }
}

// Position across the page does not matter: text or an area beside the line also rules it out. The
// margin is 2, so for a line at 100-130 something ending at 98 counts as contact and something
// ending at 97 does not. The line itself is excluded by address, so t must be the stored element.
bool LayAnalyzer::IsIsolatedLine(const LayTextElement& t) const {
  if (t.LineCount() != 1 || t.Width() < 75) return false;
  const int32_t lo = t.Top() - 2, hi = t.Bottom() + 2;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (const LayTextElement* x = store_.Text().At(i); x != &t && x->Top() <= hi && x->Bottom() >= lo)
      return false;
  int cursor;
  for (const LayAreaElement* a = store_.FirstArea(cursor, false); a; a = store_.NextArea(cursor, false))
    if (a->Top() <= hi && a->Bottom() >= lo) return false;
  return true;
}

// Cuts an interval around each isolated line: 100-400 with a line at 200-230 becomes 100-199,
// 200-230 and 231-400. The pieces may lie closer together than the tolerance allows, so all
// insertions have to be done before this step.
void LayAnalyzer::SplitIsolatedLines(std::vector<std::pair<int32_t, int32_t>>& iv) const {
  for (int k = 0; k < store_.TextCount(); ++k) {
    const LayTextElement* t = store_.Text().At(k);
    const bool kind = t->IsPlain() || t->Kind() == kLekCellIndexed || t->Kind() == kLekCell;
    if (!kind || t->RightMargin() || !IsIsolatedLine(*t)) continue;
    const int32_t top = t->Top(), bottom = t->Bottom();
    for (size_t i = 0; i < iv.size(); ++i) {
      const auto [start, end] = iv[i];
      const bool last = i + 1 == iv.size();
      if (start == top) {
        if (bottom < end) {
          iv[i] = {top, bottom};
          iv.insert(iv.begin() + static_cast<std::ptrdiff_t>(i) + 1, {bottom + 1, end});
        }
        break;
      }
      if (start < top && end == bottom && !last) {
        iv[i] = {start, top - 1};
        iv.insert(iv.begin() + static_cast<std::ptrdiff_t>(i) + 1, {top, bottom});
        break;
      }
      if (start < top && bottom < end) {
        iv[i] = {start, top - 1};
        iv.insert(iv.begin() + static_cast<std::ptrdiff_t>(i) + 1, {{top, bottom}, {bottom + 1, end}});
        break;
      }
    }
  }
}

std::vector<int32_t> LayAnalyzer::BuildIntervals() {
  std::vector<std::pair<int32_t, int32_t>> iv;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* t = store_.Text().At(i);
    if ((t->IsPlain() || t->Kind() == kLekCellIndexed || t->Kind() == kLekCell) && !t->RightMargin())
      InsertInterval(t->Top(), t->Bottom(), iv);
  }
  const int32_t contentHeight = stats_.ContentHeight();
  int cursor;
  // Areas of 51 percent of the content height or more are passed over, as they would fuse
  // everything beside them into one interval: with a content height of 1000, 509 is inserted and
  // 510 is not.
  for (const LayAreaElement* a = store_.FirstArea(cursor, false); a; a = store_.NextArea(cursor, false))
    if (int64_t{a->Height()} * 100 < int64_t{contentHeight} * 51) InsertInterval(a->Top(), a->Bottom(), iv);
  const int32_t textLeft = stats_.TextMinLeft(), textRight = stats_.TextMaxRight();
  // Only rules in the middle of the text block count. Text from 100 to 1099 gives c = 599 and h =
  // 330, so a rule must lie within 269 to 929.
  const int32_t c = (textLeft + textRight) / 2, h = (textRight - textLeft + 1) * 33 / 100;
  for (int i = 0; i < store_.VRuleCount(); ++i) {
    const LayVRule* r = store_.VRules().At(i);
    if (!r->FrameLink() && r->Height() >= 64 && r->Left() >= c - h && r->Right() <= c + h)
      InsertInterval(r->Top(), r->Bottom(), iv);
  }
  if (iv.empty())
    for (int i = 0; i < store_.TextCount(); ++i)
      if (const LayTextElement* t = store_.Text().At(i); t->IsPlain() || t->Kind() == kLekCellIndexed)
        InsertInterval(t->Top(), t->Bottom(), iv);
  SplitIsolatedLines(iv);
  std::vector<int32_t> ends;
  for (const auto& x : iv) ends.push_back(x.second);
  return ends;
}

// An element with no wide neighbour above is a head, one with none below a tail, and a lone block
// is both. The neighbour sets must be current, so BuildNeighbourSets has to run first.
void LayAnalyzer::CountBandEnds(std::vector<LayBandCounts>& bands) const {
  for (LayBandCounts& b : bands) b = LayBandCounts{};
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* t = store_.Text().At(i);
    const int32_t b = t->BandIndex();
    if (!t->IsPlain() || !t->Wide() || !t->Neighbours() || b < 0 || b >= static_cast<int32_t>(bands.size()))
      continue;
    if (!HasWide(store_, t->Neighbours()->Above())) ++bands[static_cast<size_t>(b)].heads;
    if (!HasWide(store_, t->Neighbours()->Below())) ++bands[static_cast<size_t>(b)].tails;
    if (t->Kind() == kLekTableZone) bands[static_cast<size_t>(b)].table = true;
  }
}

void LayAnalyzer::AssignBands(const std::vector<int32_t>& ends, std::vector<LayBandCounts>& bands) {
  const auto count = static_cast<int32_t>(ends.size());
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!IsBandKind(t->Kind())) continue;
    // Text below the last end also lands in the last band. The loop then runs upwards and the
    // topmost fitting band wins: with ends 200, 500 and 900, a bottom of 450 moves from band 2 to
    // band 1 and stays there.
    t->SetBandIndex(count - 1);
    for (int32_t b = count - 2; b >= 0; --b)
      if (t->Bottom() <= ends[static_cast<size_t>(b)]) t->SetBandIndex(b);
  }
  BuildNeighbourSets();
  CountBandEnds(bands);
}

// The wide plain elements of a band that start (heads) or end (tails) a column there.
std::vector<LayTextElement*> LayAnalyzer::BandEnds(int32_t band, bool heads) const {
  std::vector<LayTextElement*> out;
  for (int i = 0; i < store_.TextCount() && out.size() < 10; ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!t->IsPlain() || !t->Wide() || !t->Neighbours() || t->BandIndex() != band) continue;
    if (!HasWide(store_, heads ? t->Neighbours()->Above() : t->Neighbours()->Below())) out.push_back(t);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto* a, const auto* b) { return a->Left() < b->Left(); });
  return out;
}

bool LayAnalyzer::RuleBetweenBands(int32_t i) const {
  int32_t bottom = 0, top = kLayUnset, left = kLayUnset, right = 0;
  for (int k = 0; k < store_.TextCount(); ++k) {
    const LayTextElement* t = store_.Text().At(k);
    if (!t->IsPlain() || (t->BandIndex() != i && t->BandIndex() != i + 1)) continue;
    if (t->BandIndex() == i) bottom = std::max(bottom, t->Bottom());
    else top = std::min(top, t->Top());
    left = std::min(left, t->Left()), right = std::max(right, t->Right());
  }
  // A rule separates the bands if its lower edge lies in the gap widened by the tolerance and it
  // stays within the text's left and right. With upper text ending at 500, lower text starting at
  // 540 and a tolerance of 25, that is 475 to 565.
  const int32_t tol = bandTolerance_;
  for (int k = 0; k < store_.HRuleCount(); ++k) {
    const LayHRule* r = store_.HRules().At(k);
    if (r->FrameLink() || r->BoxLink() || r->InBox()) continue;
    if (r->Bottom() >= bottom - tol && r->Bottom() <= top + tol && r->Left() >= left && r->Right() <= right)
      return true;
  }
  return false;
}

// MergeBands asks this when two columns stand over one: exactly one of them must overlap the x
// range of the lower heads. If both do, the lower block runs under both columns and is not joined.
bool LayAnalyzer::OneTailUnderHeads(int32_t i) const {
  const std::vector<LayTextElement*> heads = BandEnds(i + 1, true), tails = BandEnds(i, false);
  if (heads.empty()) return false;
  int32_t l = kLayUnset, r = 0;
  for (const LayTextElement* h : heads) l = std::min(l, h->Left()), r = std::max(r, h->Right());
  int n = 0;
  for (const LayTextElement* t : tails)
    if (std::min(t->Right(), r) - std::max(t->Left(), l) > 0) ++n;
  return n == 1;
}

// Needs u and d of equal size, which ColumnsContinue ensures. Diagonal pairs are tested too, with
// text and areas as obstacles, but only if Adjacent holds for them; one failed test keeps the
// bands apart.
bool LayAnalyzer::PairedColumnsContinue(const std::vector<LayTextElement*>& u,
                                        const std::vector<LayTextElement*>& d) {
  LayObstacles rules, others;
  rules.freeRules = true;
  others.text = true, others.areas = true;
  for (size_t k = 0; k < u.size(); ++k) {
    if (!Adjacent(*u[k], *d[k], true) || !NeighbourTest(*u[k], *d[k], true, rules)) return false;
    if (k + 1 < u.size()) {
      if (Adjacent(*u[k], *d[k + 1], false) && !NeighbourTest(*u[k], *d[k + 1], true, others)) return false;
      if (Adjacent(*u[k + 1], *d[k], true) && !NeighbourTest(*u[k + 1], *d[k], true, others)) return false;
    }
  }
  return true;
}

bool LayAnalyzer::ColumnsContinue(int32_t i) {
  const std::vector<LayTextElement*> u = BandEnds(i, false), d = BandEnds(i + 1, true);
  // Equal counts of three or more keep the bands apart without comparing edges, so the paired test
  // gets at most two columns a side; unequal counts such as 3 over 2 go to the uneven test.
  if (u.size() == d.size() && u.size() >= 3) return false;
  if (u.empty() || d.empty()) return false;
  if (u.size() == d.size()) return PairedColumnsContinue(u, d);
  return UnevenColumnsContinue(u, d);
}

void LayAnalyzer::JoinBands(int32_t i, std::vector<LayBandCounts>& bands) {
  for (int k = 0; k < store_.TextCount(); ++k)
    if (LayTextElement* t = store_.Text().At(k); t->IsPlain() && t->BandIndex() > i)
      t->SetBandIndex(t->BandIndex() - 1);
  BuildNeighbourSets();
  // Read before the erase removes the lower band's entry. The joined band counts as a table only
  // if both were, so this value is kept over the recount, which would set the flag for a single
  // table element.
  const bool table = bands[static_cast<size_t>(i)].table && bands[static_cast<size_t>(i) + 1].table;
  bands.erase(bands.begin() + i + 1);
  --bandCount_;
  std::vector<LayBandCounts> recount(bands.size());
  CountBandEnds(recount);
  bands[static_cast<size_t>(i)].heads = recount[static_cast<size_t>(i)].heads;
  bands[static_cast<size_t>(i)].tails = recount[static_cast<size_t>(i)].tails;
  bands[static_cast<size_t>(i)].table = table;
}

// Stays at i after a join, so the grown band is tested against its new neighbour. bandCount_ and
// the size of bands must stay equal, since the loop bound is one and the indexing uses the other.
void LayAnalyzer::MergeBands(std::vector<LayBandCounts>& bands) {
  for (int32_t i = 0; i < bandCount_ - 1;) {
    const LayBandCounts& x = bands[static_cast<size_t>(i)];
    const LayBandCounts& y = bands[static_cast<size_t>(i) + 1];
    const int32_t a = x.tails, b = y.heads;
    bool join = false;
    if (a == 0 || b == 0) {
      join = true;
    } else if ((a != b || a == 1) && ((x.table && a == 1) || (y.table && b == 1))) {
      // A table band with a single column at the boundary stays apart, both from a different count
      // and from another single column.
      join = false;
    } else if (RuleBetweenBands(i)) {
      join = a == 1 && b == 1;
    } else if (b >= 2) {
      join = ColumnsContinue(i);
    } else {
      // b is 1 here: one column continues one, two need the overlap test, and three or more over
      // one stay apart.
      join = a == 1 || (a == 2 && OneTailUnderHeads(i));
    }
    if (join) JoinBands(i, bands);
    else ++i;
  }
  if (bandCount_ == 1 && bands[0].heads == 0 && bands[0].tails == 0) {
    bool anyPlain = false;
    for (int k = 0; k < store_.TextCount() && !anyPlain; ++k) anyPlain = store_.Text().At(k)->IsPlain();
    if (!anyPlain) bandCount_ = 0;
  }
}

// The tolerance has to be set before BuildIntervals, as InsertInterval reads it, and bandCount_
// before MergeBands, which loops on it.
void LayAnalyzer::BuildBandBoundaries() {
  Note("BuildBandBoundaries");
  bandCount_ = 0;
  bandTolerance_ = BandTolerance();
  BuildNeighbourSets();
  const std::vector<int32_t> ends = BuildIntervals();
  bandCount_ = static_cast<int32_t>(ends.size());
  std::vector<LayBandCounts> bands(ends.size());
  AssignBands(ends, bands);
  MergeBands(bands);
}

bool LayAnalyzer::HOverlapEnough(const LayElement& x, const LayElement& y, bool useExtents) const {
  const int32_t overlap = std::min(x.Right(), y.Right()) - std::max(x.Left(), y.Left());
  // 28 percent of the narrower width, rounded: widths of 300 and 200 need (5600 + 50) / 100 = 56.
  if (overlap >= (28 * std::min(x.Width(), y.Width()) + 50) / 100) return true;
  if (!useExtents) return false;
  if ((x.Right() < y.Left() && x.XExtentEnd() < y.Left()) ||
      (y.Right() < x.Left() && y.XExtentEnd() < x.Left()))
    return false;
  // A second chance using x extents: each element is measured from its extent start to its right
  // edge, and the overlap must reach 52 percent of the shorter measure.
  const int32_t m = std::min(x.Right() - x.XExtentStart() + 1, y.Right() - y.XExtentStart() + 1);
  return std::min(x.Right(), y.Right()) - std::max(x.XExtentStart(), y.XExtentStart()) >= (52 * m + 50) / 100;
}

bool LayAnalyzer::HasNeighbourBelow(const LayTextElement& e) {
  for (int c = 0; const LayAreaElement* x = store_.NextArea(c, false);)
    if (HOverlapEnough(e, *x, true) && x->Bottom() >= e.Bottom() && x->Top() - e.Bottom() < 86) return true;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* x = store_.Text().At(i);
    if (x == &e) continue;
    const int32_t k = x->Kind();
    if ((k == kLekCellIndexed || k == kLekCell) && x->Top() >= e.Bottom() && x->Top() - e.Bottom() < 149 &&
        HOverlapEnough(e, *x, true))
      return true;
    if (x->IsPlain() && Adjacent(e, *x, false)) return true;
  }
  return false;
}

// Not an exact mirror of HasNeighbourBelow: the distance test leaves out kLekCell, and plain text
// must share e's band.
bool LayAnalyzer::HasNeighbourAbove(const LayTextElement& e) {
  for (int c = 0; const LayAreaElement* x = store_.NextArea(c, false);)
    if (HOverlapEnough(e, *x, true) && e.Top() >= x->Top() && e.Top() - x->Bottom() < 86) return true;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* x = store_.Text().At(i);
    if (x == &e) continue;
    if (x->Kind() == kLekCellIndexed && e.Top() >= x->Bottom() && e.Top() - x->Bottom() < 149 &&
        HOverlapEnough(e, *x, true))
      return true;
    if (x->IsPlain() && x->BandIndex() == e.BandIndex() && Adjacent(*x, e, false)) return true;
  }
  return false;
}

}  // namespace tvk
