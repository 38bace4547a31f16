// Bit-parallel template distance on 12 x 12 grids: the nine 4 x 4 blocks
// packed as three 64-bit rows of three blocks, so that the pattern scores
// of an XOR are a few shifts, masks and population counts per row instead
// of nine table lookups. Gives exactly the sums of the pattern score table.
#pragma once

#include <cstdint>

#include "lang/proto_match.h"

namespace tvk {

// Rows per packed glyph; block 3r + j sits in bits 16j..16j+15 of row r as
// its big-endian block value.
inline constexpr int kTemplateRows = 3;
inline constexpr int kTemplateRowBlocks = 9;

// Packs a 12 x 12 glyph bitmap into its rows.
void TemplateRowsPack(const GlyphRecord& glyph, uint64_t rows[kTemplateRows]);

// Pattern score of the blocks of one row value (block scores summed).
inline int TemplateRowScore(uint64_t x) {
  // Vertical pairs stay inside a block (the low row of each block takes
  // nothing from the block below it); horizontal pairs stay inside a row.
  constexpr uint64_t kVertical = 0x0000FFF0FFF0FFF0ull;
  constexpr uint64_t kHorizontal = 0x0000777777777777ull;
  return __builtin_popcountll(x) + __builtin_popcountll(x & (x << 4) & kVertical) +
         __builtin_popcountll(x & ((x & kHorizontal) << 1));
}

// Distance of two packed glyphs, or some value >= limit once the middle
// row and then a second row reach it.
inline int TemplateRowsDistance(const uint64_t* a, const uint64_t* b, int limit) {
  int d = TemplateRowScore(a[1] ^ b[1]);
  if (d >= limit) return d;
  d += TemplateRowScore(a[0] ^ b[0]);
  if (d >= limit) return d;
  return d + TemplateRowScore(a[2] ^ b[2]);
}

}  // namespace tvk
