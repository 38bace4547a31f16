// The base element, areas, rules, composites and table members.
#include <algorithm>

#include "layout/lay_element_store.h"
#include "layout/lay_elements.h"

namespace tvk {

// Both extents start as the box itself, so until SetXExtent or SetYExtent is called the element
// has no free run beyond its own edges.
void LayElement::Init(int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  id_ = id;
  SetBox(top, left, bottom, right);
  SetXExtent(left, right);
  SetYExtent(top, bottom);
}

void LayElement::SetBox(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  top_ = top, left_ = left, bottom_ = bottom, right_ = right;
}

bool LayElement::IsInside(int32_t top, int32_t left, int32_t bottom, int32_t right) const {
  return top_ >= top && left_ >= left && bottom_ <= bottom && right_ <= right;
}

void LayElement::Unite(const LayElement& other) {
  SetBox(std::min(top_, other.top_), std::min(left_, other.left_), std::max(bottom_, other.bottom_),
         std::max(right_, other.right_));
  // SetBox has to come first, because left_ and right_ here are already those of the union. With x
  // boxes 100..200 and 150..300 and extents 50..260 and 120..400, the tighter run 120..260 is
  // widened to 100..300.
  SetXExtent(std::min(std::max(xStart_, other.xStart_), left_),
             std::max(std::min(xEnd_, other.xEnd_), right_));
  SetYExtent(std::min(std::max(yStart_, other.yStart_), top_),
             std::max(std::min(yEnd_, other.yEnd_), bottom_));
}

void LayAreaElement::Init(int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  LayElement::Init(id, top, left, bottom, right);
  CacheExtents();
}

// Only the box grows. The extents and the cached values keep their earlier state until they are
// set again.
void LayAreaElement::GrowTo(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  SetBox(std::min(Top(), top), std::min(Left(), left), std::max(Bottom(), bottom), std::max(Right(), right));
}

void LayAreaElement::CacheExtents() {
  cache_[0] = XExtentStart(), cache_[1] = XExtentEnd();
  cache_[2] = Left(), cache_[3] = Top(), cache_[4] = Right(), cache_[5] = Bottom();
}

void LayCompositeElement::Init(LayElementStore* store, int32_t id, int32_t top, int32_t left, int32_t bottom,
                               int32_t right) {
  LayElement::Init(id, top, left, bottom, right);
  store_ = store;
}

bool LayCompositeElement::Contains(const LayElement& e) const {
  constexpr int32_t kMargin = 30;
  if (!e.IsInside(Top() - kMargin, Left() - kMargin, Bottom() + kMargin, Right() + kMargin)) return false;
  // An element may overshoot the frame by up to 30 on each side, but its centre must lie strictly
  // inside. The added 1 rounds halves up, so edges 10 and 13 give 12.
  const int32_t cx = (e.Left() + e.Right() + 1) / 2, cy = (e.Top() + e.Bottom() + 1) / 2;
  return cx > Left() && cx < Right() && cy > Top() && cy < Bottom();
}

void LayCompositeElement::AddArea(const LayAreaElement& area) {
  areaIds_.Append(area.Id());
  // The strict comparison keeps the first of equally large areas.
  if (area.Area() > largestArea_) largestArea_ = area.Area(), largestAreaId_ = area.Id();
}

// Only the totals change here; the id is listed separately through AddTextId.
void LayCompositeElement::AddText(const LayTextElement& e) {
  textAreaSum_ += e.Area();
  textLineSum_ += e.LineCount();
}

bool LayCompositeElement::IsPictureDominated() const {
  // The text boxes must sum to less than 1.25 times the largest single area: against 1000, a sum
  // of 1249 passes and 1250 fails. Without an area the largest is 0 and the test fails. The
  // products are widened to 64 bits so that they cannot overflow.
  return textLineSum_ <= 10 && int64_t{textAreaSum_} * 80 < int64_t{largestArea_} * 100;
}

void LayMemberElement::Init(int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right,
                            int32_t secondTop, int32_t secondLeft, int32_t secondRight, int32_t secondBottom,
                            int32_t parentTableId) {
  LayElement::Init(id, top, left, bottom, right);
  // The initialisers follow the field order of LaySecondBox, with right before bottom, unlike the
  // main box.
  second_ = {static_cast<int16_t>(secondTop), static_cast<int16_t>(secondLeft),
             static_cast<int16_t>(secondRight), static_cast<int16_t>(secondBottom)};
  parent_ = parentTableId;
}

}  // namespace tvk
