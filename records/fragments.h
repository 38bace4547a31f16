// Fragments (tvk/row_span.h): one connected piece of black pixels held as
// the chain of its row spans, the record that recognition reads text from.
// This file holds the fragment pools, the page fragment stream's record and
// initialiser and the recognition resolution.
#pragma once

#include <cstdint>

#include "records/frag_status_bits.h"
#include "records/span_pool.h"
#include "tvk/row_span.h"

namespace tvk {

struct FragStream;

// One open run of the previous row of a fragment stream.
struct FragFront {
  FragFront* next;
  FragFront* previous;
  FragFront* ring;      // the next element of the same open fragment (circular)
  FragFront* ringBack;  // the previous one, so that an element leaves in constant time
  struct IFrag* open;
  int16_t left, right;
  int16_t leftSplitRow, rightSplitRow;
};

// One open fragment of a fragment stream.
struct IFrag {
  RowSpan* newest;
  RowSpan* oldest;
  uint32_t pixelCount;
  int16_t left, right;
  uint16_t zoneId, loops;
  int16_t spanCount;
  uint16_t flags;
};

// The front is a list ordered by column that ends at the sentinel; the
// first element's previous is null.
struct FragStream {
  FragFront* frontHead;
  FragFront sentinel;
  FragFront* position;
  Fragment* readyHead;
  Fragment* readyTail;
  int32_t pixelCount;
  uint32_t mode;  // 0 four-connected, else eight-connected
  int16_t minLength, minHeight, minWidth;
  int16_t currentRow, lastOldRight;
  uint16_t zoneId;
};

// Creates the span pool and the "front", "ifrag" and "fragment" pools at
// engine start.
void FragmentPoolsCreate();
// An uncleared fragment record; null when memory fails.
Fragment* FragmentAlloc();
// Gives the fragment's span chain back to the free list and frees the
// record; null is ignored.
void FragmentFree(Fragment* fragment);
// FragmentFree on every fragment of a chain linked by next.
void FragmentChainFree(Fragment* chain);
// Records of the "front" and "ifrag" pools (uncleared; null when memory
// fails) and their release.
FragFront* FragFrontAlloc();
void FragFrontFree(FragFront* element);
IFrag* IFragAlloc();
void IFragFree(IFrag* fragment);
// Clears the stream: empty front (the sentinel at 32767), empty queue,
// current row and last old right -32767, zone 0, the mode; minimum length 0
// on a low-resolution page else 1, minimum height and width 2.
void FragStreamInit(FragStream* stream, uint32_t mode);
// Stores recognition's resolution and derives the resolution limits.
void FragSetResolution(int xResolution, int yResolution);

}  // namespace tvk
