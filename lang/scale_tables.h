// Tables built when a shape file is loaded: the 64 Ki-entry score table of
// 4 x 4 cell patterns that template distances are summed from, and the
// glyph-scaling context with its work arrays and ink-threshold tables.
#pragma once

#include <cstdint>

namespace tvk {

// How one target pixel of an axis covers the source pixels on the common
// scale: the first source pixel touching it and its overlap, the source
// pixels lying wholly inside it, and the last one with its overlap (0 when
// first and last coincide).
struct GlyphAxisStep {
  int32_t first, firstOverlap;
  int32_t innerFirst, innerCount;
  int32_t last, lastOverlap;
  int32_t spare;
};

inline constexpr int kGlyphScaleTableSize = 100;
inline constexpr int kGlyphScaleSourceStart = 200;
inline constexpr int kGlyphScaleTargetStart = 24;

struct GlyphScaleCtx {
  int32_t sourceCapacity;
  int32_t* sourceWork;      // sourceCapacity + 1 entries
  int32_t targetCapacity;
  int32_t* targetWork;      // targetCapacity + 1 entries
  GlyphAxisStep* xSteps;    // targetCapacity + 1 records per axis
  GlyphAxisStep* ySteps;
  // Per-mille ink thresholds by ink percentage: A for sources under 50
  // rows, B for taller ones.
  int16_t tableA[kGlyphScaleTableSize];
  int16_t tableB[kGlyphScaleTableSize];
};

// Creates the engine's context (replacing an existing one): 0 or -130.
int GlyphScaleCtxCreate();
void GlyphScaleCtxFree();
// The engine's context, null before GlyphScaleCtxCreate.
GlyphScaleCtx* GlyphScaleCtxGet();
// Grows the context's work arrays to hold sources and targets of the given
// longest side: 0 or -130 (the context keeps its old arrays then).
int GlyphScaleCtxReserve(GlyphScaleCtx* ctx, int32_t sourceSide, int32_t targetSide);

// Builds the pattern score table for the raster code path in state
// variable 17: 0 or -130.
int PatternTableBuild();
void PatternTableFree();
// 65,536 scores indexed by the two stored bytes of a block read as a
// little-endian 16-bit number; null before PatternTableBuild.
const uint8_t* PatternTableGet();
// The score of the block value v by definition: set cells, vertically
// adjacent pairs and horizontally adjacent pairs of the 4 x 4 block.
int PatternScore(uint32_t v);

}  // namespace tvk
