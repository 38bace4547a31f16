// Bitmap runs and the run mapper (see rast_runs.h).
#include "raster/rast_runs.h"

#include <algorithm>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/rast_status.h"
#include "raster/shape_draw.h"
#include "tvk/ipslib.h"
#include "tvk/ipsruns.h"

namespace tvk {
namespace {

// Stores the runs of every image row; the list is sized for them.
void StoreRuns(IpsContext* ctx, const RastImage* bitmap, RunList* list) {
  // Rows with 2, 0 and 1 runs give row starts 0, 2, 2, 3. The extra entry at the end lets row y's
  // runs be read as those from rowStarts[y] up to rowStarts[y + 1].
  int32_t stored = 0;
  for (int32_t y = 0; y < bitmap->height; ++y) {
    list->rowStarts[y] = static_cast<uint16_t>(stored);
    const uint8_t* row = RastImageStart(bitmap, y);
    int32_t first = 0, last = -1;
    // Each search starts one pixel after the previous run, with last = -1 making the first start
    // at 0. The count check keeps the writes inside the array.
    while (stored < list->runCount &&
           IpsNextRun(ctx, row, bitmap->width - 1, last + 1, 1, &first, &last) == kIpsOk)
      list->runs[stored++] = {static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
  }
  list->rowStarts[bitmap->height] = static_cast<uint16_t>(stored);
}

int ToRunsInWordOrder(RastImage* bitmap, RunList* list) {
  IpsContext* ctx = RastIpsContext();
  uint32_t hist[2] = {0, 0};
  // Runs are counted first so that the list can be allocated once at its exact size.
  if (IpsRunHistH(ctx, bitmap->bits, bitmap->stride, bitmap->marginLeft, bitmap->marginTop, bitmap->width,
                  bitmap->height, hist, 2, 1, 1, 1, 1, 0) != kIpsOk)
    return kRastNoMemory;
  const uint32_t total = hist[1];
  // A blank bitmap gives a successful empty list with no rows, whatever its height.
  if (total == 0) return RunListInit(list, 0, 0, 0), 0;
  // The limit is tested before allocating, since run positions are stored in 16 bits.
  if (total > static_cast<uint32_t>(kRunListMaxRuns) ||
      RunListInit(list, bitmap->height, static_cast<int32_t>(total), 0) != 0) {
    *list = {};
    return kRastNoMemory;
  }
  StoreRuns(ctx, bitmap, list);
  return 0;
}

}  // namespace

int RastToRuns(RastImage* bitmap, RunList* list) {
  // The order flag is saved because converting may change it. The single exit below puts data and
  // flag back even when the extraction fails.
  const uint32_t was = bitmap->wordOrder;
  const int converted = RastToAsmOrder(bitmap);
  const int status = ToRunsInWordOrder(bitmap, list);
  if (converted) RastToCOrder(bitmap);
  bitmap->wordOrder = was;
  return status;
}

int RastRowRunsMap(const uint8_t* source, int32_t sourceStride, uint8_t* destination, int32_t destStride,
                   int32_t rows, int32_t x0, int32_t x1, RunMapFn callback, void* argument) {
  if (x1 < x0) return kRastBadArgument;
  // One slot per pixel is more than a row can need, since separate runs have at least one pixel
  // between them.
  const int32_t capacity = x1 - x0 + 1;
  auto* pairs = static_cast<IpsRunPair*>(MemAlloc(sizeof(IpsRunPair) * capacity));
  if (!pairs) return -1;
  IpsContext* ctx = RastIpsContext();
  for (int32_t y = 0; y < rows; ++y) {
    // A row whose runs can't be read ends up with an empty list and is skipped; the other rows are
    // still mapped.
    IpsRunPair* end = pairs;
    if (IpsRowRuns(ctx, source + static_cast<ptrdiff_t>(y) * sourceStride, x1, x0, pairs, capacity, 0,
                   &end) != kIpsOk)
      end = pairs;
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destStride;
    for (IpsRunPair* p = pairs; p < end; ++p) {
      int32_t first = p->first, last = p->last;
      // The callback works on copies and may move both ends; any result other than 1 drops the
      // run.
      if (callback(&first, &last, x0, x1, argument) != 1) continue;
      // Clipping keeps an overlong result inside the row, and a run pushed wholly outside or
      // turned around is not drawn. Spans are only added, so earlier destination content is not
      // cleared here.
      first = std::max(first, x0), last = std::min(last, x1);
      if (first <= last) RowFillSpan(first, last, out);
    }
  }
  MemFree(pairs);
  return 0;
}

int RastMapRuns(RastImage* source, RastImage* destination, RunMapFn callback, void* argument) {
  // Only the sizes must agree; margins and strides may differ, since each bitmap is addressed from
  // its own image start.
  if (source->width != destination->width || source->height != destination->height)
    return kRastLayoutMismatch;
  const uint32_t was = source->wordOrder;
  const int converted = RastToAsmOrder(source);
  const int status =
      RastRowRunsMap(RastImageStart(source, 0), source->stride, RastImageStart(destination, 0),
                     destination->stride, source->height, 0, source->width - 1, callback, argument);
  if (converted) RastToCOrder(source);
  source->wordOrder = was;
  // The kept runs were written in byte order.
  if (RastCodePath() == 1 && destination->wordOrder == 1) RastSwapOrder(destination);
  return status;
}

int RunShrinkEnd(int32_t* first, int32_t* last, int32_t, int32_t, void* argument) {
  const int32_t k = *static_cast<const int32_t*>(argument);
  // With k = 3 the run 10..13 is dropped and 10..14 becomes 10..11, so a surviving run keeps at
  // least two pixels.
  if (*last - *first <= k) return 0;
  *last -= k;
  return 1;
}

// With k = 3 and x1 = 19, the run 15..18 ends at 19 and not 21. A run that grows into the next one
// merges with it when both are filled.
int RunGrowEnd(int32_t*, int32_t* last, int32_t, int32_t x1, void* argument) {
  *last = std::min(*last + *static_cast<const int32_t*>(argument), x1);
  return 1;
}

}  // namespace tvk
