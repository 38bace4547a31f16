// The fragment stream: an incremental connected-component labelling over
// the row spans that a supplier delivers row by row, left to right. Only the
// previous row's runs stay open (the front); runs that touch are joined,
// closed loops are counted, components taller than the height limit are cut,
// and finished components leave through a queue in the order they complete.
// Status records travel through the same queue: the end of a part, a zone
// change, the end of input, an abort.
#pragma once

#include <cstdint>

#include "records/fragments.h"
#include "records/span_part.h"

namespace tvk {

// Statuses a stream hands out beside the supplier's.
enum FragStreamStatus : int {
  kFragStreamZoneChange = -4,
  kFragStreamStopped = -7,
};

// Engine error raised for a supplier status the stream does not know.
inline constexpr int kErrFragStreamStatus = 1012;

// The next finished fragment in *fragment (unlinked, the caller's to free):
// 0; or a status with a null fragment (-1 no free span, -4 zone change,
// -6 end of input or abort, -8 part exhausted with more to follow).
int16_t FragStreamNext(Fragment** fragment, FragStream* stream, SpanSupplier supplier, SpanPart* part);
// Minimum width and height of the fragments handed out; negative as 0.
void FragStreamSetMinSize(int32_t width, int32_t height, FragStream* stream);
// The smallest top row among the queued fragments of the first queued
// fragment's zone; with an empty queue, among the open fragments of the
// first open element's zone; 0xFFFF when there is none.
uint16_t FragStreamMinPendingTop(const FragStream* stream);
// Frees every front element with its open fragment and every queued record
// (a stream abandoned before its end).
void FragStreamFreeFront(FragStream* stream);

// Merges the span chain b (head bHead, tail bTail) into a, both ordered by
// row and within a row by last column; *head and *tail name the result.
void SpanChainMerge(RowSpan* aHead, RowSpan* aTail, RowSpan* bHead, RowSpan* bTail, RowSpan** head,
                    RowSpan** tail);

}  // namespace tvk
