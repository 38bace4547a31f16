// Bitmaps and run lists: the black runs of a bitmap's image rows as a
// RunList, and the run mapper that passes every black run of every row
// through a callback that may move its end or drop it, setting the kept
// runs in a destination bitmap, with the two stock callbacks.
#pragma once

#include <cstdint>

#include "core/run_list.h"
#include "raster/rast_image.h"
#include "raster/rast_status.h"

namespace tvk {

// Fills list (current lifetime pool) with the black runs of every image row,
// image coordinates, one row-start entry per image row; a blank bitmap gives
// 0 rows and 0 runs. 0; kRastNoMemory (list left empty) without memory or when the runs
// exceed what a RunList indexes. The bitmap is handed back in its order.
int RastToRuns(RastImage* bitmap, RunList* list);

// Run callback: (first column, last column, x0, x1, argument); 1 keeps the
// possibly changed run, 0 drops it.
using RunMapFn = int (*)(int32_t* first, int32_t* last, int32_t x0, int32_t x1, void* argument);

// For rows rows of word-order source rows (stride apart), hands every black
// run of columns x0..x1 to the callback and sets the kept runs, clipped to
// x0..x1, in the byte-order destination rows (not cleared first). 0, or -1
// when the run buffer cannot be had or x1 < x0.
int RastRowRunsMap(const uint8_t* source, int32_t sourceStride, uint8_t* destination, int32_t destStride,
                   int32_t rows, int32_t x0, int32_t x1, RunMapFn callback, void* argument);
// RastRowRunsMap over the image rows of two bitmaps of one size; the source
// is handed back in its order, a destination held in word order is left so.
// 0, -3 when the sizes differ, -1 as RastRowRunsMap.
int RastMapRuns(RastImage* source, RastImage* destination, RunMapFn callback, void* argument);

// Stock callbacks; argument points at an int32_t k. RunShrinkEnd drops a run
// with last - first <= k, else moves last back by k. RunGrowEnd moves last on
// by k, not beyond x1, and keeps every run.
int RunShrinkEnd(int32_t* first, int32_t* last, int32_t x0, int32_t x1, void* argument);
int RunGrowEnd(int32_t* first, int32_t* last, int32_t x0, int32_t x1, void* argument);

}  // namespace tvk
