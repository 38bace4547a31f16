/*
 * Turns the page's picture mask and the dense noise cells into one list of column pairs per row
 * for the labelling, then sorts the labelled components by whether they border the mask. The row
 * queries are const but fill mutable caches, and pairs handed out from merged_ hold only until the
 * next query that merges.
 */
#include "blocks/picture_exclusion.h"

#include <algorithm>
#include <utility>

namespace tvk {

PictureExclusion::PictureExclusion(const NoiseCells* cells, const RastImage* pictures, int32_t xShift,
                                   int32_t yShift)
    : cells_(cells), pictures_(pictures), xShift_(xShift), yShift_(yShift) {
  if (pictures_) rows_.resize(pictures_->height), read_.assign(pictures_->height, 0);
}

const std::vector<int32_t>& PictureExclusion::MaskRow(int32_t y) const {
  std::vector<int32_t>& out = rows_[y];
  // A mask row without pictures is empty too, so a separate flag tells it from one not yet read.
  if (read_[y]) return out;
  read_[y] = 1;
  for (int32_t x = 0; x < pictures_->width;) {
    if (!RastGetImagePixel(pictures_, x, y)) {
      ++x;
      continue;
    }
    const int32_t s = x;
    while (x < pictures_->width && RastGetImagePixel(pictures_, x, y)) ++x;
    // Both ends are inclusive: with xShift_ 3, mask columns 2 to 4 give the page pair 16, 39.
    out.insert(out.end(), {s << xShift_, (x << xShift_) - 1});
  }
  return out;
}

int32_t PictureExclusion::ExcludedRanges(int32_t row, const int32_t** pairs) const {
  const int32_t* cellPairs = nullptr;
  const int32_t n = cells_ ? cells_->ExcludedRanges(row, &cellPairs) : 0;
  const int32_t y = row >> yShift_;
  // MaskRow comes last because it indexes rows_ unchecked.
  if (!pictures_ || row < 0 || y >= static_cast<int32_t>(rows_.size()) || MaskRow(y).empty()) {
    *pairs = cellPairs;
    return n;
  }
  const std::vector<int32_t>& mask = rows_[y];
  pictureLeftOut_ = true;
  if (n == 0) {
    *pairs = mask.data();
    return static_cast<int32_t>(mask.size() / 2);
  }
  std::vector<std::pair<int32_t, int32_t>> all;
  for (int32_t i = 0; i < n; ++i) all.emplace_back(cellPairs[2 * i], cellPairs[2 * i + 1]);
  for (size_t i = 0; i < mask.size(); i += 2) all.emplace_back(mask[i], mask[i + 1]);
  std::sort(all.begin(), all.end());
  merged_.clear();
  for (const auto& [a, b] : all) {
    // Abutting pairs join as well: 10, 19 and 20, 30 become 10, 30. The max keeps the longer end
    // when one pair lies inside another.
    if (!merged_.empty() && a <= merged_.back() + 1) merged_.back() = std::max(merged_.back(), b);
    else merged_.insert(merged_.end(), {a, b});
  }
  *pairs = merged_.data();
  return static_cast<int32_t>(merged_.size() / 2);
}

bool PictureExclusion::TouchesPicture(const SpanRect& box) const {
  if (!pictures_ || box.IsEmpty()) return false;
  // Pixels under the mask were never labelled, so a cut component only borders it; without the
  // extra pixel it could be missed.
  const int32_t x0 = std::max(0, (box.left - 1) >> xShift_),
                x1 = std::min<int32_t>(pictures_->width - 1, (box.right + 1) >> xShift_);
  const int32_t y0 = std::max(0, (box.top - 1) >> yShift_),
                y1 = std::min<int32_t>(pictures_->height - 1, (box.bottom + 1) >> yShift_);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      if (RastGetImagePixel(pictures_, x, y)) return true;
  return false;
}

int PictureExclusion::Filter(SpanObject* component, SpanCollection* target, void* self) {
  auto* left = static_cast<PictureExclusion*>(self);
  if (left->TouchesPicture(component->box)) {
    ++left->cut;
    return 0;
  }
  return NoiseCells::Filter(component, target, left->noise);
}

}  // namespace tvk
