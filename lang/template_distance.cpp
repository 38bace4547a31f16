// Packing of glyph bitmaps into the rows of the bit-parallel distance.
#include "lang/template_distance.h"

namespace tvk {

void TemplateRowsPack(const GlyphRecord& glyph, uint64_t rows[kTemplateRows]) {
  for (int r = 0; r < kTemplateRows; ++r) {
    rows[r] = 0;
    for (int j = 0; j < kTemplateRows; ++j) {
      const int k = 3 * r + j;
      const uint64_t block = static_cast<uint64_t>(glyph.bits[2 * k]) << 8 | glyph.bits[2 * k + 1];
      rows[r] |= block << (16 * j);
    }
  }
}

}  // namespace tvk
