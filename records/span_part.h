// The page part that a span supplier turns into row spans, one at a time,
// for a fragment stream (records/frag_stream.h), and the supplier's
// statuses. Suppliers live with recognition (recog/span_suppliers.h).
#pragma once

#include <cstdint>

#include "tvk/row_span.h"

namespace tvk {

// What the suppliers read of a page part: packed triples (kind 0: row,
// first and last column, one byte each) between data and dataEnd, or a
// one-bit image (kind 1: rows of bytesPerRow bytes, width pixels, black 1,
// the first pixel the byte's most significant bit) read from data, or the
// zones' runs through the zone-image reader.
struct SpanPart {
  int32_t kind;
  const uint8_t* data;
  const uint8_t* dataEnd;
  const uint8_t* cursor;  // packed: the next triple; image: the current row
  bool zoneReader;        // read through the zone-image reader
  int32_t rows, bytesPerRow, width;
  int32_t bitPosition;  // of the image extractor in the current row
  int32_t xOrigin, yOrigin;
  int32_t moreParts;    // 1 when further parts follow
  int32_t altSource;    // must be 0 for packed triples
  int32_t readerState;  // 2 while reading, 0 when exhausted
};

enum SpanPartKind : int32_t {
  kSpanPartPacked = 0,
  kSpanPartBitmap = 1,
};

enum SpanSupplyStatus : int {
  kSpanDelivered = 0,
  kSpanFreeEmpty = -1,
  kSpanTryAgain = -2,
  kSpanInputEnd = -6,
  kSpanPartEnd = -8,
};

inline constexpr int32_t kSpanPartReading = 2, kSpanPartExhausted = 0;

// Delivers one span (link 0) and the zone it belongs to, or a status.
using SpanSupplier = int (*)(RowSpan** span, uint16_t* zone, SpanPart* part);

}  // namespace tvk
