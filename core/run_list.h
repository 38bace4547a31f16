// Run lists: a set of black pixels as horizontal runs, row by row. Regions,
// page-preparation masks and connected components keep their pixels this
// way. Conversions to and from rectangle lists and the row-span chains of
// fragments, union, scaling and the 180-degree turn.
#pragma once

#include <cstdint>

#include "core/container_status.h"
#include "core/rect_list.h"

namespace tvk {

struct Fragment;

// Inclusive column range of one run.
struct Run {
  uint16_t start, end;
};

// The runs of row r are runs[rowStarts[r]] to runs[rowStarts[r + 1] - 1];
// rowStarts[0] = 0 and rowStarts[rowCount] = runCount. Within a row runs are
// ordered by start and do not overlap. Row starts are 16-bit, so a list
// holds at most 65,535 runs.
struct RunList {
  int32_t runCount;
  int32_t rowCount;
  int32_t firstRow;  // image row of row 0
  Run* runs;
  uint16_t* rowStarts;
  int pool;  // pool holding both arrays
};

constexpr int32_t kRunListMaxRuns = 65535;

// Makes the arrays for rows rows and runs runs in pool (0: the current
// lifetime pool, whose handle is recorded). kContainerRefused for sizes below 1 or missing
// memory, leaving null arrays.
int RunListInitInPool(RunList* list, int32_t rows, int32_t runs, int32_t firstRow, int pool);
// RunListInitInPool in the current lifetime pool.
int RunListInit(RunList* list, int32_t rows, int32_t runs, int32_t firstRow);
// Returns both arrays to their pool; null arrays, run count and first row 0.
void RunListFree(RunList* list);
// Builds the list from a fragment's span chain, columns shifted right by
// xShift and rows grouped by 2^yShift. Returns the list's pixel count.
uint32_t RunListFromSpans(const Fragment* fragment, RunList* list, int xShift, int yShift);
// Builds the list of the pixels the rectangles cover, from the topmost top
// row; past 65,535 runs the remaining rows get single hull runs. An empty
// list or failed allocation leaves the list empty.
void RunListFromRects(RunList* list, const RectList* rectangles);
// RunListFromRects into a new header from the current lifetime pool.
RunList* RunListFromRectsNew(const RectList* rectangles);
// Fills rectangles with one rectangle per vertical stack of identical runs,
// coordinates ((value + offset) << shift), in the order the stacks end. 0.
int RunListToRects(RectList* rectangles, const RunList* list, int xShift, int yShift, int xOffset,
                   int yOffset);
// RunListToRects into a new header from the current lifetime pool.
RectList* RunListToRectListNew(const RunList* list, int xShift, int yShift, int xOffset, int yOffset);
// The number of rectangles RunListToRects makes.
int32_t RunListRectCount(const RunList* list);
// True when some width x height rectangle lies wholly inside the list's
// pixels (sizes below 1 count as 1).
bool RunListHoldsBox(const RunList* list, int32_t width, int32_t height);
// Each run becomes [(start + dx) << shift, ((end + dx) << shift) + 2^shift - 1]
// (16-bit); the first row moves by dy; rows are not replicated.
void RunListScaleUp(RunList* list, int shift, int dx, int dy);
// out gets the row-by-row union of a and b. kContainerRefused for a null argument or when
// out cannot be made; kContainerNoRoom when the union has more runs than row starts can
// index (out is then left empty).
int RunListUnion(const RunList* a, const RunList* b, RunList* out);
// Turns the list by 180 degrees within width columns and extent rows.
void RunListRotate180(RunList* list, int width, int extent);
// Copies the runs of image row row into destination->runs from index at
// (which must have room); returns their number, 0 outside the source.
int32_t RunListCopyRow(const RunList* source, RunList* destination, int32_t row, int32_t at);
// Copies row row of a, then of b, from index at and merges them; returns the
// number of runs left.
int32_t RunListMergeRow(const RunList* a, const RunList* b, RunList* destination, int32_t row, int32_t at);
// Orders runs by start.
bool RunCompareStart(const Run& a, const Run& b);
// Sorts runs[0..n) by start and merges overlapping or adjacent runs; returns
// the number left.
int32_t RunsMergeSorted(Run* runs, int32_t n);

}  // namespace tvk
