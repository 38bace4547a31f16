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

// Row feeder over the placed runs: each bitmap row's pixels under them.
struct PlacedRows {
  const RunList* runs;
  const uint16_t* place;  // x shift, y shift, x offset, y offset
  const uint8_t* bits;
  int32_t stride, width, row;
  bool swapped;
  uint8_t* scratch;
  int32_t scratchBytes;
};

IpsStatus NextPlacedRow(IpsContext* ctx, void* argument, IpsLabelRun* first, IpsBlockPool* pool) {
  auto* p = static_cast<PlacedRows*>(argument);
  const RunList& list = *p->runs;
  std::fill(p->scratch, p->scratch + p->scratchBytes, 0);
  const int32_t from = (p->row - p->place[3]) * (1 << p->place[1]) - list.firstRow;
  for (int32_t i = std::max(from, 0); i < std::min(from + (1 << p->place[1]), list.rowCount); ++i)
    for (int32_t j = list.rowStarts[i]; j < list.rowStarts[i + 1]; ++j) {
      const int32_t a = std::max((list.runs[j].start >> p->place[0]) + p->place[2], 0);
      const int32_t b = std::min((list.runs[j].end >> p->place[0]) + p->place[2], p->width - 1);
      if (a > b) continue;
      if (p->swapped)
        RowFillSpanSwapped(a, b, p->scratch);
      else
        RowFillSpan(a, b, p->scratch);
    }
  const uint8_t* row = p->bits + static_cast<int64_t>(p->row) * p->stride;
  for (int32_t k = 0; k < p->scratchBytes; ++k) p->scratch[k] &= row[k];
  ++p->row;
  return IpsRowRunChain(ctx, p->scratch, p->width - 1, 0, first, pool);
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
  runs_ = nullptr;
}

void SpanSource::SetImage(const RunList* runs, uint16_t xShift, uint16_t yShift, uint16_t xOffset,
                          uint16_t yOffset) {
  runs_ = runs;
  place_[0] = xShift, place_[1] = yShift, place_[2] = xOffset, place_[3] = yOffset;
  window_.SetEmpty();
  xOffset_ = yOffset_ = 0;
}

int SpanSource::BuildFromRuns(SpanCollection* collection, int32_t mode, int32_t minWidth,
                              int32_t minHeight) {
  const RunList& list = *runs_;
  if (list.rowCount < 1 || !list.runs || !list.rowStarts || place_[0] > 15 || place_[1] > 15)
    return 0;
  const int32_t top = std::max((list.firstRow >> place_[1]) + place_[3], 0);
  const int32_t bottom = std::min(((list.firstRow + list.rowCount - 1) >> place_[1]) + place_[3],
                                  allocator_->Height() - 1);
  if (top > bottom || allocator_->Width() < 1) return 0;
  const int32_t bytes = (allocator_->Width() + 31) / 32 * 4;
  auto* scratch = static_cast<uint8_t*>(MemAllocNonFatal(static_cast<size_t>(bytes)));
  if (!scratch) return -1;
  PlacedRows rows{&list,
                  place_,
                  allocator_->Bits(),
                  allocator_->Stride(),
                  allocator_->Width(),
                  top,
                  allocator_->WordOrder() == 1 && RastCodePath() == 1,
                  scratch,
                  bytes};
  Building building{collection, 0, 0};
  const IpsStatus s = IpsLabelerFeedRowsRuns(
      RastIpsContext(), allocator_->Labeler(), top, bottom - top + 1, minWidth, minHeight,
      mode == 1 ? 1 : 0, &rows, NextPlacedRow, nullptr, &building, OnComponent, nullptr);
  MemFree(scratch);
  return s == kIpsOk ? 0 : -1;
}

int SpanSource::BuildSpans(SpanCollection* collection, int32_t mode, int32_t minWidth,
                           int32_t minHeight) {
  if (!collection || !allocator_ || !allocator_->Labeler() || !allocator_->Bits()) return 0;
  if (runs_) return BuildFromRuns(collection, mode, minWidth, minHeight);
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

namespace {

// Builds through a stack-held allocator and source over the bitmap, held in
// the labeller's order for the duration; place sets the source up.
template <typename Place>
int BuildOverBitmap(RastImage* bitmap, SpanCollection* collection, int32_t engineFlag, int32_t mode,
                    int32_t minWidth, int32_t minHeight, Place place) {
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
    place(source);
    result = source.BuildSpans(collection, mode, minWidth, minHeight);
  }
  if (converted) RastToCOrder(bitmap);
  bitmap->wordOrder = was;
  return result;
}

}  // namespace

int RastSpansBuildInRect(RastImage* bitmap, SpanRect window, SpanCollection* collection,
                         int32_t engineFlag, int32_t mode, int32_t minWidth, int32_t minHeight) {
  return BuildOverBitmap(bitmap, collection, engineFlag, mode, minWidth, minHeight,
                         [&](SpanSource& source) { source.SetWindow(window, 0, 0); });
}

int RastSpansBuild(RastImage* bitmap, const RunList* runs, int32_t xShift, int32_t yShift,
                   int32_t xOffset, int32_t yOffset, SpanCollection* collection, int32_t engineFlag,
                   int32_t mode, int32_t minWidth, int32_t minHeight) {
  if (!runs) return -1;
  return BuildOverBitmap(
      bitmap, collection, engineFlag, mode, minWidth, minHeight, [&](SpanSource& source) {
        source.SetImage(runs, static_cast<uint16_t>(xShift), static_cast<uint16_t>(yShift),
                        static_cast<uint16_t>(xOffset), static_cast<uint16_t>(yOffset));
      });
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
