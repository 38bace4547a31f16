// Records of text recognition that the engine core's run-list conversion
// reads: a fragment (one connected piece of ink) and the chain of its row
// spans. Only the fields other layers rely on are defined here.
#pragma once

#include <cstdint>

#include "tvk/types.h"

namespace tvk {

// One horizontal black run of a fragment. link is the address of the
// previous span XOR that of the next (0 beyond either end).
struct RowSpan {
  uintptr_t link;
  int16_t row;
  int16_t first;  // first column, inclusive
  int16_t last;   // last column, inclusive
};

// The span chain is ordered by row, one span per black run, on consecutive
// rows, and reachable from either end.
struct Fragment {
  Box box;
  Fragment* next;
  RowSpan* firstSpan;
  RowSpan* lastSpan;
  uint32_t pixelCount;
  uint16_t status;  // FragStatusBits (records/frag_status_bits.h)
  uint16_t zoneId;  // the region the spans came from
  uint16_t loops;   // holes; the size word the adaptive dictionary sums
};

}  // namespace tvk
