// Counting a region's components and runs into half-inch cells, leaving
// the cells denser than text out of the labelling, and setting solid blocks
// aside.
#include "blocks/noise_cells.h"

#include <algorithm>

#include "blocks/block_services.h"

namespace tvk {
namespace {

// Sum of the counts handed to PageNoiseComponentsAdd, shared by all regions.
int32_t g_setAside = 0;

}  // namespace

// Counting filter of the first pass: builds nothing.
int NoiseCellsCount(SpanObject* component, SpanCollection*, void* argument) {
  // Returning 0 instead of kSpanFilterAppend keeps the component out of the collection, so the
  // pass leaves only the tallies behind.
  static_cast<NoiseCells*>(argument)->Tally(component);
  return 0;
}

void NoiseCells::Tally(const SpanObject* c) {
  if (c->box.IsEmpty()) return;
  const int32_t x0 = std::max<int32_t>(c->box.left, 0) / cellWidth_;
  const int32_t x1 = std::min(std::max<int32_t>(c->box.right, 0) / cellWidth_, columns_ - 1);
  const int32_t y0 = c->box.Top() / cellHeight_, y1 = std::min(c->box.Bottom() / cellHeight_, rows_ - 1);
  // True for a box wholly to the right of or below the grid, which would otherwise give a span of
  // no cells.
  if (x0 > x1 || y0 > y1) return;
  const auto cell = [&](int32_t x, int32_t y) { return static_cast<size_t>(y) * columns_ + x; };
  // A large component's runs spread evenly over its cells.
  const double share = static_cast<double>(c->runCount) / ((x1 - x0 + 1) * (y1 - y0 + 1));
  // A component of 60 runs whose box covers 3 by 2 cells adds 10 to each of them.
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) runs_[cell(x, y)] += share;
  // A component that reaches the cell size on either side goes to largeCounts_, which IsDense does
  // not read: it can make a cell dense through its runs alone.
  const bool large = c->box.Width() >= cellWidth_ || c->box.Height() >= cellHeight_;
  const int32_t cx = std::min((c->box.left + c->box.right) / 2 / cellWidth_, columns_ - 1);
  const int32_t cy = std::min((c->box.Top() + c->box.Bottom()) / 2 / cellHeight_, rows_ - 1);
  if (cx < 0 || cy < 0) return;
  ++(large ? largeCounts_ : counts_)[cell(cx, cy)];
}

bool NoiseCells::IsDense(size_t cell) const {
  // Both limits are exclusive, so exactly 300 components are still accepted. At 300 dpi a cell is
  // 150 by 150 pixels, and more than 4500 runs make it dense.
  return counts_[cell] > kNoiseCellLimit ||
         runs_[cell] > static_cast<double>(cellWidth_) * cellHeight_ / kNoiseRunArea;
}

bool NoiseCells::MayBeDense(const SpanSource& s) const {
  const RunList* image = s.image;
  // Without a plain run image, or with large shifts, no estimate is possible. Answering true then
  // costs a full count but leaves no cell unexamined.
  if (!image || !image->runs || s.columnShift > 15 || s.rowShift > 15) return true;
  // A dense cell holds more than kNoiseCellLimit components, each of one
  // pixel at least.
  std::vector<int64_t> pixels(counts_.size(), 0);
  const int32_t rowsEach = 1 << s.rowShift;
  for (int32_t r = 0; r < image->rowCount; ++r) {
    const int32_t top = (r + image->firstRow + s.rowOffset) << s.rowShift;
    for (const Run* run = image->runs + image->rowStarts[r]; run != image->runs + image->rowStarts[r + 1];
         ++run) {
      // Runs are scaled from image to page columns, both ends inclusive: with a shift of 1 and no
      // offset, 10..12 becomes 20..25.
      const int32_t a = (run->start + s.columnOffset) << s.columnShift;
      const int32_t b = ((run->end + s.columnOffset + 1) << s.columnShift) - 1;
      for (int32_t y = std::max(top, 0); y < top + rowsEach && y / cellHeight_ < rows_; ++y)
        for (int32_t x = a / cellWidth_; x <= std::min(b / cellWidth_, columns_ - 1); ++x) {
          const int32_t overlap = std::min(b, (x + 1) * cellWidth_ - 1) - std::max(a, x * cellWidth_) + 1;
          int64_t& n = pixels[static_cast<size_t>(y / cellHeight_) * columns_ + x];
          // The first cell past the limit settles the answer, so well-inked pages leave this loop
          // early.
          if ((n += overlap) > kNoiseCellLimit) return true;
        }
    }
  }
  return false;
}

bool NoiseCells::Count(SpanSource* source, int32_t xDpi, int32_t yDpi) {
  // Results of an earlier call are dropped before any return, so after an early false
  // ExcludedRanges reports nothing.
  counts_.clear(), largeCounts_.clear(), runs_.clear(), ranges_.clear();
  columns_ = rows_ = 0;
  if (!source || !source->allocator) return false;
  const SpanAllocator& a = *source->allocator;
  cellWidth_ = std::max(xDpi / 2, 1), cellHeight_ = std::max(yDpi / 2, 1);
  minBlock_ = std::max(xDpi / 25, 2);
  // Rounded up so that a partly filled last cell still counts: a width of 2500 with cells of 150
  // gives 17 columns.
  columns_ = (a.width + cellWidth_ - 1) / cellWidth_, rows_ = (a.height + cellHeight_ - 1) / cellHeight_;
  counts_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0);
  largeCounts_.assign(counts_.size(), 0);
  runs_.assign(counts_.size(), 0);
  if (!MayBeDense(*source)) return false;
  // Mode 0 labels without keeping runs: the count needs only a row pair.
  SpanVector none;
  if (source->BuildSpans(&none, 0, NoiseCellsCount, this) != 0) return false;
  bool any = false;
  ranges_.assign(static_cast<size_t>(rows_), {});
  for (int32_t y = 0; y < rows_; ++y)
    for (int32_t x = 0; x < columns_; ++x) {
      if (!IsDense(static_cast<size_t>(y) * columns_ + x)) continue;
      any = true;
      std::vector<int32_t>& r = ranges_[static_cast<size_t>(y)];
      const int32_t left = x * cellWidth_, right = left + cellWidth_ - 1;
      // Neighbouring dense cells grow into one pair: with cells of 150, columns 300..449 and
      // 450..599 become 300..599. The pairs of a row are thus ascending and never touch.
      if (!r.empty() && r.back() == left - 1) r.back() = right;
      else r.insert(r.end(), {left, right});
    }
  return any;
}

int32_t NoiseCells::ExcludedRanges(int32_t row, const int32_t** pairs) const {
  // For a row outside the grid *pairs is left unset, so callers must look at the count first.
  // Otherwise it points into ranges_ and holds until the next Count.
  const int32_t y = row / cellHeight_;
  if (row < 0 || y >= static_cast<int32_t>(ranges_.size())) return 0;
  const std::vector<int32_t>& r = ranges_[static_cast<size_t>(y)];
  *pairs = r.data();
  return static_cast<int32_t>(r.size() / 2);
}

int32_t NoiseCells::InDenseCells() const {
  int32_t n = 0;
  // Large components are added here although they have no part in the component limit.
  for (size_t i = 0; i < counts_.size(); ++i)
    if (IsDense(i)) n += counts_[i] + largeCounts_[i];
  return n;
}

bool NoiseCells::IsSolidBlock(const SpanObject* c) const {
  // A pixel count equal to the box area means there is no white pixel inside. At 300 dpi the least
  // side is 12, so 12 by 24 qualifies and 12 by 25 does not. The least side comes from Count,
  // which has to run first.
  const int32_t w = c->box.Width(), h = c->box.Height();
  return std::min(w, h) >= minBlock_ && std::max(w, h) <= 2 * std::min(w, h) &&
         c->pixelCount == static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
}

int NoiseCells::Filter(SpanObject* component, SpanCollection*, void* argument) {
  auto* cells = static_cast<NoiseCells*>(argument);
  if (!cells->IsSolidBlock(component)) return kSpanFilterAppend;
  // Count does not clear this number, so it adds up over all passes made with the same object.
  ++cells->dropped;
  return 0;
}

int32_t PageNoiseComponents() { return g_setAside; }
void PageNoiseComponentsAdd(int32_t count) { g_setAside += count; }

}  // namespace tvk
