// Edge masks of pixel spans inside one byte, built once at imaging-library
// start: row r (0..8) holds r + 1 entries, entry k the byte of k one-bits
// whose lowest set bit is bit r - k. Row 8 - p, entry k is then the mask of
// k pixels from pixel p of a byte (pixel 0 is bit 7); row 8, entry k the
// mask of the byte's first k pixels.
#pragma once

#include <cstdint>

namespace tvk {

void SpanMaskTablesInit();
// Entry k of row r (0 <= k <= r <= 8); the tables must be built.
uint8_t SpanMask(int32_t row, int32_t k);

}  // namespace tvk
