// Walking a fragment's row-span chain (tvk/row_span.h) from either end: each
// span's link is the address of its predecessor XOR that of its successor.
#pragma once

#include <cstdint>

#include "tvk/row_span.h"

namespace tvk {

// Visits the spans of f from its first (top) span, or from its last when
// fromBottom, until visit returns false.
template <class Visit>
void SpanChainWalk(const Fragment* f, bool fromBottom, Visit visit) {
  uintptr_t previous = 0;
  const RowSpan* span = fromBottom ? f->lastSpan : f->firstSpan;
  while (span) {
    if (!visit(*span)) return;
    const uintptr_t here = reinterpret_cast<uintptr_t>(span);
    span = reinterpret_cast<const RowSpan*>(span->link ^ previous);
    previous = here;
  }
}

}  // namespace tvk
