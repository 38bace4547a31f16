// Shape extremes: the profile of a chunk-like shape seen from two opposite
// sides, one entry per column (first and last black row) or per row (first
// and last black column) of its box. Positions nothing reached keep
// {32767, 0}. Arrays come from MemAlloc; the caller frees them (MemFree).
#pragma once

#include <cstdint>

#include "records/chunk.h"

namespace tvk {

struct Extreme {
  int16_t min, max;
};

// n zeroed entries, null when memory fails or n < 1.
Extreme* ExtremesArrayNew(int n);
// One entry per column of the shape's box: its first and last black row.
Extreme* ShapeRowExtremes(const Schunk* shape);
// One entry per row of the shape's box: its first and last black column.
Extreme* ShapeColumnExtremes(const Schunk* shape);

}  // namespace tvk
