// Span objects: the allocator registers an incremental labeller, the source
// feeds it the rows of its window, and each component the labeller reports
// becomes an object holding its box and its runs as a run list.
#include "blocks/span_objects.h"

#include <algorithm>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/shape_draw.h"

namespace tvk {
namespace {

void* LabelerAlloc(IpsContext*, size_t bytes, int) { return MemAllocNonFatal(bytes); }
void LabelerFree(IpsContext*, void* block, size_t) { MemFree(block); }

struct Building {
  SpanCollection* collection;
  int32_t xOffset, yOffset;
};

// The chain (bottom row first, each row right to left) as a run list in
// reading order; rows are told apart by the labeller's chain rule.
bool ChainToRunList(const IpsLabelRun* newest, int32_t top, int32_t height, int32_t runs,
                    int32_t xOffset, int32_t yOffset, RunList* list) {
  if (runs > kRunListMaxRuns || RunListInit(list, height, runs, top + yOffset) != 0) return false;
  std::fill(list->rowStarts, list->rowStarts + height + 1, 0);
  int32_t row = height - 1, k = runs;
  for (const IpsLabelRun *n = newest, *prev = nullptr; n && k > 0; prev = n, n = n->link) {
    if (prev && n->last >= prev->first - 1) --row;
    list->runs[--k] = {static_cast<uint16_t>(n->first + xOffset),
                       static_cast<uint16_t>(n->last + xOffset)};
    ++list->rowStarts[row + 1];
  }
  for (int32_t i = 1; i <= height; ++i) list->rowStarts[i] += list->rowStarts[i - 1];
  return true;
}

int OnComponent(IpsContext*, void* user, int32_t left, int32_t top, int32_t width, int32_t height,
                int64_t pixels, int32_t runs, IpsLabelRun* newest) {
  auto* b = static_cast<Building*>(user);
  RunList list;
  if (!ChainToRunList(newest, top, height, runs, b->xOffset, b->yOffset, &list)) return 1;
  const SpanRect box{
      static_cast<int16_t>(top + b->yOffset), static_cast<int16_t>(top + height - 1 + b->yOffset),
      static_cast<int16_t>(left + b->xOffset), static_cast<int16_t>(left + width - 1 + b->xOffset)};
  b->collection->push_back(new SpanObject(box, pixels, list));
  return 0;
}

}  // namespace

SpanObject::SpanObject(const SpanRect& box, int64_t pixels, const RunList& runs)
    : box_(box), pixels_(pixels), runs_(runs) {}

SpanObject::~SpanObject() { RunListFree(&runs_); }

void SpanObject::Release() {
  if (--references_ == 0) delete this;
}

SpanAllocator::SpanAllocator() {
  if (IpsLabelerCreate(RastIpsContext(), &labeler_, LabelerAlloc, LabelerFree) != kIpsOk)
    labeler_ = nullptr;
}

SpanAllocator::~SpanAllocator() { IpsLabelerDestroy(RastIpsContext(), &labeler_); }

void SpanAllocator::SetGeometry(const uint8_t* bits, int32_t stride, int32_t width, int32_t height,
                                int32_t xResolution, int32_t yResolution, int32_t wordOrder) {
  bits_ = bits;
  stride_ = stride, width_ = width, height_ = height;
  xResolution_ = xResolution, yResolution_ = yResolution;
  wordOrder_ = wordOrder;
}

SpanSource::SpanSource(SpanAllocator* allocator, int32_t engineFlag, SpanSource* parent)
    : allocator_(allocator), engineFlag_(engineFlag), parent_(parent ? parent : this) {
  window_.SetEmpty();
}

SpanSource::~SpanSource() { window_.SetEmpty(); }

void SpanSource::SetWindow(const SpanRect& window, int16_t xOffset, int16_t yOffset) {
  window_ = window;
  xOffset_ = xOffset, yOffset_ = yOffset;
}

int SpanSource::BuildSpans(SpanCollection* collection, int32_t mode, int32_t minWidth,
                           int32_t minHeight) {
  if (!collection || !allocator_ || !allocator_->Labeler() || !allocator_->Bits()) return 0;
  const int32_t top = std::max<int32_t>(window_.top, 0);
  const int32_t bottom = std::min<int32_t>(window_.bottom, allocator_->Height() - 1);
  const int32_t left = std::max<int32_t>(window_.left, 0);
  const int32_t right = std::min<int32_t>(window_.right, allocator_->Width() - 1);
  if (window_.IsEmpty() || top > bottom || left > right) return 0;
  IpsContext* ctx = RastIpsContext();
  IpsRunIter iter;
  IpsRunIterInit(ctx, &iter, allocator_->Bits() + static_cast<int64_t>(top) * allocator_->Stride(),
                 left, right, allocator_->Stride());
  Building building{collection, xOffset_, yOffset_};
  const IpsStatus s = IpsLabelerFeedRowsRuns(
      ctx, allocator_->Labeler(), top, bottom - top + 1, minWidth, minHeight, mode == 1 ? 1 : 0,
      &iter, IpsRunIterNext, nullptr, &building, OnComponent, nullptr);
  return s == kIpsOk ? 0 : -1;
}

int RastSpansBuildInRect(RastImage* bitmap, SpanRect window, SpanCollection* collection,
                         int32_t engineFlag, int32_t mode, int32_t minWidth, int32_t minHeight) {
  if (!bitmap || !bitmap->bits) return -1;
  const uint32_t was = bitmap->wordOrder;
  const int converted = RastToAsmOrder(bitmap);
  int result;
  {
    SpanAllocator allocator;
    SpanSource source(&allocator, engineFlag, nullptr);
    allocator.SetGeometry(bitmap->bits + static_cast<int64_t>(bitmap->marginTop) * bitmap->stride +
                              bitmap->marginLeft / 8,
                          bitmap->stride, bitmap->width, bitmap->height, 0, 0, 1);
    source.SetWindow(window, 0, 0);
    result = source.BuildSpans(collection, mode, minWidth, minHeight);
  }
  if (converted) RastToCOrder(bitmap);
  bitmap->wordOrder = was;
  return result;
}

int RastSpansFromImage(RastImage* bitmap, SpanCollection* collection, int32_t engineFlag,
                       int32_t mode, int32_t minWidth, int32_t minHeight) {
  SpanRect window;
  window.SetEmpty();
  if (bitmap && bitmap->width > 0 && bitmap->height > 0)
    window = {0, static_cast<int16_t>(bitmap->height - 1), 0,
              static_cast<int16_t>(bitmap->width - 1)};
  return RastSpansBuildInRect(bitmap, window, collection, engineFlag, mode, minWidth, minHeight);
}

int RastDrawSpanRuns(const SpanObject* object, RastImage* bitmap, int32_t mode, int32_t x,
                     int32_t y, int32_t xShift, int32_t yShift) {
  const RunList* runs = object ? object->GetRuns() : nullptr;
  if (!runs || !bitmap) return -1;
  const SpanRect& box = object->Box();
  if (mode == 1) x = box.left, y = box.IsEmpty() ? 0 : box.top;
  RastDrawRuns(runs, bitmap, x, y, xShift, yShift);
  return 0;
}

}  // namespace tvk
