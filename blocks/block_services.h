// Services of region block decomposition that the page steps, page
// preparation and text recognition call: the per-page parameters and
// allocator, the clearing of the regions' cached decompositions, and the
// block cursor through which recognition pulls text lines, with the line
// sink to which it hands each block.
#pragma once

#include <cstdint>

#include "blocks/block_stats.h"
#include "core/run_list.h"
#include "core/strip_iter.h"
#include "tvk/row_span.h"

namespace tvk {

// Where the cursor hands each block: its fragment chain (ordered by left
// column), flags and measures. The sink takes the chain in every case and
// answers 0, or a negative code after freeing it when the line cannot be
// made. Engine start installs text recognition's line builder; without a
// sink the chain is freed and the block fails.
using BlockLineSink = int (*)(Fragment* chain, int flags, const BlockStats* measures);
void BlockLineSinkSet(BlockLineSink sink);

// Clears every region's decomposition, fills the parameters from the page
// resolution and registers the block-set destructor (its result).
int BlockDecompParamsInit(int32_t xResolution, int32_t yResolution);
// The page allocator over the page bitmap (replacing an old one); registers
// the source destructor and answers its result.
int PageSpanAllocatorCreate(const uint8_t* bits, int32_t stride, int32_t width, int32_t height,
                            int32_t xResolution, int32_t yResolution);
// Destroys the page allocator, if any.
void PageSpanAllocatorDestroy();
// Components the regions set aside as noise, picture dots or solid blocks
// since the engine was loaded (a running count: callers take differences).
int32_t PageNoiseComponents();
// Sets kRpBlockSet and kRpSpanSource (the block set and the source) of
// every region to null; RegionObjectsClear of one region.
void RegionObjectsClearAll();
void RegionObjectsClear(int region);
// The next request for a block set first discards every region's objects.
void RegionObjectsInvalidate();
// While suppressed (from BlockCursorSuppressOn to BlockCursorSuppressOff)
// the cursor keeps finished blocks and regions' objects.
void BlockCursorSuppressOn();
void BlockCursorSuppressOff();

// The page image a zone's components are labelled from.
struct PageImageContext {
  const uint8_t* bits;
  int32_t stride, width, height;
  int32_t xResolution, yResolution;
};
// A zone's run list (the caller's) at a coarser scale than the page: list
// row r covers page rows r << yShift .. ((r + 1) << yShift) - 1, and columns
// likewise with xShift.
struct ZoneRunSource {
  RunList* runs;
  uint16_t xShift, yShift;
};
// How much of the zone's components behaves like text set on lines (first)
// and how decisive that is (second), percentages; 0 and 0 when no component
// can be labelled.
void ZoneLayoutScores(const PageImageContext& page, const ZoneRunSource& zone, int* first, int* second);

// Result codes of BlockCursor::Next.
enum BlockCursorCode : int {
  kCursorLine = 0,        // a block was consumed; call again
  kCursorShort = -1,      // no line now: row spans short (retry) or the supply stopped
  kCursorRegionEnd = -4,  // the region has no further block; moved to the next region
  kCursorDone = -6,       // no further region
};

// The single cursor through which recognition pulls text-line blocks.
class BlockCursor {
 public:
  // Takes its regions from the iterator (which must stay in place) and
  // fetches the first one: 1, or 0 when there is none.
  static int SetSource(const StripIter& iterator);
  // One step: a block's fragment chain to the line builder, or a code.
  static int Next();
};

// BlockCursor::Next with the caller's bound on retries: after 3 results of
// -1 in a row without any rise in the free span count the abort bit is set.
int BlockCursorPull();

}  // namespace tvk
