// The span pool: the page's one supply of row-span records (one per black
// run of a row) with its free list, and the span chains that fragments keep.
//
// Link form (shared with page preparation's strip reader and the block
// cursor): a span's link is the XOR of the 64-bit addresses of its previous
// and next span in the chain that holds it, 0 standing for "none". A chain
// is named by its two end spans; the head's link is its successor's
// address, the tail's its predecessor's, a lone span's link is 0. Walking a
// chain needs the address one came from (RowSpanStep).
//
// Spans come in blocks of n (kInitSpanBlock) and n / 4 records, at most
// 64 extra blocks; the free list takes spans at its head and gets them back
// at its tail. Block sizes are sizeof(RowSpan) per record.
#pragma once

#include <cstdint>

#include "tvk/row_span.h"

namespace tvk {

inline constexpr int kSpanPoolExtraBlocks = 64;

struct SpanPoolControl {
  RowSpan* firstBlock;
  int32_t spanCount;
  int64_t byteSize;
  int32_t freeCount;
  int32_t freeFloor;
};

// The neighbour of span reached from the neighbour from (null at an end).
inline RowSpan* RowSpanStep(const RowSpan* span, const RowSpan* from) {
  return reinterpret_cast<RowSpan*>(span->link ^ reinterpret_cast<uintptr_t>(from));
}
inline uintptr_t RowSpanAddr(const RowSpan* span) { return reinterpret_cast<uintptr_t>(span); }

// Creates the variable-size pool "spanpool" at engine start (the pools of
// an earlier start are gone) and empties the control record.
void SpanPoolCreate();
// The page's first block: kInitSpanBlock spans (default 60,000), free
// floor kInitSpanFloor, all of it the free list. Null when memory fails.
SpanPoolControl* SpanPoolAlloc();
// Adds an extra block of kInitSpanBlock / 4 spans to the free list.
// 1, or 0 when 64 extra blocks exist already or memory fails.
uint16_t SpanPoolGrow();
// The most spans the pool can hold once every extra block exists.
int64_t SpanPoolCapacityMax();
// Frees every block and clears the control record (per-page reset).
void SpanPoolFree();
// The control record (counts are 0 while no block exists).
const SpanPoolControl& SpanPoolState();

// Links n >= 2 consecutive spans into one chain in address order.
void RowSpanXorLinkBlock(RowSpan* block, int32_t n, RowSpan** head, RowSpan** tail);
// Gives one span back at the free tail (only while a first block exists).
void RowSpanRelease(RowSpan* span);
// Gives a chain back at the free tail and adds its length to the free count;
// nothing for a null head or without a first block.
void RowSpanReleaseChain(RowSpan* head, RowSpan* tail);
// Length and tail of the chain from head; 0 and null for a null head.
int32_t RowSpanChainCount(RowSpan* head, RowSpan** tail);

// Free-list access for the callers that take spans directly.
RowSpan* RowSpanFreeHead();
// Replaces the free head (its link must already name only its successor);
// a null head empties the list.
void RowSpanSetFreeHead(RowSpan* span);
void RowSpanFreeCountSub(int32_t n);
int32_t RowSpanFreeCount();
// Takes the free head off the list (link cleared); null when empty.
RowSpan* RowSpanTake();

}  // namespace tvk
