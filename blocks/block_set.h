// Blocks of a region: the decomposition parameters, the block set stored as
// kRpBlockSet (the region's component source is kRpSpanSource), the
// blocks (one text line each, with its components and measures), the
// per-region glue that builds, caches and clears them, and the driver that
// runs skew, gap finder, strip analyser and block passes in order.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "blocks/block_stats.h"
#include "blocks/span_objects.h"

namespace tvk {

// Eleven words from the page resolution (see BlockDecompParamsFill).
struct BlockDecompParams {
  int32_t words[11];
  int32_t xDpi() const { return words[0]; }
  int32_t yDpi() const { return words[1]; }
  int32_t maxHeight() const { return words[3]; }
  int32_t minHeight() const { return words[5]; }
  int32_t speckSize() const { return words[7]; }
};
// Fills the words from the resolution: x, y, 0, y*2000/1000, x*40/1000,
// y*40/1000, x*6/1000, y*6/1000, 2000, 40, 6.
void BlockDecompParamsFill(BlockDecompParams* params, int32_t xDpi, int32_t yDpi);
const BlockDecompParams& BlockDecompParamsGet();

struct DpiPair {
  int32_t x = 300, y = 300;
  void Set(int32_t nx, int32_t ny) { x = nx, y = ny; }
};

struct BlockSet;

// One section of a region, in practice one text line. Measures are in
// sheared rows (rows plus each component's deskew shift).
struct Block {
  Block(int32_t start, int32_t end);
  ~Block();
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  // Box, baseline, text height and stroke measures from the components.
  void ComputeStats(BlockSet* set, float angle);

  SpanRect box;
  BlockStats stats;
  SpanList components;                                           // by left edge: what recognition receives
  SpanList specks;                                               // small components kept beside the line
  SpanList attached;                                             // specks near a component of the line
  SpanList secondary;                                            // rule pieces of the line
  std::vector<SpanList::Items::iterator> lineMarks, extraMarks;  // segment starts in components
  int region = 0;
  int32_t lo = 0, hi = 0, start = 0, end = 0, firstLeft = 0, lastRight = 0, crowdedSpecks = 0;
  int32_t measured = 0, minTop = 0, maxBottom = 0, baseRow = 0, topRow = 0, bodyHeight = 0;
  int32_t strokeWidthMean = 0, strokeHeightMean = 0;
};

// Blocks from the engine allocator; destroyed with DestroyBlock.
Block* BlockCreate(int32_t start, int32_t end);
void BlockDestroy(Block* block);

// The blocks of a region in decomposition order.
struct BlockSet {
  using Blocks = std::list<Block*>;
  BlockSet() = default;
  // Destroys the blocks when the set owns them.
  ~BlockSet();
  BlockSet(const BlockSet&) = delete;
  BlockSet& operator=(const BlockSet&) = delete;
  Blocks blocks;
  DpiPair dpi;
  uint8_t ownsBlocks = 1;
};

// BlockLinePass on every block of the set in order; 0.
int BlockSetLinePass(BlockSet* set, int32_t xDpi, int32_t yDpi);
// Moves dust out of the line into specks, rescues specks near a component
// into attached, and empties the histograms.
void BlockLinePass(Block* block, int32_t xDpi, int32_t yDpi);
// Moves the component at node of components to the end of specks, keeping
// the mark lists valid.
void BlockRemoveSpan(Block* block, SpanList::Items::iterator node);

// A position among a block's line marks: mark == lineMarks.size() stands
// past the last mark.
struct SpanListCursor {
  const Block* block;
  size_t mark;
};
SpanListCursor SpanListCursorMake(const Block* block, size_t mark);
SpanListCursor SpanListCursorEnd(const Block* block);
// Empties the vector and appends the components of the segment that starts
// at the cursor's mark, up to the next mark or the end of the line; returns
// the segment's bounding box.
SpanRect SpanVectorAssignFromCursor(SpanVector* vector, const SpanListCursor& cursor);

// The region's set, decomposing the region on first demand; null when the
// set cannot be allocated (the null is stored, so no second attempt).
BlockSet* RegionGetBlockSet(int region);
// The region's component source (kRpSpanSource), made on first demand.
SpanSource* RegionGetSpanSource(int region);
// A source over the region's run list on the allocator's bitmap.
SpanSource* SpanSourceCreateForRegion(int region, SpanAllocator* allocator);
// Clears kRpBlockSet and kRpSpanSource of every region when an invalidation is pending.
void RegionObjectsEnsureValid();
void RegionObjectsMarkValid();
bool RegionObjectsValid();
// The page allocator (null before a page is declared).
SpanAllocator* PageSpanAllocator();

// Decomposes the chosen components of a region into set.
void BlockDecomposeDriver(const BlockDecompParams& params, int region, SpanVector* components,
                          SpanSource* source, BlockSet* set);
// Components beyond an odd number of child-region separators get bit 7.
void BlockSetMarkSeparated(int region);
// Sorted right edges of the linked child regions whose box holds the middle
// of rowA and rowB strictly inside its row range.
void RegionChildSeparatorsAt(int region, std::vector<int32_t>* positions, int32_t rowA, int32_t rowB);

// The cursor stops walking a set that is being destroyed (it then reports
// no further region until it is given a new source).
void BlockCursorForgetSet(const BlockSet* set);

// Whether to decompose a cleaned set: false keeps the plain set; true when
// selected holds the text-like components (dropped the rest), chosen by
// stroke-edge smoothness where the page's picture masks cover the region.
bool SelectComponents(SpanSource* source, int region, SpanVector* plain, SpanVector* selected,
                      SpanVector* dropped, int32_t xDpi, int32_t yDpi);

}  // namespace tvk
