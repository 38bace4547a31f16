// Connected-component extraction over the whole-image labellers (see ccr.h).
#include "raster/ccr.h"

#include <algorithm>
#include <cstdio>

#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/rast_runs.h"
#include "raster/rast_status.h"
#include "raster/run_feeders.h"
#include "raster/shape_draw.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

// Collects the connected components of a bitmap into a set, either inside a box or inside the
// region a run cursor describes. Both extractors create the set with its pools, put the rows in
// word order where needed, run a labeller whose callback filters each component and appends a
// record, and then restore the rows. Null means refused arguments or no set; a later failure is
// left in the set's status beside the components found so far, so callers check both. The pool
// counter and the hooks are state shared by all extractions.
constexpr uint32_t kCcrPoolClass = 16384;
int32_t poolCounter = 0;

// Also runs on a half-built set, where pools that were not made still have id 0. Records, run
// lists and their arrays live in these pools, so pointers to them end here.
void DestroyPools(CcrSet* set) {
  PoolDestroy(set->componentPool);
  PoolDestroy(set->runInfoPool);
  PoolDestroy(set->variablePool);
}

// Allocates the set and its pools; null (nothing left behind) on failure.
CcrSet* CcrSetCreate(const RastImage* bitmap, int32_t connectivity, bool keepRuns, CcrFilterFn filter,
                     uint32_t filterValue) {
  auto* set = static_cast<CcrSet*>(PPAlloc(sizeof(CcrSet)));
  if (!set) return nullptr;
  *set = {};
  // One number serves all pools of a set, so their names can be matched to each other.
  const int32_t n = CcrPoolCounterNext();
  char name[48];
  std::snprintf(name, sizeof name, "CCR_OBJECT:%d", static_cast<int>(n));
  set->componentPool = PoolCreate(name, kCcrPoolClass, 0, sizeof(CcrComponent), 64, nullptr);
  bool ok = set->componentPool != 0;
  if (ok && keepRuns) {
    std::snprintf(name, sizeof name, "CCR_RunInfo_OBJECT:%d", static_cast<int>(n));
    set->runInfoPool = PoolCreate(name, kCcrPoolClass, 0, sizeof(RunList), 64, nullptr);
    std::snprintf(name, sizeof name, "CCR_VAR_SIZE_OBJECT:%d", static_cast<int>(n));
    // The size -1 replaces a fixed element size: this pool serves the run arrays, whose length
    // differs from component to component.
    set->variablePool = PoolCreate(name, kCcrPoolClass, 0, -1, 1, nullptr);
    ok = set->runInfoPool != 0 && set->variablePool != 0;
  }
  if (!ok) {
    DestroyPools(set);
    PPFree(set);
    return nullptr;
  }
  // Copies the image's description but not its pixels, which stay the caller's.
  set->image = *bitmap;
  // The tail is the address of the link to fill next. Starting at the set's own first link lets an
  // append work without an empty-list case, but it also means that the set must not be moved or
  // copied by value.
  set->tail = &set->first;
  set->withRuns = keepRuns;
  set->connectivity = connectivity;
  set->filter = filter;
  set->filterValue = filterValue;
  return set;
}

// Appends a record for a reported component; null without memory.
CcrComponent* AddComponent(CcrSet* set, int32_t x, int32_t y, int32_t w, int32_t h, int64_t pixels,
                           int32_t runs) {
  // Geometry is narrowed to 16 bits and the pixel count to 32. The record's index is the count
  // before the append, so indexes start at 0 and follow report order; filtered components take
  // none.
  auto* c = static_cast<CcrComponent*>(PoolAllocFixed(set->componentPool));
  if (!c) return nullptr;
  *c = {set->count,
        static_cast<uint16_t>(x),
        static_cast<uint16_t>(y),
        static_cast<uint16_t>(w),
        static_cast<uint16_t>(h),
        static_cast<uint32_t>(pixels),
        0xFFFF,
        0xFFFF,
        static_cast<uint32_t>(runs),
        nullptr,
        nullptr};
  *set->tail = c;
  set->tail = &c->next;
  ++set->count;
  return c;
}

// Seed variant of the labeller callback; non-zero (no memory) stops labelling.
int CcrOnComponent(IpsContext*, void* user, int32_t x, int32_t y, int32_t w, int32_t h, int64_t pixels,
                   int32_t runs, int32_t seedX, int32_t seedY) {
  auto* set = static_cast<CcrSet*>(user);
  // Only a filter result of exactly 1 keeps the component. Any other value drops it, yet 0 is
  // returned so that labelling goes on.
  if (set->filter && set->filter(x, y, w, h, pixels, runs, seedX, seedY, nullptr, set->filterValue) != 1)
    return 0;
  CcrComponent* c = AddComponent(set, x, y, w, h, pixels, runs);
  if (!c) return 1;
  c->seedX = static_cast<uint16_t>(seedX);
  c->seedY = static_cast<uint16_t>(seedY);
  return 0;
}

// Run-chain variant: also keeps the runs. A component too large for a
// RunList is kept without runs and marks the set.
int CcrOnComponentRuns(IpsContext*, void* user, int32_t x, int32_t y, int32_t w, int32_t h, int64_t pixels,
                       int32_t runs, IpsLabelRun* chain) {
  auto* set = static_cast<CcrSet*>(user);
  // This labeller reports no seed, so the filter gets 0, 0 for it and the run chain instead.
  if (set->filter && set->filter(x, y, w, h, pixels, runs, 0, 0, chain, set->filterValue) != 1) return 0;
  CcrComponent* c = AddComponent(set, x, y, w, h, pixels, runs);
  if (!c) return 1;
  auto* list = static_cast<RunList*>(PoolAllocFixed(set->runInfoPool));
  // The record is already linked at this point, so a stop here or below leaves it in the set with
  // null runs.
  if (!list) return 1;
  const int status = RunListFromRunInfo(list, chain, h, runs, y, set->variablePool);
  if (status == kRastNoMemory) return 1;
  if (status == kRastTooManyRuns) {
    PoolFree(set->runInfoPool, list);
    // Labelling continues after an oversized component, and an earlier status is not overwritten.
    if (set->status == kRastOk) set->status = kRastTooManyRuns;
    return 0;
  }
  c->runs = list;
  return 0;
}

// Byte-reverses the words of buffer rows y0..y1 (into or out of word order).
void CcrSwapRows(RastImage* bitmap, int32_t y0, int32_t y1) {
  // The swap is its own inverse, so the same call with the same rows undoes it. It covers whole
  // strides, margins included.
  IpsSwapRowBytes(RastIpsContext(), bitmap->bits + static_cast<size_t>(y0) * bitmap->stride, bitmap->stride,
                  y1 - y0 + 1);
}

}  // namespace

// Gives 1 to 1000, then 0, then 1 again: the range is tested after the increment, so 1001 turns
// into 0. Numbers therefore repeat in a long run.
int32_t CcrPoolCounterNext() {
  ++poolCounter;
  if (poolCounter < 0 || poolCounter > 1000) poolCounter = 0;
  return poolCounter;
}

int32_t CcrPoolCounterGet() { return poolCounter; }

// Rebuilds rows from a chain that has no row marks, relying on the component being connected. For
// a top row 5..6 over a bottom row 2..4 and 7..9, the chain is 7..9, 2..4, 5..6 and the row starts
// become 0, 1, 3.
int RunListFromRunInfo(RunList* list, const IpsLabelRun* chain, int32_t rows, int32_t runs, int32_t firstRow,
                       int pool) {
  *list = {0, 0, firstRow, nullptr, nullptr, pool};
  // The list is already blank here, so a refusal leaves it owning no arrays.
  if (runs > kRunListMaxRuns) return kRastTooManyRuns;
  if (RunListInitInPool(list, rows, runs, firstRow, pool) != 0) return kRastNoMemory;
  // The chain runs from the bottom row's rightmost run up to the top row's
  // leftmost, so the array fills from the back.
  int32_t index = runs - 1, row = rows - 1;
  const IpsLabelRun* r1 = chain;
  for (; r1 && index >= 0; r1 = r1->link, --index) {
    list->runs[index] = {static_cast<uint16_t>(r1->first), static_cast<uint16_t>(r1->last)};
    const IpsLabelRun* r2 = r1->link;
    // Within a row, the run to the left ends at least one white pixel earlier, at first - 2 or
    // before. Touching rows guarantee that the upper row's last run reaches first - 1 or beyond,
    // so this test finds the row change and r1 is the first run of its row. With first 7, a last
    // of 4 is the same row and 6 is the row above.
    if (r2 && r2->last >= r1->first - 1 && row > 0) list->rowStarts[row--] = static_cast<uint16_t>(index);
  }
  list->rowStarts[0] = 0;
  // The extra entry closes the last row, so row r holds runs rowStarts[r] up to but not including
  // rowStarts[r + 1].
  list->rowStarts[rows] = static_cast<uint16_t>(runs);
  return 0;
}

// Goes through a temporary list made outside any set's pool and freed before returning. The result
// is the conversion's failure code or else that of the drawing.
int CcrDrawRunInfo(const IpsLabelRun* chain, RastImage* bitmap, int32_t rows, int32_t runs, int32_t firstRow,
                   int32_t originX, int32_t originY, int32_t xShift, int32_t yShift) {
  RunList list;
  const int status = RunListFromRunInfo(&list, chain, rows, runs, firstRow, 0);
  if (status != 0) return status;
  const int drawn = RastDrawRuns(&list, bitmap, originX, originY, xShift, yShift);
  RunListFree(&list);
  return drawn;
}

// The box is left, top, right, bottom, inclusive and in buffer coordinates, so margins count;
// without one the image area inside the margins is used.
CcrSet* CcrExtract(RastImage* bitmap, const uint16_t* box, int32_t connectivity, int32_t keepRuns,
                   CcrFilterFn filter, uint32_t filterValue) {
  if (!bitmap || connectivity < 0 || connectivity > 1 || bitmap->width < 1 || bitmap->height < 1)
    return nullptr;
  const int32_t path = RastCodePath();
  if (path != 0 && path != 1) return nullptr;
  uint16_t b[4];
  if (box) {
    for (int i = 0; i < 4; ++i) b[i] = box[i];
  } else {
    b[0] = bitmap->marginLeft;
    b[1] = bitmap->marginTop;
    b[2] = static_cast<uint16_t>(b[0] + bitmap->width - 1);
    b[3] = static_cast<uint16_t>(b[1] + bitmap->height - 1);
  }
  // Checks against the buffer, not the image size. A left margin of 8 and a width of 100 end at
  // column 107, which fits a stride of 14 bytes (112 columns) but not 13 (104).
  if (b[2] < b[0] || b[3] < b[1] || b[3] >= bitmap->rows || static_cast<int32_t>(b[2]) >= 8 * bitmap->stride)
    return nullptr;
  const bool withRuns = keepRuns == 1;
  CcrSet* set = CcrSetCreate(bitmap, connectivity, withRuns, filter, filterValue);
  if (!set) return nullptr;
  set->x0 = b[0], set->y0 = b[1], set->x1 = b[2], set->y1 = b[3];
  const bool swap = bitmap->wordOrder == 0 && path == 1;
  if (swap) CcrSwapRows(bitmap, b[1], b[3]);
  int result = 0;
  const IpsStatus status =
      withRuns
          ? IpsLabelComponentsRuns(RastIpsContext(), bitmap->bits, bitmap->stride, b[0], b[1],
                                   b[2] - b[0] + 1, b[3] - b[1] + 1, 1, 1, connectivity, set,
                                   CcrOnComponentRuns, &result)
          : IpsLabelComponents(RastIpsContext(), bitmap->bits, bitmap->stride, b[0], b[1], b[2] - b[0] + 1,
                               b[3] - b[1] + 1, 1, 1, connectivity, set, CcrOnComponent, &result);
  // Done before the status is examined, so the caller's pixels are restored after a failed
  // labelling too.
  if (swap) CcrSwapRows(bitmap, b[1], b[3]);
  // A stop by a callback here is always a failed allocation.
  if (status == kIpsNoMemory || status == kIpsStopped) set->status = kRastNoMemory;
  else if (status != kIpsOk) set->status = -8;
  return set;
}

namespace {

int NoAbort() { return 0; }
// Used by region extraction only; CcrExtract neither polls for cancelling nor passes these
// allocators.
CcrHooks hooks{NoAbort, IpsBlockAllocDefault, IpsBlockFreeDefault};

constexpr int32_t kCcrCancelRows = 600;

// Region extraction's row callbacks: the reader's row, then the advance and
// every 600 rows the cancel check.
IpsStatus CcrFeedRow(IpsContext* ctx, void* argument, bool white, IpsLabelRun* first, IpsBlockPool* pool) {
  auto* r = static_cast<CcrRowReader*>(argument);
  if (const IpsStatus st = CcrFeedWindows(ctx, r, white, first, pool); st != kIpsOk) return st;
  CcrRowReaderAdvance(r);
  // The counter belongs to the reader, so each extraction counts from 0 and one of fewer than 600
  // rows never asks the hook.
  if (++r->cancelCounter == kCcrCancelRows) {
    r->cancelCounter = 0;
    if (hooks.abortArmed() != 0) return kIpsStopped;
  }
  return kIpsOk;
}

// The row callback type has no colour argument, so this and its white twin each fix one.
IpsStatus CcrFeedRowBlack(IpsContext* ctx, void* argument, IpsLabelRun* first, IpsBlockPool* pool) {
  return CcrFeedRow(ctx, argument, false, first, pool);
}

IpsStatus CcrFeedRowWhite(IpsContext* ctx, void* argument, IpsLabelRun* first, IpsBlockPool* pool) {
  return CcrFeedRow(ctx, argument, true, first, pool);
}

}  // namespace

// The cursor borrows the list's arrays, so the list must outlive it.
RunListCursor RunListCursorMake(const RunList& list) {
  return {list.runs, list.rowStarts, list.runs, 0, list.firstRow, list.runCount, list.rowCount};
}

// A null member restores the default instead of keeping the previous hook. Replace alloc and free
// as a pair, since blocks from one go back through the other.
void CcrHooksSet(const CcrHooks& h) {
  hooks.abortArmed = h.abortArmed ? h.abortArmed : NoAbort;
  hooks.alloc = h.alloc ? h.alloc : IpsBlockAllocDefault;
  hooks.free = h.free ? h.free : IpsBlockFreeDefault;
}

CcrSet* CcrExtractRegion(RastImage* bitmap, RunListCursor* cursor, int32_t xShift, int32_t yShift,
                         int32_t xOffset, int32_t yOffset, int32_t connectivity, int32_t keepRuns,
                         CcrFilterFn filter, uint32_t filterValue, int32_t minWidth, int32_t minHeight,
                         int32_t white) {
  if (!bitmap || !bitmap->bits || !cursor || connectivity < 0 || connectivity > 1 || xShift < 0 ||
      xShift > 15 || yShift < 0 || yShift > 15 || (cursor->rowCount > 0 && !cursor->rowStarts))
    return nullptr;
  const int32_t path = RastCodePath();
  if (path != 0 && path != 1) return nullptr;
  CcrSet* set = CcrSetCreate(bitmap, connectivity, keepRuns == 1, filter, filterValue);
  if (!set) return nullptr;
  // Each cursor row covers 2^yShift image rows, starting from the cursor's current row. With
  // firstRow 10, row 0, yOffset 2 and yShift 3 the region starts at image row 96; five cursor rows
  // would be 40 image rows, but a height of 100 leaves 4.
  const int64_t firstImageRow = int64_t{cursor->firstRow + cursor->row + yOffset} << yShift;
  const int64_t rows =
      std::min<int64_t>(bitmap->height - firstImageRow, int64_t{cursor->rowCount - cursor->row} << yShift);
  // A region that starts above the image or has no rows on it yields an empty set, not null.
  if (rows < 1 || firstImageRow < 0) return set;
  IpsLabeler* labeler = nullptr;
  if (IpsLabelerCreate(RastIpsContext(), &labeler, hooks.alloc, hooks.free) != kIpsOk) {
    set->status = kRastNoMemory;
    return set;
  }
  const int32_t top = bitmap->marginTop + static_cast<int32_t>(firstImageRow);
  const bool swap = bitmap->wordOrder == 0 && path == 1;
  if (swap) CcrSwapRows(bitmap, top, top + static_cast<int32_t>(rows) - 1);
  // The rows are in word order now (on path 0 they rest in it).
  CcrRowReader reader{cursor,
                      bitmap->bits + static_cast<int64_t>(top) * bitmap->stride + bitmap->marginLeft / 8,
                      bitmap->stride,
                      1,
                      0,
                      1 << yShift,
                      bitmap->marginLeft,
                      xShift,
                      (1 << xShift) - 1,
                      xOffset,
                      0,
                      bitmap->width};
  const IpsRowFn feed = white != 0 ? CcrFeedRowWhite : CcrFeedRowBlack;
  int rowResult = 0, compResult = 0;
  const IpsStatus status =
      keepRuns == 1 ? IpsLabelerFeedRowsRuns(RastIpsContext(), labeler, top, static_cast<int32_t>(rows),
                                             minWidth, minHeight, connectivity, &reader, feed, &rowResult,
                                             set, CcrOnComponentRuns, &compResult)
                    : IpsLabelerFeedRows(RastIpsContext(), labeler, top, static_cast<int32_t>(rows), minWidth,
                                         minHeight, connectivity, &reader, feed, &rowResult, set,
                                         CcrOnComponent, &compResult);
  if (swap) CcrSwapRows(bitmap, top, top + static_cast<int32_t>(rows) - 1);
  IpsLabelerDestroy(RastIpsContext(), &labeler);
  // A stop can come from the row feeder or from the component callback; only rowResult tells
  // cancelling from a failed allocation.
  if (status == kIpsStopped && rowResult == kIpsStopped) set->status = kCcrCancelled;
  else if (status != kIpsOk) set->status = kRastNoMemory;
  return set;
}

CcrSet* CcrExtractBitmapRuns(RastImage* bitmap, RastImage* mask, int32_t xShift, int32_t yShift,
                             int32_t xOffset, int32_t yOffset, int32_t connectivity, int32_t keepRuns,
                             CcrFilterFn filter, uint32_t filterValue, int32_t minWidth, int32_t minHeight,
                             int32_t white) {
  if (!mask) return nullptr;
  RunList list;
  RastToRuns(mask, &list);
  RunListCursor cursor = RunListCursorMake(list);
  CcrSet* set = CcrExtractRegion(bitmap, &cursor, xShift, yShift, xOffset, yOffset, connectivity, keepRuns,
                                 filter, filterValue, minWidth, minHeight, white);
  // The cursor points into this list until extraction ends, so it is freed only now; the set keeps
  // no reference to it.
  RunListFree(&list);
  return set;
}

// Releases the components and their runs together with the set; none of them may be freed singly
// or used afterwards. Null is accepted.
void CcrFree(CcrSet* set) {
  if (!set) return;
  DestroyPools(set);
  PPFree(set);
}

// Works only for components with kept runs; those extracted without them or too large for a list
// give kRastBadArgument. Mode 1 passes the component's own corner as origin, other modes the
// bitmap's margins.
int CcrDrawComponent(const CcrComponent* component, RastImage* bitmap, int32_t mode) {
  if (!component->runs) return kRastBadArgument;
  if (mode == 1) return RastDrawRuns(component->runs, bitmap, component->x, component->y, 0, 0);
  return RastDrawRuns(component->runs, bitmap, bitmap->marginLeft, bitmap->marginTop, 0, 0);
}

}  // namespace tvk
