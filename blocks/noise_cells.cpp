// Counting a region's components into half-inch cells and filtering out the
// small ones of cells denser than text.
#include "blocks/noise_cells.h"

#include <algorithm>

#include "blocks/block_services.h"

namespace tvk {
namespace {

int32_t g_setAside = 0;

}  // namespace

// Counting filter of the first pass: builds nothing.
int NoiseCellsCount(SpanObject* component, SpanCollection*, void* argument) {
  auto* cells = static_cast<NoiseCells*>(argument);
  const int64_t i = cells->CellIndex(component);
  if (i >= 0) ++cells->counts_[static_cast<size_t>(i)];
  return 0;
}

int64_t NoiseCells::CellIndex(const SpanObject* c) const {
  if (c->box.IsEmpty()) return -1;
  const int32_t x = std::max((c->box.left + c->box.right) / 2, 0) / cellWidth_;
  const int32_t y = std::max((c->box.Top() + c->box.Bottom()) / 2, 0) / cellHeight_;
  if (x >= columns_ || y >= rows_) return -1;
  return int64_t{y} * columns_ + x;
}

bool NoiseCells::Count(SpanSource* source, int32_t xDpi, int32_t yDpi) {
  counts_.clear();
  columns_ = rows_ = 0;
  if (!source || !source->allocator) return false;
  const SpanAllocator& a = *source->allocator;
  cellWidth_ = std::max(xDpi / 2, 1), cellHeight_ = std::max(yDpi / 2, 1);
  minBlock_ = std::max(xDpi / 25, 2);
  columns_ = (a.width + cellWidth_ - 1) / cellWidth_, rows_ = (a.height + cellHeight_ - 1) / cellHeight_;
  counts_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0);
  // Mode 0 labels without keeping runs: the count needs only a row pair.
  SpanVector none;
  if (source->BuildSpans(&none, 0, NoiseCellsCount, this) != 0) counts_.clear();
  return std::any_of(counts_.begin(), counts_.end(), [](int32_t n) { return n > kNoiseCellLimit; });
}

bool NoiseCells::IsNoise(const SpanObject* c) const {
  if (c->box.Width() >= cellWidth_ || c->box.Height() >= cellHeight_) return false;
  const int64_t i = CellIndex(c);
  return i >= 0 && counts_[static_cast<size_t>(i)] > kNoiseCellLimit;
}

bool NoiseCells::IsSolidBlock(const SpanObject* c) const {
  const int32_t w = c->box.Width(), h = c->box.Height();
  return std::min(w, h) >= minBlock_ && std::max(w, h) <= 2 * std::min(w, h) &&
         c->pixelCount == static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
}

int NoiseCells::Filter(SpanObject* component, SpanCollection*, void* argument) {
  auto* cells = static_cast<NoiseCells*>(argument);
  if (!cells->IsNoise(component) && !cells->IsSolidBlock(component)) return kSpanFilterAppend;
  ++cells->dropped;
  return 0;
}

int32_t PageNoiseComponents() { return g_setAside; }
void PageNoiseComponentsAdd(int32_t count) { g_setAside += count; }

}  // namespace tvk
