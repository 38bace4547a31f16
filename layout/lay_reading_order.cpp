// The reading order (the result list) and the merge of text elements that
// continue one another downwards into one paragraph. Each band is walked
// from its top elements down through the neighbour sets, an element only
// after every element directly above it. Headers and footers, tables and
// boxed text follow the body text.
#include <algorithm>

#include "layout/lay_analyzer.h"

namespace tvk {

void LayAnalyzer::BandTops(LayList<int32_t>& ids) const {
  ids.Clear();
  for (int32_t b = 0; b < bandCount_; ++b) {
    LayList<int32_t> tops;
    for (int i = 0; i < store_.TextCount(); ++i) {
      const LayTextElement* t = store_.Text().At(i);
      if (t->IsPlain() && t->Neighbours() && t->BandIndex() == b && t->Neighbours()->AboveCount() == 0)
        tops.Append(t->Id());
    }
    SortLeftConstrained(tops);
    ids.AppendAll(tops);
  }
}

void LayAnalyzer::NeighbourWalk(LayList<int32_t>& ids) {
  BandTops(ids);
  for (int i = 0; i < ids.Count(); ++i)
    if (LayTextElement* e = store_.FindText(ids.At(i))) FollowDown(e, true);
  StatsFromText();
}

void LayAnalyzer::MarkBandStarts(const LayList<int32_t>& ids) {
  int32_t previous = -1;
  for (int i = 0; i < ids.Count(); ++i) {
    LayTextElement* e = store_.FindText(ids.At(i));
    if (!e) continue;
    if (i == 0 || e->BandIndex() != previous) e->SetColumnInBand(true);
    previous = e->BandIndex();
  }
}

void LayAnalyzer::BandWalk(LayList<int32_t>& ids) {
  BandTops(ids);
  MarkBandStarts(ids);
  int32_t next = 0;
  for (int i = 0; i < ids.Count(); ++i) {
    LayTextElement* e = store_.FindText(ids.At(i));
    if (!e) continue;
    for (int32_t b = next; b < e->BandIndex(); ++b) AppendBand(b);
    next = std::max(next, e->BandIndex());
    FollowDown(e, false);
  }
  for (int32_t b = next; b < bandCount_; ++b) AppendBand(b);
  StatsFromText();
}

void LayAnalyzer::AppendBand(int32_t band) {
  for (int i = 0; i < store_.TextCount(); ++i)
    if (const LayTextElement* t = store_.Text().At(i); t->IsPlain() && t->BandIndex() == band)
      AppendIfAbsent(t->Id());
}

void LayAnalyzer::AppendIfAbsent(int32_t id) {
  if (store_.HasResult(id)) return;
  if (LayTextElement* t = store_.FindText(id)) store_.AppendResult(t);
}

void LayAnalyzer::FollowDown(LayTextElement* e, bool noAppend) {
  if (!noAppend) store_.AppendResult(e);
  if (!e->Neighbours() || e->Neighbours()->BelowCount() == 0) return;
  LayList<int32_t> below;
  below.CopyFrom(e->Neighbours()->Below());
  SortLeftConstrained(below);
  const int32_t id = e->Id();
  for (int i = 0; i < below.Count(); ++i) {
    LayTextElement* d = store_.FindText(below.At(i));
    if (!d || !d->Neighbours()) continue;
    d->Neighbours()->AddVisited(id);
    if (d->Neighbours()->VisitedCount() != d->Neighbours()->AboveCount()) continue;
    FollowDown(d, noAppend);
    // The walk below may have merged e away; merge only while both stay listed.
    if (store_.FindText(id) == e && store_.FindText(below.At(i)) == d && ShouldMergeDown(*e, *d, below))
      MergeElements(e, d);
  }
}

bool LayAnalyzer::ShouldMergeDown(const LayTextElement& e, const LayTextElement& d,
                                  const LayList<int32_t>& below) {
  if (!options_[kOptMergeNeighbours]) return false;
  if (e.Kind() != d.Kind() &&
      !((d.Kind() == kLekBody || d.Kind() == kLekKind4Zone) && options_[kOptKeepKind8Apart] == 0))
    return false;
  if (e.Kind() != kLekBody && e.Kind() != kLekKind4Zone && e.Kind() != kLekSpecial) return false;
  if (!d.Neighbours() || d.Neighbours()->AboveCount() != 1) return false;
  if (!e.Neighbours() || e.Neighbours()->ChainedId() != 0) return false;
  if (MergeBlocked(e, d)) return false;
  return below.Count() <= 1 || TwoBelow(e, d, below);
}

bool LayAnalyzer::TwoBelow(const LayTextElement& e, const LayTextElement& d, const LayList<int32_t>& below) {
  if (below.Count() != 2) return false;
  const int32_t otherId = below.At(0) == d.Id() ? below.At(1) : below.At(0);
  const LayTextElement* o = store_.FindText(otherId);
  if (!o || !o->Neighbours() || o->YSum() <= d.YSum()) return false;
  const LayNeighbourSet& n = *o->Neighbours();
  if (n.AboveCount() != 2 || !n.HasAbove(e.Id()) || !n.HasAbove(d.Id())) return false;
  return Adjacent(e, *o, false) && Adjacent(e, d, false);
}

bool LayAnalyzer::ChainReaches(const LayTextElement& x, const LayTextElement& target) const {
  const LayTextElement* c = &x;
  for (int steps = store_.TextCount(); c && steps > 0; --steps) {
    if (c == &target) return true;
    c = store_.NextChained(c);
  }
  return false;
}

bool LayAnalyzer::MergeBlocked(const LayTextElement& e, const LayTextElement& d) const {
  if (e.Left() < d.Left() && e.Top() + 35 <= d.Bottom() && e.Bottom() >= d.Top() + 35) return true;
  if (e.Left() - d.Left() <= 106) return false;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* x = store_.Text().At(i);
    if (x == &e || x == &d || !x->IsTextLike()) continue;
    if (x->Bottom() >= e.Top() && x->Top() <= e.Bottom() && x->Left() < e.Left() && x->Right() >= d.Left() &&
        !ChainReaches(*x, e))
      return true;
  }
  return false;
}

void LayAnalyzer::AppendKind(int32_t k1, int32_t k2) {
  LayList<int32_t> ids(store_.TextCount());
  CollectKind(ids, k1, k2);
  for (int i = 0; i < ids.Count(); ++i)
    if (LayTextElement* t = store_.FindText(ids.At(i));
        t && (!t->Neighbours() || !t->Neighbours()->NotPlain()))
      store_.AppendResult(t);
}

void LayAnalyzer::MergeNeighbourPass() {
  Note("MergeNeighbourPass");
  LayList<int32_t> ids(store_.TextCount());
  if (options_[kOptMergeNeighbours])
    for (int pass = 0; pass < 2; ++pass) {
      NeighbourWalk(ids);
      BuildNeighbourSets();
    }
  AreaTextPass();
  BuildNeighbourSets();
  AppendKind(kLekNoNeighbours, 0);
  BandWalk(ids);
}

namespace {

// a stands above b, the two overlapping across by 28 % of the narrower.
bool StandsAbove(const LayElement& a, const LayElement& b) {
  const int32_t overlap = std::min(a.Right(), b.Right()) - std::max(a.Left(), b.Left()) + 1;
  return a.Top() < b.Top() && 2 * a.Bottom() <= 2 * b.Top() + std::min(a.Height(), b.Height()) &&
         int64_t{overlap} * 100 >= int64_t{std::min(a.Width(), b.Width())} * 28;
}

}  // namespace

// The elements of the two kinds in rows (those overlapping the row's
// first by half the smaller height), each row from the left, and the rows
// in blocks: a row within three of its heights under the last.
std::vector<std::vector<LayTextElement*>> LayAnalyzer::InBlocks(int32_t k1, int32_t k2) const {
  std::vector<LayTextElement*> v;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i);
        (t->Kind() == k1 || t->Kind() == k2) && (!t->Neighbours() || !t->Neighbours()->NotPlain()))
      v.push_back(t);
  std::stable_sort(v.begin(), v.end(), [](const auto* a, const auto* b) { return a->Top() < b->Top(); });
  std::vector<std::vector<LayTextElement*>> blocks;
  int32_t lastBottom = 0, lastHeight = 0;
  for (size_t start = 0; start < v.size();) {
    size_t end = start + 1;
    const LayTextElement& first = *v[start];
    while (end < v.size() && 2 * (std::min(first.Bottom(), v[end]->Bottom()) - v[end]->Top() + 1) >=
                                 std::min(first.Height(), v[end]->Height()))
      ++end;
    std::stable_sort(v.begin() + static_cast<std::ptrdiff_t>(start),
                     v.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const auto* a, const auto* b) { return a->Left() < b->Left(); });
    if (blocks.empty() || first.Top() - lastBottom > 3 * lastHeight) blocks.emplace_back();
    blocks.back().insert(blocks.back().end(), v.begin() + static_cast<std::ptrdiff_t>(start),
                         v.begin() + static_cast<std::ptrdiff_t>(end));
    lastBottom = first.Bottom(), lastHeight = first.Height();
    start = end;
  }
  return blocks;
}

// Where t stands in the zones seq (placed marks the zones placed so far):
// before the first other zone under it, or, when none is, after the last
// zone above it; below all the text it ends the body.
size_t LayAnalyzer::FlowPlace(const LayTextElement& t, const std::vector<LayTextElement*>& seq,
                              const std::vector<bool>& placed) const {
  int32_t bottom = 0;
  for (size_t i = 0; i < seq.size(); ++i) {
    if (placed[i]) continue;
    if (StandsAbove(t, *seq[i])) return i;
    bottom = std::max(bottom, seq[i]->Bottom());
  }
  size_t at = seq.size();
  if (t.Top() > bottom) return at;
  for (size_t i = 0; i < seq.size(); ++i)
    if (!placed[i] && StandsAbove(*seq[i], t)) at = i + 1;
  return at;
}

// Captions, tables and boxed text stand where the reader meets them: each
// block of them (rows one under another) goes where its first-placed
// element stands, row by row; a merge chain the block lands in is cut
// there. Beyond the neighbour limit they follow the body.
void LayAnalyzer::PlaceInFlow(int32_t k1, int32_t k2) {
  const std::vector<std::vector<LayTextElement*>> blocks = InBlocks(k1, k2);
  size_t count = 0;
  for (const auto& b : blocks) count += b.size();
  if (static_cast<int>(count) > kLayNeighbourLimit || store_.ResultCount() > kLayNeighbourLimit) {
    AppendKind(k1, k2);
    return;
  }
  // The zones in the order they are stored: every result, then its chain.
  std::vector<LayTextElement*> seq;
  std::vector<bool> starts;  // a stored result (not a chain member) starts here
  for (int i = 0; i < store_.ResultCount(); ++i) {
    LayTextElement* e = store_.Results().At(i);
    seq.push_back(e), starts.push_back(true);
    int steps = store_.TextCount();
    for (LayTextElement* c = store_.NextChained(e); c && c != e && steps-- > 0; c = store_.NextChained(c))
      seq.push_back(c), starts.push_back(false);
  }
  std::vector<bool> placed(seq.size(), false);
  for (const auto& block : blocks) {
    size_t at = seq.size();
    for (const LayTextElement* t : block) at = std::min(at, FlowPlace(*t, seq, placed));
    while (at < seq.size() && placed[at]) ++at;
    if (at < seq.size() && !starts[at]) {
      // Cut the chain before seq[at]: it is stored as a result of its own.
      if (LayNeighbourSet* n = seq[at - 1]->Neighbours(); n && n->ChainedId() == seq[at]->Id())
        n->SetChainedId(0);
      starts[at] = true;
    }
    for (LayTextElement* t : block) {
      t->SetColumnInBand(true);
      seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(at), t);
      starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(at), true);
      placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), true);
      ++at;
    }
  }
  store_.ClearResults();
  for (size_t i = 0; i < seq.size(); ++i)
    if (starts[i]) store_.AppendResult(seq[i]);
}

void LayAnalyzer::AppendResultTail() {
  Note("AppendResultTail");
  PlaceInFlow(kLekCellIndexed, kLekCell);
  AppendKind(kLekHeader, 0);
  AppendKind(kLekFooter, 0);
  for (int i = 0; i < store_.TextCount(); ++i)
    if (const LayTextElement* t = store_.Text().At(i); t->Neighbours() && !t->Neighbours()->NotPlain())
      AppendIfAbsent(t->Id());
}

}  // namespace tvk
