// Pattern score table and glyph-scaling context. Both live from a shape
// file load until language data are freed.
#include "lang/scale_tables.h"

#include <bit>

#include "core/memory.h"
#include "core/state_vars.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// State variable holding the raster code path.
constexpr int kStateRasterPath = 17;

// Set only once every array is allocated, so a non-null pointer means a usable context.
GlyphScaleCtx* g_scaleCtx;
uint8_t* g_patternTable;

// Slope and intercept of the line through two points, in integers.
void LinearFit2(int x0, int y0, int x1, int y1, int* slope, int* intercept) {
  *slope = ((x1 - x0) / 2 - y0 + y1) / (x1 - x0);
  *intercept = y1 - *slope * x1;
}

// Curve A jumps at its branch edges: 39 gives 200 and 40 gives 360, 70 gives 680 and 71 gives 834.
void FillTables(GlyphScaleCtx* ctx) {
  for (int k = 0; k < kGlyphScaleTableSize; ++k) {
    int a;
    if (k < 40)
      a = (50 + 9 * k) / 2;
    else if (k < 60)
      a = 9 * k;
    else if (k <= 70)
      a = 50 + 9 * k;
    else
      a = 550 + 4 * k;
    ctx->tableA[k] = static_cast<int16_t>(a);
  }
  struct Segment { int x0, y0, x1, y1, lastK; };
  static constexpr Segment kSegments[] = {
      {0, 6, 25, 30, 25}, {25, 30, 50, 500, 50}, {50, 500, 70, 600, 70},
      {70, 600, 90, 800, 90}, {90, 800, 100, 990, 99}};
  // k runs on across segments, so a shared end point comes from the earlier one, whose line is
  // exact there. The rounded slope can miss the left point: the first segment gets slope 1 and
  // intercept 5, so entry 0 is 5, not 6.
  int k = 0;
  for (const Segment& s : kSegments) {
    int slope, intercept;
    LinearFit2(s.x0, s.y0, s.x1, s.y1, &slope, &intercept);
    for (; k <= s.lastK; ++k) ctx->tableB[k] = static_cast<int16_t>(k * slope + intercept);
  }
}

void FreeArrays(GlyphScaleCtx* ctx) {
  MemFree(ctx->sourceWork);
  MemFree(ctx->targetWork);
  MemFree(ctx->xSteps);
  MemFree(ctx->ySteps);
  ctx->sourceWork = ctx->targetWork = nullptr;
  ctx->xSteps = ctx->ySteps = nullptr;
  ctx->sourceCapacity = ctx->targetCapacity = 0;
}

}  // namespace

// Arrays only grow, and their old contents are not carried over; pointers taken from the context
// before a call may be stale after it.
int GlyphScaleCtxReserve(GlyphScaleCtx* ctx, int32_t sourceSide, int32_t targetSide) {
  if (sourceSide > ctx->sourceCapacity) {
    auto* work = static_cast<int32_t*>(MemCalloc(static_cast<size_t>(sourceSide) + 1, sizeof(int32_t)));
    if (!work) return kErrNoMemory;
    MemFree(ctx->sourceWork);
    ctx->sourceWork = work;
    ctx->sourceCapacity = sourceSide;
  }
  if (targetSide > ctx->targetCapacity) {
    const size_t n = static_cast<size_t>(targetSide) + 1;
    auto* work = static_cast<int32_t*>(MemCalloc(n, sizeof(int32_t)));
    auto* xs = static_cast<GlyphAxisStep*>(MemCalloc(n, sizeof(GlyphAxisStep)));
    auto* ys = static_cast<GlyphAxisStep*>(MemCalloc(n, sizeof(GlyphAxisStep)));
    // All three target arrays are replaced together or not at all. A source array already grown
    // above stays, with its matching capacity.
    if (!work || !xs || !ys) {
      MemFree(work);
      MemFree(xs);
      MemFree(ys);
      return kErrNoMemory;
    }
    MemFree(ctx->targetWork);
    MemFree(ctx->xSteps);
    MemFree(ctx->ySteps);
    ctx->targetWork = work;
    ctx->xSteps = xs;
    ctx->ySteps = ys;
    ctx->targetCapacity = targetSide;
  }
  return 0;
}

// The old context goes first, so after a failure there is none.
int GlyphScaleCtxCreate() {
  GlyphScaleCtxFree();
  auto* ctx = static_cast<GlyphScaleCtx*>(MemCalloc(1, sizeof(GlyphScaleCtx)));
  if (!ctx) return kErrNoMemory;
  FillTables(ctx);
  if (GlyphScaleCtxReserve(ctx, kGlyphScaleSourceStart, kGlyphScaleTargetStart) != 0) {
    FreeArrays(ctx);
    MemFree(ctx);
    return kErrNoMemory;
  }
  g_scaleCtx = ctx;
  return 0;
}

void GlyphScaleCtxFree() {
  if (!g_scaleCtx) return;
  FreeArrays(g_scaleCtx);
  MemFree(g_scaleCtx);
  g_scaleCtx = nullptr;
}

GlyphScaleCtx* GlyphScaleCtxGet() { return g_scaleCtx; }

int PatternScore(uint32_t v) {
  v &= 0xFFFF;
  // The 0x7777 mask drops each row's leftmost cell before the shift, which would otherwise pair it
  // with the next row up: 0x0018 scores 2, not 3. A full block scores 16 + 12 + 12 = 40, well
  // within a byte.
  return std::popcount(v) + std::popcount(v & (v << 4)) + std::popcount(v & ((v & 0x7777) << 1));
}

int PatternTableBuild() {
  PatternTableFree();
  auto* table = static_cast<uint8_t*>(MemAlloc(65536));
  if (!table) return kErrNoMemory;
  const bool swapped = StateVarGet(kStateRasterPath) == 1;
  for (uint32_t v = 0; v < 65536; ++v) {
    // On path 1 the score of 0x1234 is stored at 0x3412. The order matters only for vertical pairs
    // across the byte boundary. A later change of the variable needs a rebuild.
    const uint32_t index = swapped ? (v & 255) * 256 + (v >> 8) : v;
    table[index] = static_cast<uint8_t>(PatternScore(v));
  }
  g_patternTable = table;
  return 0;
}

void PatternTableFree() {
  MemFree(g_patternTable);
  g_patternTable = nullptr;
}

const uint8_t* PatternTableGet() { return g_patternTable; }

}  // namespace tvk
