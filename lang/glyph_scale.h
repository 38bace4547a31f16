// Shared services of the template classifier that the shape-file loader
// builds: the 64 Ki-entry score table of 4 x 4 cell-block patterns and the
// area-coverage glyph-scaling context with its ink threshold tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk {

// ---- Block pattern scores ----------------------------------------------------
// A block value v holds 4 rows of 4 cells, row 0 in bits 15..12 and column 0
// in each row's most significant bit. score(v) = set cells + vertically
// adjacent set pairs + horizontally adjacent set pairs within a row.

// The score of block value v by that definition (the table's reference).
int PatternScoreOf(uint16_t v);
// Builds the table: 0 or -130. With kStateRasterCodePath = 1 the scores are
// stored byte-swapped, so a lookup by the two stored bytes of a block read
// as a little-endian number yields the score of the block value.
int PatternTableBuild();
void PatternTableFree();
// The table (65,536 entries), null before PatternTableBuild.
const uint8_t* PatternTable();
// True when the table's lookups yield the scores of big-endian block values
// (the layout built while the raster code path is 1).
bool PatternTableScoresBigEndian();

// ---- Glyph-scaling context ---------------------------------------------------
inline constexpr int kGlyphInkSteps = 100;
inline constexpr int kGlyphScaleTargetCap = 24;
// Sources of at least this many rows use threshold table B.
inline constexpr int kGlyphScaleTallRows = 50;

// Per-target-index record of one axis: first source pixel and its overlap,
// first and count of the wholly covered source pixels, last source pixel and
// its overlap, and a spare word.
struct GlyphAxisSpan {
  int32_t first, firstOverlap, innerFirst, innerCount, last, lastOverlap, spare;
};

struct GlyphScaleCtx {
  int32_t targetCapacity;  // entries of each span array - 1
  GlyphAxisSpan* spansX;   // targetCapacity + 1 records each
  GlyphAxisSpan* spansY;
  size_t workBytes;                    // size of work
  uint8_t* work;                       // the fill's scratch: column sums, column windows, padded rows
  int16_t thresholdA[kGlyphInkSteps];  // per mille, sources under 50 rows
  int16_t thresholdB[kGlyphInkSteps];  // per mille, taller sources
};

// Creates the engine's context, replacing an existing one: 0 or -130.
int GlyphScaleCtxCreate();
void GlyphScaleCtxFree();
// The engine's context, null before GlyphScaleCtxCreate.
GlyphScaleCtx* GlyphScaleContext();
// Grows the span arrays to hold targets of targetLength pixels per axis and
// the work bytes to at least workBytes: 0 or -130.
int GlyphScaleCtxReserve(GlyphScaleCtx* ctx, int32_t targetLength, size_t workBytes);

}  // namespace tvk
