// Text elements, their neighbour sets and the table group's set-up.
#include <algorithm>

#include "layout/lay_element_store.h"
#include "layout/lay_elements.h"

namespace tvk {

namespace {
// A text element keeps its box, style votes, line geometry and kind, plus a set of neighbour ids
// that are looked up in the store when needed. Init puts every measure at a neutral start, and
// SetLineStats and SetTextStyle then refine it. The kind decides whether a table reference exists
// and whether the element counts as plain or eligible. Absorb merges a second element into this
// one, weighing both by their line counts. A table group is set up as a plain element and then
// given its own base kind.
constexpr int32_t kWideWidth = 191;
constexpr int32_t kAlignTolerance = 36;
}  // namespace

LayNeighbourSet::LayNeighbourSet(const LayElementStore* store) : store_(store) {}

// The chained id and the side flags are not touched here.
void LayNeighbourSet::Clear() {
  reset_ = 0;
  above_.Clear(), visited_.Clear(), below_.Clear();
}

// Ids are resolved at the time of the call: one the store no longer finds adds nothing, and
// without a store the count is 0.
int LayNeighbourSet::WideCount(const LayList<int32_t>& ids) const {
  int n = 0;
  for (int i = 0; i < ids.Count(); ++i)
    if (const LayTextElement* t = store_ ? store_->FindText(ids.At(i)) : nullptr; t && t->Wide()) ++n;
  return n;
}

int LayNeighbourSet::WideAboveCount() const { return WideCount(above_); }
int LayNeighbourSet::WideBelowCount() const { return WideCount(below_); }

void LayNeighbourSet::RemoveId(int32_t id, bool unchain) {
  above_.RemoveValue(id), below_.RemoveValue(id), visited_.RemoveValue(id);
  if (unchain && chainedId_ == id) chainedId_ = 0;
}

// Flags only accumulate: passing false leaves a flag that is already set.
void LayNeighbourSet::SetSideFlags(bool left, bool right, bool wideLeft, bool wideRight) {
  left_ = left_ || left, right_ = right_ || right;
  wideLeft_ = wideLeft_ || wideLeft, wideRight_ = wideRight_ || wideRight;
}

void LayTextElement::Init(int32_t id, LayElementStore* store, int32_t top, int32_t left, int32_t bottom,
                          int32_t right, int32_t boldVote, int32_t italicVote, int32_t pitchVote,
                          int32_t size, int32_t lines, int32_t mode, bool layoutKind3, bool layoutKind4) {
  LayElement::Init(id, top, left, bottom, right);
  bandIndex_ = -1;
  kind_ = baseKind_ = layoutKind3 ? kLekNoNeighbours : kLekBody;
  tableRef_.reset();
  lines_ = LayLineGeometry{};
  layoutKind4_ = layoutKind4;
  modeFlag_ = mode != 0;
  // Code 1 means not measured, and it stays if SetLineStats gets fewer than two lines.
  lineAlignCode_ = lastLineCode_ = 1;
  SetTextStyle(boldVote, italicVote, pitchVote, size, lines);
  alignment_ = kLayAlignNone;
  columnInBand_ = false;
  columnIndex_ = 0;
  score_ = 0;
  flag13_ = rightMargin_ = sandwiched_ = flag16_ = flag8_ = flag5_ = false;
  // Elements of the no-neighbours kind have a null set, so it must be tested before use, as
  // IsPlain does.
  neighbours_.reset(kind_ == kLekNoNeighbours ? nullptr : new LayNeighbourSet(store));
  wide_ = Width() >= kWideWidth;
}

void LayTextElement::InitPlain(int32_t id, LayElementStore* store, int32_t top, int32_t left, int32_t bottom,
                               int32_t right, bool layoutKind3, bool layoutKind4) {
  // With all votes at 1, size 0 and the mode flag set, StyleScore gives 4 + 4 + 6 = 14 for a mean
  // of zero or more.
  Init(id, store, top, left, bottom, right, 1, 1, 1, 0, 12, 1, layoutKind3, layoutKind4);
}

void LayTextElement::SetTextStyle(int32_t bold, int32_t italic, int32_t pitch, int32_t size, int32_t lines) {
  boldVote_ = bold, italicVote_ = italic, pitchVote_ = pitch;
  textSize_ = static_cast<int16_t>(size);
  // At least one line is kept, so the division by the joint line count in Absorb cannot hit zero.
  lineCount_ = std::max(lines, 1);
}

void LayTextElement::SetKind(int32_t k) {
  kind_ = k;
  // A table reference exists just for the two cell kinds. Moving between them keeps its contents,
  // and any other kind drops it.
  if (k == kLekCellIndexed || k == kLekCell) {
    if (!tableRef_) tableRef_ = std::make_unique<LayTableRef>();
  } else {
    tableRef_.reset();
  }
}

bool LayTextElement::IsTextLike() const {
  return kind_ == kLekBody || kind_ == kLekTableZone || kind_ == kLekKind4Zone || kind_ == kLekSpecial;
}

bool LayTextElement::IsPlain() const { return !(neighbours_ && neighbours_->NotPlain()) && IsTextLike(); }

bool LayTextElement::IsEligible() const {
  // Of the text-like kinds this leaves body and kLekKind4Zone.
  return IsPlain() && kind_ != kLekTableMember && kind_ != kLekTableZone && kind_ != kLekSpecial;
}

void LayTextElement::SetLineStats(int n, const int32_t* starts, const int32_t* ends) {
  if (n < 2) return;
  // The last line is often short, so it stays out of the means and is judged alone at the end.
  const int m = n - 1;
  int64_t sumStarts = 0, sumEnds = 0;
  for (int i = 0; i < m; ++i) sumStarts += starts[i], sumEnds += ends[i];
  // Adding m / 2 rounds the mean: four starts summing to 410 give 412 / 4 = 103.
  int64_t meanStart = (m / 2 + sumStarts) / m, meanEnd = (m / 2 + sumEnds) / m;
  int cs = 0, ce = 0;
  int64_t ss = 0, se = 0;
  for (int i = 0; i < m; ++i) {
    if (std::abs(starts[i] - meanStart) < kAlignTolerance) ++cs, ss += starts[i];
    if (std::abs(ends[i] - meanEnd) < kAlignTolerance) ++ce, se += ends[i];
  }
  // The second mean uses only lines within the tolerance, so an indented line does not shift the
  // edge.
  if (cs > 0) meanStart = (cs / 2 + ss) / cs;
  if (ce > 0) meanEnd = (ce / 2 + se) / ce;
  // Ten lines need 6 aligned starts and 7 aligned ends. Two lines give only one to measure, under
  // the floor of 2, so their code is 0.
  const int needStarts = std::max((n * 62 - 12) / 100, 2), needEnds = std::max((n * 80 - 30) / 100, 2);
  if (cs < needStarts || ce < needEnds) {
    lineAlignCode_ = 0;
    return;
  }
  lineAlignCode_ = 2;
  const int64_t w = meanEnd - meanStart + 1;
  // With a width of 200 the last line counts as full from 188 on.
  lastLineCode_ = ends[n - 1] - starts[n - 1] + 1 >= w * 94 / 100 ? 2 : 0;
}

int32_t LayTextElement::StyleScore(int32_t meanSize5) const {
  int32_t s = 0;
  if (boldVote_ != 0) s += 4;
  if (italicVote_ != 0) s += 4;
  if (modeFlag_) s += 6;
  // For a mean value of 100 the size must exceed 30, as 30 * 50 equals 100 * 15.
  if (int32_t{textSize_} * 50 > meanSize5 * 15) s += 10;
  return s;
}

bool LayTextElement::SizeWithinLimit(int32_t meanSize5) const {
  const bool chained = IsChained();
  int32_t base = lineCount_ == 2 || chained ? 27 : 29;
  if (boldVote_ == 2 || italicVote_ == 2) --base;
  // Rounded to nearest: base 27 and a mean value of 100 give a limit of 27.
  const int32_t limit = (base * meanSize5 + 50) / 100;
  if (lineCount_ <= 1 && !chained) return false;
  return textSize_ <= limit;
}

void LayTextElement::Absorb(const LayTextElement& other) {
  Unite(other);
  if (other.wide_) wide_ = true;
  const int32_t lines = lineCount_ + other.lineCount_;
  // The size is weighted by lines: 2 lines of size 10 joined with 6 of size 20 give 140 / 8 = 17.
  const int32_t size =
      (int32_t{other.textSize_} * other.lineCount_ + int32_t{textSize_} * lineCount_) / lines;
  // Votes come from the side with more lines, and a tie keeps this element's own.
  const bool fromOther = lineCount_ < other.lineCount_;
  const LayTextElement& votes = fromOther ? other : *this;
  SetTextStyle(votes.boldVote_, votes.italicVote_, votes.pitchVote_, size, lines);
  if (kind_ != other.kind_) {
    // When the kinds differ, the first in this list held by either side wins, so body beats
    // header. If neither is listed, the kind stays.
    for (int32_t k : {kLekBody, kLekKind4Zone, kLekHeader, kLekFooter}) {
      if (kind_ == k || other.kind_ == k) {
        SetKind(k);
        break;
      }
    }
  }
  lineAlignCode_ = other.lineAlignCode_;
  lastLineCode_ = other.lastLineCode_;
}

void LayGroupElement::Init(int32_t id, LayElementStore* store, int32_t top, int32_t left, int32_t bottom,
                           int32_t right, int16_t valueA, int16_t valueB) {
  InitPlain(id, store, top, left, bottom, right, false, false);
  // This must follow InitPlain, which sets the base kind to body.
  SetBaseKind(kLekTableZone);
  valueA_ = valueA, valueB_ = valueB;
}

}  // namespace tvk
