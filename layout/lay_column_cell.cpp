// A column cell's element bookkeeping, its conflicts and the geometry of
// its members.
#include "layout/lay_column_cell.h"

#include <algorithm>
#include <cmath>

#include "layout/lay_analyzer.h"
#include "layout/lay_column_set.h"
#include "layout/lay_line_geometry.h"

namespace tvk {

// Keeps the text elements of one column cell together with their common box and line total. Add
// and Remove update both as members come and go, and RecomputeBox rebuilds them when a step may
// have moved an edge. Elements are held by pointer and shared between cells, so moving or cloning
// never copies a text. Store, table and page width are reached through the owner, which must be
// set and outlive the cell. Elements set aside in the pending cell stay members here until
// FlushPending moves them.
LayBandColumn::LayBandColumn(int32_t band, int32_t column, LayColumnSet* owner)
    : band_(band), column_(column), owner_(owner) {}

LayBandColumn::~LayBandColumn() = default;

LayElementStore& LayBandColumn::Store() const { return owner_->Analyser().Store(); }
const ZoneAccessTable* LayBandColumn::Table() const { return owner_->Analyser().Table(); }
int32_t LayBandColumn::PageWidth() const { return owner_->PageWidth(); }

void LayBandColumn::Widen(const LayTextElement& e) {
  // -1 marks an edge not set yet. Without that test the minimum would hold left and top at -1 for
  // good.
  left_ = left_ == -1 ? e.Left() : std::min(left_, e.Left());
  right_ = right_ == -1 ? e.Right() : std::max(right_, e.Right());
  top_ = top_ == -1 ? e.Top() : std::min(top_, e.Top());
  bottom_ = bottom_ == -1 ? e.Bottom() : std::max(bottom_, e.Bottom());
}

void LayBandColumn::Add(LayTextElement* e) {
  // Membership goes by id, so adding an element twice does not count its lines twice.
  if (Contains(e)) return;
  elements_.push_back(e);
  lineSum_ += e->LineCount();
  Widen(*e);
}

void LayBandColumn::Remove(const LayTextElement* e) {
  const auto it = std::find_if(elements_.begin(), elements_.end(),
                               [&](const LayTextElement* x) { return x->Id() == e->Id(); });
  if (it == elements_.end()) return;
  // The stored member is used from here on, since e may be another object with the same id.
  const LayTextElement* x = *it;
  lineSum_ -= x->LineCount();
  elements_.erase(it);
  // A member strictly inside the box cannot have set any edge, so removing it leaves the box
  // valid. One that touches an edge may have defined it and forces a rebuild.
  if (!(x->Left() > left_ && x->Right() < right_ && x->Top() > top_ && x->Bottom() < bottom_)) RecomputeBox();
}

bool LayBandColumn::Contains(const LayTextElement* e) const {
  return std::any_of(elements_.begin(), elements_.end(),
                     [&](const LayTextElement* x) { return x->Id() == e->Id(); });
}

int64_t LayBandColumn::AreaSum() const {
  int64_t s = 0;
  for (const LayTextElement* e : elements_) s += e->Area();
  return s;
}

LayTextElement* LayBandColumn::Largest() const {
  LayTextElement* best = nullptr;
  for (LayTextElement* e : elements_)
    if (!best || e->LineCount() > best->LineCount() ||
        (e->LineCount() == best->LineCount() && e->Area() >= best->Area()))
      best = e;
  return best;
}

void LayBandColumn::RecomputeBox() {
  left_ = right_ = top_ = bottom_ = -1;
  // The line total is rebuilt along with the box, since measuring an element can change its line
  // count too.
  lineSum_ = 0;
  for (const LayTextElement* e : elements_) Widen(*e), lineSum_ += e->LineCount();
}

void LayBandColumn::ClearList() {
  elements_.clear();
  RecomputeBox();
}

void LayBandColumn::AddAll(const LayBandColumn& other) {
  // The other cell keeps its elements, and movedIn_ also counts those that Add ignores as already
  // present.
  for (LayTextElement* e : other.elements_) Add(e), ++movedIn_;
  groups_ += other.groups_ + 1;
}

void LayBandColumn::MoveAllTo(LayBandColumn& other) {
  // The target must be a different cell: with itself every Add is ignored as a duplicate and the
  // clear then empties it.
  for (LayTextElement* e : elements_) other.Add(e);
  ClearList();
}

LayBandColumn& LayBandColumn::Pending() {
  if (!pending_) pending_ = std::make_unique<LayBandColumn>(-1, -1, owner_);
  return *pending_;
}

void LayBandColumn::FlushPending(LayBandColumn& target) {
  if (!pending_) return;
  // Walks the pending list, not the cell's own, so Remove can shorten elements_ during the loop.
  // Elements that have left the cell meanwhile are not handed on.
  for (LayTextElement* e : pending_->elements_)
    if (Contains(e)) Remove(e), target.Add(e);
  pending_.reset();
}

void LayBandColumn::Retype(int32_t from, int32_t to) {
  for (LayTextElement* e : elements_)
    if (e->Kind() == from) e->SetKind(to);
}

std::unique_ptr<LayBandColumn> LayBandColumn::Clone() const {
  // The copy starts fresh and gets only the members; range, pending cell and counters are not
  // carried over.
  auto c = std::make_unique<LayBandColumn>(band_, column_, owner_);
  for (LayTextElement* e : elements_) c->Add(e);
  return c;
}

void LayBandColumn::SetRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  x0_ = x0, x1_ = x1, y0_ = y0, y1_ = y1;
}

int LayBandColumn::ConflictCount(bool recheck) {
  int n = 0;
  for (size_t i = 0; i < elements_.size(); ++i)
    for (size_t j = i + 1; j < elements_.size(); ++j) {
      LayTextElement &a = *elements_[i], &b = *elements_[j];
      if (!Conflict(*this, a, b)) continue;
      // A conflict may rest on line data that is out of date, so with recheck it counts only if it
      // is still there after both texts were measured.
      if (recheck) {
        MeasureTextLines(a, Table(), false), MeasureTextLines(b, Table(), false);
        if (!Conflict(*this, a, b)) continue;
      }
      ++n;
    }
  return n;
}

int32_t LayBandColumn::Overhang(const LayTextElement& e, bool useRange, int32_t* widthOut) const {
  const int32_t lo = useRange ? x0_ : left_, hi = useRange ? x1_ : right_;
  if (widthOut) *widthOut = hi - lo;
  // Positive when the element sticks out, negative when it lies inside. For limits 100 to 500, an
  // element from 90 to 480 gives 10 and one from 120 to 480 gives -20.
  return std::max(lo - e.Left(), e.Right() - hi);
}

void LayBandColumn::SortByTop() {
  // The stable sort keeps elements with the same top in their present order.
  std::stable_sort(elements_.begin(), elements_.end(),
                   [](const LayTextElement* a, const LayTextElement* b) { return a->Top() < b->Top(); });
}

bool LayBandColumn::MeasureElement(LayTextElement& e, bool force) {
  if (!Contains(&e)) return false;
  const bool measured = MeasureTextLines(e, Table(), force);
  // New line data can change the element's box and line count, which would leave the cell's totals
  // out of step.
  if (measured) RecomputeBox();
  return measured;
}

float LayBandColumn::PitchOf(LayTextElement& e, bool measure) {
  if (!Contains(&e)) return kLayNoPitch;
  bool measured = false;
  const float p = LinePitch(e, Table(), measure, &measured);
  if (measured) RecomputeBox();
  return p;
}

float LayBandColumn::PitchDeviationOf(LayTextElement& e, float reference, bool measure) {
  if (!Contains(&e)) return kLayNoPitch;
  // The deviation is relative: a pitch of 33 against a reference of 30 gives 0.1. The reference
  // must not be zero.
  return std::fabs(PitchOf(e, measure) - reference) / reference;
}

bool LayBandColumn::SamePitchOf(LayTextElement& e, LayTextElement& reference, float tolerance) {
  // Only e has to be a member; the reference may come from another cell.
  if (!Contains(&e)) return false;
  return SamePitch(e, reference, tolerance, Table(), false);
}

void LayBandColumn::EnsureNeighbours(LayTextElement& e) const {
  // The flag saves a repeated search, so whatever changes the layout around an element has to
  // clear it to get a new one.
  if (!e.Lines().neighboursValid) FindNeighbours(e, Store());
}

void LayBandColumn::EnsureAllNeighbours() const {
  for (LayTextElement* e : elements_) EnsureNeighbours(*e);
}

}  // namespace tvk
