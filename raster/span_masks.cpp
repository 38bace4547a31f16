// Edge masks of byte spans.
#include "raster/span_masks.h"

namespace tvk {
namespace {

uint8_t g_rows[9][9];

}  // namespace

void SpanMaskTablesInit() {
  for (int r = 0; r <= 8; ++r)
    for (int k = 0; k <= r; ++k) g_rows[r][k] = static_cast<uint8_t>(((1u << k) - 1) << (r - k));
}

uint8_t SpanMask(int32_t row, int32_t k) { return g_rows[row][k]; }

}  // namespace tvk
