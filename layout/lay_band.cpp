// Band objects: a band's extent, its columns from the elements that start
// them, the columns fitted to the page, the per-column values, the shape
// flags, the vertical rules between columns and the picture heading it.
#include "layout/lay_band.h"

#include <algorithm>

#include "layout/lay_analyzer.h"

namespace tvk {

namespace {

// Turns the result elements of one band into columns and then looks at what separates and heads
// them. Collect resets the band and measures it, and must come first because the column limits are
// shares of its height. BuildColumns walks the results in order, gathers sums in the scratch list
// work_, writes column numbers and flags into the elements and stores the finished columns. Stage
// 0 averages left edges by height, while stage 1 takes the leftmost edge and fits the columns to
// the page. DetectColumnRules needs the stored columns and clears the head picture, so
// FindHeadPicture has to follow it.
constexpr int32_t kColumnGap = 20;   // between columns fitted to the page
constexpr int32_t kNewColumnX = 64;  // how far right of the last column a new one starts

}  // namespace

LayBand::LayBand(LayAnalyzer* analyser, LayElementStore* store, LayPageStats* stats, int32_t index)
    : analyser_(analyser), store_(store), stats_(stats), index_(index) {}

// An element without a neighbour set passes; only a set marked as not plain keeps it out.
bool LayBand::InBand(const LayTextElement& e) const {
  return e.BandIndex() == index_ && e.IsTextLike() && !(e.Neighbours() && e.Neighbours()->NotPlain());
}

void LayBand::Collect() {
  prevBottom_ = -1;
  headPictureId_ = 0;
  flag11_ = flag12_ = ruledColumns_ = false;
  columns_.clear(), firstY_.clear(), minTop_.clear(), lineSum_.clear(), styled_.clear();
  top_ = wideTop_ = kLayUnset;
  bottom_ = wideBottom_ = 0;
  for (int i = 0; i < store_->ResultCount(); ++i) {
    const LayTextElement& e = *store_->Results().At(i);
    if (!InBand(e)) continue;
    bottom_ = std::max(bottom_, e.Bottom()), top_ = std::min(top_, e.Top());
    if (e.Wide()) wideBottom_ = std::max(wideBottom_, e.Bottom()), wideTop_ = std::min(wideTop_, e.Top());
  }
  // A band that holds no element has no extent (and no height to scale).
  if (top_ == kLayUnset) top_ = wideTop_ = 0;
  // Without a wide element these two lines leave the wide extent reversed: in a band from 100 to
  // 900, wideTop_ becomes 900 and wideBottom_ 100.
  wideBottom_ = std::max(wideBottom_, top_);
  wideTop_ = std::min(wideTop_, bottom_);
  height_ = bottom_ - top_ + 1;
}

bool LayBand::IsColumnCandidate(const LayTextElement& e, const LayTextElement* next) const {
  if (!e.IsTextLike() || (e.Neighbours() && e.Neighbours()->NotPlain())) return false;
  const bool emph = e.IsEmphasised(analyser_->MeanTextSize());
  // Emphasised text or a kind 4 zone over two or more wide elements spans columns, so it must not
  // open one or distort its edge.
  if (e.Neighbours() && e.Neighbours()->WideBelowCount() > 1 && (emph || e.Kind() == kLekKind4Zone))
    return false;
  if (e.Wide() || e.Kind() == kLekTableZone) return true;
  // Narrow text counts only while no column exists and no plain element of the band comes next, so
  // a band with narrow text alone can still get a column.
  if (!work_.empty()) return false;
  if (!next) return true;
  return !(next->BandIndex() == index_ && next->IsPlain());
}

// rw and rr stay 0 when no text of ordinary size gives a width, and FinishColumns then falls back
// on the element's own. A heading 300 wide chained to body text 700 wide yields w 300 and rw 700.
LayBand::Pick LayBand::ReferenceWidth(const LayTextElement& e, bool emph, int stage) const {
  const int32_t mean = analyser_->MeanTextSize();
  Pick p{e.Width(), 0, 0};
  if (e.SizeWithinLimit(mean) && (stage == 1 || !emph)) {
    p.rw = p.w, p.rr = e.Right();
    return p;
  }
  // The merge chain, guarded against a cycle by the element count.
  const LayTextElement* c = &e;
  for (int steps = 0; steps < store_->TextCount() && c->Neighbours(); ++steps) {
    c = store_->FindText(c->Neighbours()->ChainedId());
    if (!c) break;
    if (c->SizeWithinLimit(mean)) p.rw = std::max(p.rw, c->Width()), p.rr = std::max(p.rr, c->Right());
  }
  return p;
}

// A new column shows as a jump back up the page and to the right. If the previous element and the
// widest reference so far both end at 900, the new one must end beyond 964.
bool LayBand::StartsNewColumn(const LayTextElement& e, const LayTextElement* prev,
                              int32_t maxRefRight) const {
  if (openId_ == 0 || !prev) return true;
  return e.Top() < prev->Bottom() && e.Right() > maxRefRight + kNewColumnX &&
         e.Right() > prev->Right() + kNewColumnX && !analyser_->Adjacent(*prev, e, false) &&
         LayAnalyzer::IntersectPercent(e, *prev) < 53;
}

bool LayBand::ColumnEndsShort(const LayTextElement& last) const {
  return last.Bottom() < lowLimit_ || last.Bottom() - top_ < 310 ||
         (columnTop_ > midLimit_ && !analyser_->HasNeighbourAbove(last));
}

void LayBand::StartColumn(const LayTextElement& e, LayTextElement* prev, bool emph, const Pick& p,
                          int stage) {
  // The closing column is judged before columnTop_ is overwritten, since ColumnEndsShort still
  // reads its old value. The last column never comes through here, so its end is not tested.
  if (openId_ != 0 && prev && !analyser_->HasNeighbourBelow(*prev) && ColumnEndsShort(*prev)) {
    prev->SetFlag16(true);
    shortColumn_ = true;
  }
  // The first column keeps number 0, so k_ stays the index of the last entry in work_.
  if (openId_ != 0) ++k_;
  work_.emplace_back();
  Work& w = work_.back();
  openId_ = e.Id();
  columnTop_ = e.Top();
  if (prev) prev->SetFlag8(true);
  if (stage == 0) {
    w.left = int64_t{e.Height()} * e.Left(), w.weight = e.Height();
    if (!emph) w.plainLeft = w.left, w.plainWeight = w.weight;
  } else {
    w.left = e.Left(), w.weight = 1;
  }
  w.width = p.w, w.refWidth = p.rw;
}

// Catches an element listed after a column began but lying over the one before. With plain left
// edges averaging 200 and 1000 and a reference width of 700, a centre at 850 falls below 900 and
// goes back. Both columns need plain text for this.
bool LayBand::BelongsToPreviousColumn(const LayTextElement& e, const LayTextElement* prev) const {
  const int32_t c = e.ColumnIndex();
  const int32_t x = (e.Left() + e.Right()) / 2;
  if (c <= 0 || c >= static_cast<int32_t>(work_.size()) || !prev) return false;
  const Work &here = work_[static_cast<size_t>(c)], &before = work_[static_cast<size_t>(c - 1)];
  return !analyser_->Adjacent(e, *prev, true) && LayAnalyzer::IntersectPercent(e, *prev) < 53 &&
         here.plainWeight > 0 && x < here.plainLeft / here.plainWeight && before.plainWeight > 0 &&
         x < before.plainLeft / before.plainWeight + before.refWidth;
}

void LayBand::AddToColumn(const LayTextElement& e, bool emph, const Pick& p, int stage) {
  const int32_t c = e.ColumnIndex();
  if (c < 0 || c >= static_cast<int32_t>(work_.size())) return;
  Work& w = work_[static_cast<size_t>(c)];
  if (stage == 0) {
    w.left += int64_t{e.Height()} * e.Left(), w.weight += e.Height();
    if (!emph) w.plainLeft += int64_t{e.Height()} * e.Left(), w.plainWeight += e.Height();
  } else {
    w.left = std::min<int64_t>(w.left, e.Left()), w.weight = 1;
  }
  w.width = std::max(w.width, p.w), w.refWidth = std::max(w.refWidth, p.rw);
}

int64_t LayBand::FinishColumns(int stage) {
  int64_t total = 0;
  for (Work& w : work_) {
    // Widths of ordinary text replace those of headings, and at stage 0 plain left edges replace
    // the mixed average.
    if (w.refWidth > 0) w.width = w.refWidth;
    if (stage == 0 && w.plainWeight > 0) w.left = w.plainLeft, w.weight = w.plainWeight;
    // Weighting by height lets long paragraphs decide: lefts 200 and 300 with heights 900 and 100
    // give 210. At stage 1 the weight is 1 and the edge stays as it is.
    if (w.weight > 0) w.left = (w.left + w.weight / 2) / w.weight, w.weight = 1;
    total += w.width;
  }
  return total;
}

bool LayBand::AssignColumns(int stage, int64_t& total) {
  work_.clear();
  k_ = 0, openId_ = 0, columnTop_ = 0, shortColumn_ = false;
  LayTextElement* prev = nullptr;
  int32_t maxRefRight = 0;
  // A column must reach this line to count as full. A band from 200 to 2199 gives the smaller of
  // 2111 and 2080; in low bands the fixed distance of 88 decides instead.
  lowLimit_ = std::min(bottom_ - 88, top_ + (94 * height_ + 50) / 100);
  midLimit_ = top_ + (60 * height_ + 50) / 100;
  bool first = true;
  const int32_t mean = analyser_->MeanTextSize();
  for (int i = 0; i < store_->ResultCount(); ++i) {
    LayTextElement* e = store_->Results().At(i);
    if (e->BandIndex() != index_) continue;
    const LayTextElement* next = i + 1 < store_->ResultCount() ? store_->Results().At(i + 1) : nullptr;
    if (first) e->SetColumnInBand(true), first = false;
    // Elements that are no candidates keep this number, the column open when they are met.
    e->SetColumnIndex(k_);
    if (!IsColumnCandidate(*e, next)) continue;
    const bool emph = e->IsEmphasised(mean);
    const Pick p = ReferenceWidth(*e, emph, stage);
    if (StartsNewColumn(*e, prev, maxRefRight)) {
      StartColumn(*e, prev, emph, p, stage);
    } else {
      if (stage == 0 && BelongsToPreviousColumn(*e, prev)) e->SetColumnIndex(e->ColumnIndex() - 1);
      AddToColumn(*e, emph, p, stage);
    }
    maxRefRight = std::max(maxRefRight, p.rr);
    // StartColumn may have raised k_, so the number is written again. The step back above only
    // chooses whose sums the element joins.
    e->SetColumnIndex(k_);
    prev = e;
  }
  total = FinishColumns(stage);
  return shortColumn_;
}

// The first narrowest column goes; the elements of the band after it move
// one column down.
void LayBand::RemoveNarrowestColumn(int64_t& total) {
  size_t j = 0;
  // Needs at least two columns, which the caller's loop checks. On equal widths the leftmost goes.
  for (size_t c = 1; c < work_.size(); ++c)
    if (work_[c].width < work_[j].width) j = c;
  total -= work_[j].width;
  for (int i = 0; i < store_->TextCount(); ++i)
    if (LayTextElement* e = store_->Text().At(i);
        e->BandIndex() == index_ && e->ColumnIndex() >= static_cast<int32_t>(j))
      e->SetColumnIndex(std::max(e->ColumnIndex() - 1, 0));
  if (j == 0) {
    // The next column inherits the left edge, so the block still starts where it did when the
    // caller measures the overflow again.
    work_[1].left = work_[0].left;
    work_.erase(work_.begin());
  } else {
    work_.erase(work_.begin() + static_cast<std::ptrdiff_t>(j));
  }
}

void LayBand::FitColumnsToPage(int64_t total) {
  const int64_t m = stats_->MaxRight();
  auto percent = [&](int64_t over) {
    return total > 0 ? std::min<int64_t>((over * 100 + total / 2) / total, 75) : 0;
  };
  auto gaps = [&] { return int64_t{kColumnGap} * (static_cast<int64_t>(work_.size()) - 1); };
  auto spread = [&] {
    for (size_t c = 1; c < work_.size(); ++c)
      work_[c].left = std::max(work_[c].left, work_[c - 1].left + work_[c - 1].width + kColumnGap);
  };
  const int64_t over = work_[0].left + total + gaps() - m;
  if (over > 0) {
    // Up to 20% is absorbed by narrowing; beyond that columns are dropped first. Two columns of
    // 1000 from 100 against a right limit of 1900 are 220 over, which is 11%, so both shrink to
    // 890 and the second starts at 1010.
    int64_t p = percent(over);
    while (p > 20 && work_.size() > 1) {
      RemoveNarrowestColumn(total);
      p = percent(work_[0].left + total + gaps() - m);
    }
    if (p > 0) {
      for (Work& w : work_) w.width = static_cast<int32_t>(w.width * (100 - p) / 100);
      for (size_t c = 1; c < work_.size(); ++c)
        work_[c].left = work_[c - 1].left + work_[c - 1].width + kColumnGap;
    }
  }
  spread();
  int64_t rest = work_.back().left + work_.back().width - 1 - m;
  if (rest <= 0) return;
  for (size_t c = 1; c < work_.size(); ++c) {
    // Spare room between columns is used up from the left, and a move made earlier adds to the
    // next column's slack. With rest 50 and slacks 20 and 40, the second column moves 20 and the
    // third 50.
    const int64_t slack = work_[c].left - work_[c - 1].left - work_[c - 1].width - kColumnGap;
    const int64_t d = std::min(rest, slack);
    work_[c].left -= d;
    // Only the last column's move brings the right end in, so only that one reduces the rest.
    if (c + 1 == work_.size()) rest -= d;
  }
  if (rest > 0) {
    work_[0].left = std::max<int64_t>(work_[0].left - rest, 0);
    spread();
  }
}

void LayBand::StoreColumns() {
  const size_t n = work_.size();
  columns_.resize(n);
  firstY_.assign(n, kLayUnset), minTop_.assign(n, kLayUnset), lineSum_.assign(n, 0), styled_.assign(n, 1);
  for (size_t c = 0; c < n; ++c) {
    const auto left = static_cast<int32_t>(work_[c].left);
    columns_[c] = {left, left + work_[c].width};
  }
  for (int i = 0; i < store_->ResultCount(); ++i) {
    const LayTextElement& e = *store_->Results().At(i);
    if (!InBand(e)) continue;
    // The clamp keeps an index outside the stored columns from writing past the arrays; such an
    // element counts for the nearest column.
    const auto c = static_cast<size_t>(std::clamp<int32_t>(e.ColumnIndex(), 0, static_cast<int32_t>(n) - 1));
    // One element with no bold vote, no italic vote and no mode flag is enough to make the column
    // unstyled.
    if (e.BoldVote() == 0 && e.ItalicVote() == 0 && !e.ModeFlag()) styled_[c] = 0;
    minTop_[c] = std::min(minTop_[c], e.Top());
    firstY_[c] = std::min(firstY_[c], e.Wide() ? e.YExtentStart() : e.Top());
    lineSum_[c] += e.LineCount();
  }
}

void LayBand::SetColumnFlags(bool shortColumn) {
  // The count is taken after fitting, so dropped columns matter. With a short column, two columns
  // clear both flags, while three clear only flag12_.
  flag11_ = !(ColumnCount() == 2 && shortColumn);
  flag12_ = ColumnCount() < 2 || !shortColumn;
}

void LayBand::BuildColumns(int stage) {
  int64_t total = 0;
  const bool shortColumn = AssignColumns(stage, total);
  // When no element qualified, the columns stored before are left untouched.
  if (!work_.empty()) {
    if (stage == 1) FitColumnsToPage(total);
    StoreColumns();
  }
  if (stage == 1) SetColumnFlags(shortColumn);
  work_.clear();
}

void LayBand::DetectColumnRules() {
  int32_t minC = kLayUnset, maxC = 0;
  for (int i = 0; i < store_->TextCount(); ++i)
    if (const LayTextElement* t = store_->Text().At(i); t->BandIndex() == index_ && t->IsTextLike()) {
      const int32_t centre = (t->Left() + t->Right()) / 2;
      minC = std::min(minC, centre), maxC = std::max(maxC, centre);
    }
  headPictureId_ = 0;
  ruledColumns_ = false;
  if (ColumnCount() < 2) return;
  std::vector<std::pair<int32_t, int64_t>> clusters;  // x, total height
  for (int i = 0; i < store_->VRuleCount(); ++i) {
    const LayVRule& r = *store_->VRules().At(i);
    // A rule already used elsewhere counts only if it covers half of the band's height.
    if (r.IsUsed() && std::min(bottom_, r.Bottom()) - std::max(top_, r.Top()) + 1 < height_ * 50 / 100)
      continue;
    if (r.InArea() || r.Bottom() <= top_ || r.Top() >= bottom_ || r.Height() < 64 || r.Left() <= minC ||
        r.Right() >= maxC)
      continue;
    // Pieces of a broken rule add up when they lie within 64 of the first piece's middle, which
    // stays the reference.
    auto it = std::find_if(clusters.begin(), clusters.end(), [&](const auto& c) {
      return r.Left() + 64 >= c.first && r.Right() - 64 <= c.first;
    });
    if (it != clusters.end()) it->second += r.Height();
    else clusters.emplace_back((r.Left() + r.Right()) / 2, r.Height());
  }
  int32_t m = 0;
  for (const auto& c : clusters) m += c.second * 100 >= int64_t{height_} * 10 ? 1 : 0;
  // Three columns in a band 2000 high need two such groups, each with rules totalling at least
  // 200.
  ruledColumns_ = m >= ColumnCount() - 1;
}

void LayBand::FindHeadPicture() {
  const int32_t w = stats_->InnerWidth();
  const LayAreaElement* candidate = nullptr;
  for (int cursor = 0; const LayAreaElement* a = store_->NextArea(cursor, false);) {
    // The picture may start at most 40 above the previous band's end and reach 240 below the first
    // wide text, but its middle must lie above that text.
    if (a->Top() < prevBottom_ - 40 || a->Bottom() > wideTop_ + 240 ||
        (a->Top() + a->Bottom()) / 2 >= wideTop_)
      continue;
    if (a->Width() < w) {
      if (headPictureId_ != 0) continue;
      if (!candidate) {
        candidate = a;
        continue;
      }
      // Two narrower pictures can head the band together. With an inner width of 1600, pictures of
      // 900 and 750 side by side make 1650, and the wider one is recorded.
      int32_t u = candidate->Width();
      if (a->Right() < candidate->Left() || a->Left() > candidate->Right()) u += a->Width();
      else u += std::max(candidate->Left() - a->Left(), 0) + std::max(a->Right() - candidate->Right(), 0);
      if (a->Width() > candidate->Width()) candidate = a;
      if (u >= w) headPictureId_ = candidate->Id();
    } else if (headPictureId_ == 0) {
      headPictureId_ = a->Id();
    } else if (const LayAreaElement* b = store_->FindArea(headPictureId_, false);
               b && b != a && a->Bottom() > b->Bottom()) {
      headPictureId_ = a->Id();
    }
  }
}

}  // namespace tvk
