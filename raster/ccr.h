// Connected-component extraction: the raster layer's face of the imaging
// library's whole-image labellers. CcrExtract labels a box of a RastImage
// and collects one CcrComponent per black component (optionally with its
// runs as a RunList) in a CcrSet that owns three memory-manager pools. All
// coordinates are buffer coordinates of the source bitmap (image column +
// left margin, image row + top margin). Unlike a silently partial result,
// a set records why labelling stopped early in its status.
#pragma once

#include <cstdint>

#include "core/run_list.h"
#include "raster/rast_image.h"
#include "raster/rast_status.h"
#include "tvk/ipsruns.h"

namespace tvk {

// Set status: labelling completed (kRastOk); stopped without memory
// (kRastNoMemory); cancelled; a component had more runs than a RunList
// holds (kRastTooManyRuns; its run info is null).
inline constexpr int32_t kCcrCancelled = 13;

struct CcrComponent {
  uint32_t index;                // the set's count when it was added
  uint16_t x, y, width, height;  // box, top-left corner in buffer coordinates
  uint32_t pixels;
  uint16_t seedX, seedY;  // first pixel of the run that started it; 0xFFFF with runs
  uint32_t runCount;
  RunList* runs;  // the component's runs (buffer coordinates), or null
  CcrComponent* next;
};

// Filter: (x, y, width, height, pixels, runs, seed x, seed y, run chain,
// user value); a component is kept only when it returns 1.
using CcrFilterFn = int (*)(int32_t x, int32_t y, int32_t width, int32_t height, int64_t pixels, int32_t runs,
                            int32_t seedX, int32_t seedY, IpsLabelRun* chain, uint32_t value);

struct CcrSet {
  int componentPool;  // CcrComponent records, 64 per block
  int runInfoPool;    // RunList headers, 0 without runs
  int variablePool;   // run and row-start arrays, 0 without runs
  uint32_t count;
  RastImage image;          // copy of the source header (bits not copied)
  uint16_t x0, y0, x1, y1;  // labelled box, inclusive
  CcrComponent* first;
  CcrComponent** tail;  // next-pointer of the last component
  uint16_t withRuns;
  int32_t connectivity;  // 0: 4-connected, 1: 8-connected
  CcrFilterFn filter;
  uint32_t filterValue;
  int32_t status;  // kRastOk, or why the set may be partial
};

// Labels the inclusive box {x0, y0, x1, y1} (buffer coordinates; null: the
// image area) with connectivity 0 (4) or 1 (8); keepRuns 1 also keeps each
// component's runs. The set is allocated from the current lifetime pool;
// null when the bitmap, box or connectivity is bad or the set or its pools
// cannot be had. The bitmap is handed back in the order it came in.
CcrSet* CcrExtract(RastImage* bitmap, const uint16_t* box, int32_t connectivity, int32_t keepRuns,
                   CcrFilterFn filter, uint32_t filterValue);
// Read position over a RunList: the current run and run-list row index.
struct RunListCursor {
  const Run* runs;
  const uint16_t* rowStarts;
  const Run* current;
  int32_t row;
  int32_t firstRow, runCount, rowCount;
};
// A cursor at the start of the whole list.
RunListCursor RunListCursorMake(const RunList& list);

// What region extraction needs from the layers above: whether the page run
// should stop (asked every 600 rows) and the labeller's allocator. The
// caller installs them; until then nothing stops and the labeller takes
// memory through the imaging context.
struct CcrHooks {
  int (*abortArmed)();
  IpsBlockAllocFn alloc;
  IpsBlockFreeFn free;
};
// Installs the hooks; null entries fall back to the defaults.
void CcrHooksSet(const CcrHooks& hooks);

// Labels only the pixels inside a region given as a run list at a coarser
// scale: run-list row R covers image rows (R + yOffset) << yShift up to the
// next, run [s, e] image columns (s + xOffset) << xShift to ((e + xOffset)
// << xShift) + 2^xShift - 1. Rows from the cursor's row on, cut at the
// image's bottom; the cursor is advanced through the rows read. white 1
// labels the region's white pixels instead. Null for a bad bitmap or
// arguments, or when the set cannot be had; the set's status tells a
// cancellation or a lack of memory (its components are those found before).
CcrSet* CcrExtractRegion(RastImage* bitmap, RunListCursor* cursor, int32_t xShift, int32_t yShift,
                         int32_t xOffset, int32_t yOffset, int32_t connectivity, int32_t keepRuns,
                         CcrFilterFn filter, uint32_t filterValue, int32_t minWidth, int32_t minHeight,
                         int32_t white);
// CcrExtractRegion over the runs of the mask bitmap (its image rows and
// columns taken as run-list rows and columns).
CcrSet* CcrExtractBitmapRuns(RastImage* bitmap, RastImage* mask, int32_t xShift, int32_t yShift,
                             int32_t xOffset, int32_t yOffset, int32_t connectivity, int32_t keepRuns,
                             CcrFilterFn filter, uint32_t filterValue, int32_t minWidth, int32_t minHeight,
                             int32_t white);

// Destroys the set's pools and frees it; null does nothing.
void CcrFree(CcrSet* set);
// Draws the component's runs: mode 1 with its box corner at the bitmap's
// first image pixel, otherwise at its own place in a bitmap with the
// source's margins. 0, or kRastBadArgument without run info.
int CcrDrawComponent(const CcrComponent* component, RastImage* bitmap, int32_t mode);

// Fills list with a labeller run chain (newest first) of a component of
// rows rows starting at buffer row firstRow, arrays from pool. 0; kRastTooManyRuns (list
// left empty) for more than 65,535 runs; kRastNoMemory without memory.
int RunListFromRunInfo(RunList* list, const IpsLabelRun* chain, int32_t rows, int32_t runs, int32_t firstRow,
                       int pool);

// Draws a labeller run chain (newest first) of a component of rows rows
// starting at buffer row firstRow through a temporary RunList in the current
// lifetime pool, placed and scaled as RastDrawRuns does. 0; kRastTooManyRuns for more than
// 65,535 runs and kRastNoMemory without memory (nothing drawn).
int CcrDrawRunInfo(const IpsLabelRun* chain, RastImage* bitmap, int32_t rows, int32_t runs, int32_t firstRow,
                   int32_t originX, int32_t originY, int32_t xShift, int32_t yShift);

// Module-wide pool-name counter: advanced once per set, 1 .. 1000 then 0.
int32_t CcrPoolCounterNext();
int32_t CcrPoolCounterGet();

}  // namespace tvk
