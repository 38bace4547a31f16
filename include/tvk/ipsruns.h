// Imaging library: run finders over 1-bit rows, the fixed-size block pools,
// and the one-pass connected-component labeller that works on the black
// runs of each row (whole image, or band by band through an IpsLabeler).
//
// Rows follow the library's layout (ipslib.h). Columns count pixels from a
// row's first pixel; finders examine the columns start..limit inclusive. A
// run cut by the limit ends at the limit; a run begun before start is
// reported from start.
//
// Labelling keeps the previous and the current row as chains of run nodes
// and reports each component as soon as no run of the next row continues
// it: by bottom row ascending, then left to right. All nodes and records
// come from block pools, so no per-run allocation reaches the allocator.
// Blocks are never moved, so pools and labellers carry no relocation ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk {

// ---- Block pools -------------------------------------------------------------

// Allocation callbacks of a pool: allocate(context, bytes, relocatable flag)
// returns the block or null; free(context, block, bytes).
using IpsBlockAllocFn = void* (*)(IpsContext* ctx, size_t bytes, int relocatable);
using IpsBlockFreeFn = void (*)(IpsContext* ctx, void* block, size_t bytes);

// One block of a fixed-size pool; the first block is the pool handle. The
// elements follow the header; a free element's first word links to the next.
struct IpsBlockPool {
  IpsBlockPool* nextBlock;  // next block of this pool, null at the end
  void* freeHead;           // first free element
  int32_t elementSize;
  int32_t elementsPerBlock;
  int32_t relocatable;  // passed to the allocate callback for every block
  IpsBlockAllocFn alloc;
  IpsBlockFreeFn free;
};

// Creates a pool whose first block holds elementsPerBlock elements of
// elementSize bytes (at least a pointer), all free in address order.
// 1 when the block cannot be allocated, 2 for bad sizes or callbacks.
IpsStatus IpsBlockPoolCreate(IpsContext* ctx, IpsBlockPool** pool, int32_t elementSize,
                             int32_t elementsPerBlock, int relocatable, IpsBlockAllocFn alloc,
                             IpsBlockFreeFn free);
// Hands out a free element (not cleared). Before the last free element goes,
// a new block is chained after the first; when it cannot be made the out
// argument is null, the free list is unchanged and 1 is returned.
IpsStatus IpsBlockAlloc(IpsContext* ctx, IpsBlockPool* pool, void** element);
// Returns *element to the free list and clears the caller's pointer.
IpsStatus IpsBlockFree(IpsContext* ctx, IpsBlockPool* pool, void** element);
// Frees every block of the pool and clears the handle; a null handle is a no-op.
IpsStatus IpsBlockPoolDestroy(IpsContext* ctx, IpsBlockPool** pool);
// Callbacks through the context's class-0 allocate and free entries; a null
// context yields null or does nothing.
void* IpsBlockAllocDefault(IpsContext* ctx, size_t bytes, int relocatable);
void IpsBlockFreeDefault(IpsContext* ctx, void* block, size_t bytes);

// ---- Run nodes and components -------------------------------------------------

struct IpsLabelComp;

// One run of a row list. Columns are inclusive; a node whose first column is
// kIpsRunEnd or more ends the row (nodes after it are spares).
struct IpsLabelRun {
  IpsLabelRun* link;
  int16_t first, last;
  IpsLabelComp* comp;  // component the run belongs to, null for none yet
};
inline constexpr int16_t kIpsRunEnd = 32752;
inline constexpr int16_t kIpsRunHead = -32752;

// One component under construction.
struct IpsLabelComp {
  IpsLabelComp* merged;  // record this one was merged into, null for a root
  int32_t left, top, right;
  int32_t references;  // run nodes whose component link leads here
  int64_t pixels;
  int32_t runs;
  int32_t seedX, seedY;  // first pixel of the run that created the record
  IpsLabelRun* oldest;   // run chain (run-chain variants): the top row's leftmost run
  IpsLabelRun* newest;   // the chain's first node: the bottom row's rightmost run (while
                         // the component grows, the labeller's per-row marks)
};

// ---- Run finders -------------------------------------------------------------

// The first run of the colour (0 white, other black) with a pixel in
// start..limit: 0 with its first and last column, or 10 with both 0.
IpsStatus IpsNextRun(IpsContext* ctx, const void* row, int32_t limit, int32_t start, int32_t colour,
                     int32_t* runStart, int32_t* runEnd);
// One black run as a pair of columns, each plus the caller's offset.
struct IpsRunPair {
  int32_t first, last;
};
// Writes the black runs of start..limit in order and stores the address past
// the last pair. 7 when they exceed capacity (the pairs that fit are written,
// end is not stored); 2 for a null row or array, or capacity below 1.
IpsStatus IpsRowRuns(IpsContext* ctx, const void* row, int32_t limit, int32_t start, IpsRunPair* pairs,
                     int32_t capacity, int32_t offset, IpsRunPair** end);
// Writes the black runs of start..limit (limit below kIpsRunEnd) into the
// chain from first, taking missing nodes from runPool, and ends it with an
// end node. 2 for a null node or pool or a bad limit; 1 when no node can be had.
IpsStatus IpsRowRunChain(IpsContext* ctx, const void* row, int32_t limit, int32_t start, IpsLabelRun* first,
                         IpsBlockPool* runPool);

// Run iterator: feeds IpsRowRunChain row after row; usable as the labeller's
// row callback with the iterator as the row argument.
struct IpsRunIter {
  const uint8_t* row;
  int32_t stride;  // bytes added after each row
  int32_t start, limit;
};
// Stores sizeof(IpsRunIter); 2 when size is null.
IpsStatus IpsRunIterSize(IpsContext* ctx, size_t* size);
// Fills the iterator; 2 when it is null.
IpsStatus IpsRunIterInit(IpsContext* ctx, IpsRunIter* iter, const void* row, int32_t start, int32_t limit,
                         int32_t stride);
// Reads the iterator's row into the chain, then advances it; a failure of
// the reader is returned and the row not advanced. 2 for null arguments.
IpsStatus IpsRunIterNext(IpsContext* ctx, void* iter, IpsLabelRun* first, IpsBlockPool* runPool);

// ---- Labelling ---------------------------------------------------------------

// Row callback: writes one row's black runs (increasing, disjoint, at least
// one white pixel apart, component links null) into the chain from first,
// reusing its nodes and taking new ones from runPool, and ends it with an end
// node. Returns 0, or a status that stops the labelling.
using IpsRowFn = IpsStatus (*)(IpsContext* ctx, void* rowArgument, IpsLabelRun* first, IpsBlockPool* runPool);
// Component callbacks (image coordinates); non-zero stops the labelling with
// 13 and is stored in the caller's result slot. The run chain (newest run
// first) is valid only during the call; a component of more than
// kIpsChainMaxRuns runs comes without it (null), its runs freed as it grows,
// so a page-wide picture component holds no more memory than a row pair.
inline constexpr int32_t kIpsChainMaxRuns = 65535;
using IpsCompFn = int (*)(IpsContext* ctx, void* user, int32_t left, int32_t top, int32_t width,
                          int32_t height, int64_t pixels, int32_t runs, int32_t seedX, int32_t seedY);
using IpsCompRunsFn = int (*)(IpsContext* ctx, void* user, int32_t left, int32_t top, int32_t width,
                              int32_t height, int64_t pixels, int32_t runs, IpsLabelRun* newest);

// Labels the rectangle (x0, y0, width, height) of the image whose row 0
// starts at bits; slack 0 is 4-, 1 is 8-connectivity. Components smaller than
// the minimum width or height are dropped. 0, 1 (no memory), 2 (slack above 1,
// null bits or callback, columns beyond kIpsRunEnd), 13 (stopped by the
// callback, its value in *result). Nothing outlives the call.
IpsStatus IpsLabelComponents(IpsContext* ctx, const void* bits, int32_t stride, int32_t x0, int32_t y0,
                             int32_t width, int32_t height, int32_t minWidth, int32_t minHeight,
                             int32_t slack, void* user, IpsCompFn callback, int* result);
IpsStatus IpsLabelComponentsRuns(IpsContext* ctx, const void* bits, int32_t stride, int32_t x0, int32_t y0,
                                 int32_t width, int32_t height, int32_t minWidth, int32_t minHeight,
                                 int32_t slack, void* user, IpsCompRunsFn callback, int* result);

// Incremental labeller: pools and the two row lists kept between calls.
struct IpsLabeler {
  IpsBlockPool* compPool;
  IpsBlockPool* runPool;
  IpsLabelRun* rowA;
  IpsLabelRun* rowB;
  IpsBlockAllocFn alloc;
  IpsBlockFreeFn free;
};

// Makes a labeller whose object and (relocatable) pools come from the
// callbacks. 1 on allocation failure (nothing is left allocated, the handle
// is not set); 2 for a null out pointer or callback.
IpsStatus IpsLabelerCreate(IpsContext* ctx, IpsLabeler** labeler, IpsBlockAllocFn alloc, IpsBlockFreeFn free);
// Destroys the pools and the object and clears the handle; null is a no-op.
IpsStatus IpsLabelerDestroy(IpsContext* ctx, IpsLabeler** labeler);
// Labels rows firstRow .. firstRow + rowCount - 1 from the row callback, then
// one empty row, so every component ends within the call. 13 with the
// callback's value in *rowResult or *compResult when a callback stops it;
// 2 for slack above 1, a null labeller, pool or callback. A negative row
// count does nothing. A labelling that stops or fails midway gives the
// labeller fresh pools and row lists, so the next one starts clean (when
// they cannot be had, later calls return 2).
IpsStatus IpsLabelerFeedRows(IpsContext* ctx, IpsLabeler* labeler, int32_t firstRow, int32_t rowCount,
                             int32_t minWidth, int32_t minHeight, int32_t slack, void* rowArgument,
                             IpsRowFn rowCallback, int* rowResult, void* user, IpsCompFn callback,
                             int* compResult);
IpsStatus IpsLabelerFeedRowsRuns(IpsContext* ctx, IpsLabeler* labeler, int32_t firstRow, int32_t rowCount,
                                 int32_t minWidth, int32_t minHeight, int32_t slack, void* rowArgument,
                                 IpsRowFn rowCallback, int* rowResult, void* user, IpsCompRunsFn callback,
                                 int* compResult);

}  // namespace tvk
