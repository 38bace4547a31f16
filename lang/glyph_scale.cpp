// The block pattern score table and the glyph-scaling context. Both are
// built when a shape file loads and freed with the language data.
#include "lang/glyph_scale.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/memory.h"
#include "core/state_vars.h"
#include "lang/lang_data.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Scores all 4 x 4 cell patterns ahead of time into a byte table and prepares the scratch memory
// and ink thresholds for scaling glyphs. Table and context each sit behind one file-level pointer,
// and building either again first frees the old copy, so pointers handed out earlier go stale.
// GlyphScaleCtxReserve enlarges the context on demand, while its thresholds are filled once, at
// creation.
constexpr int kPatternEntries = 65536;
// Work bytes of a new context: enough for the glyphs of ordinary text.
constexpr size_t kGlyphScaleInitialWork = 1024;

uint8_t* g_patternTable;
bool g_patternBigEndian;  // lookups score big-endian block values
GlyphScaleCtx* g_scaleCtx;

// Ink-threshold table A (per mille) for the rounded ink percentage k.
int16_t ThresholdA(int k) {
  // The pieces do not join: k = 39 gives (50 + 351) / 2 = 200 but k = 40 gives 360.
  if (k < 40) return static_cast<int16_t>((50 + 9 * k) / 2);
  if (k < 60) return static_cast<int16_t>(9 * k);
  if (k <= 70) return static_cast<int16_t>(50 + 9 * k);
  return static_cast<int16_t>(550 + 4 * k);
}

// Slope and intercept of the line through two points, by integer division.
void LinearFit2(int x0, int y0, int x1, int y1, int* slope, int* intercept) {
  *slope = ((x1 - x0) / 2 - y0 + y1) / (x1 - x0);
  *intercept = y1 - *slope * x1;
}

// Slopes are rounded to integers and each line is pinned to its segment's right end, so the left
// end can be missed: {0, 6, 25, 30} gives slope 36 / 25 = 1, intercept 5 and table[0] = 5, not 6.
void ThresholdTableB(int16_t* table) {
  struct Segment {
    int x0, y0, x1, y1, last;
  };
  constexpr Segment kSegments[] = {{0, 6, 25, 30, 25},
                                   {25, 30, 50, 500, 50},
                                   {50, 500, 70, 600, 70},
                                   {70, 600, 90, 800, 90},
                                   {90, 800, 100, 990, kGlyphInkSteps - 1}};
  // k runs on across segments, so the earlier one fills a shared end point.
  int k = 0;
  for (const Segment& s : kSegments) {
    int slope, intercept;
    LinearFit2(s.x0, s.y0, s.x1, s.y1, &slope, &intercept);
    for (; k <= s.last; ++k) table[k] = static_cast<int16_t>(k * slope + intercept);
  }
}

void CtxArraysFree(GlyphScaleCtx* ctx) {
  MemFree(ctx->work);
  MemFree(ctx->spansX);
  MemFree(ctx->spansY);
  ctx->work = nullptr;
  ctx->spansX = ctx->spansY = nullptr;
}

}  // namespace

int PatternScoreOf(uint16_t v) {
  const unsigned x = v;
  // The 0x7777 mask drops column 0 before the shift, which would otherwise pair it with column 3
  // of the row above: 0x0018 scores 2, not 3. The maximum, 0xFFFF, gives 16 + 12 + 12 = 40 and
  // fits a byte.
  return std::popcount(x) + std::popcount(x & (x << 4) & 0xFFFF) + std::popcount(x & ((x & 0x7777) << 1));
}

int PatternTableBuild() {
  PatternTableFree();
  g_patternTable = static_cast<uint8_t*>(LangAlloc(kPatternEntries));
  if (!g_patternTable) return kErrNoMemory;
  const bool swapped = StateVarGet(kStateRasterCodePath) == 1;
  g_patternBigEndian = swapped;
  for (int v = 0; v < kPatternEntries; ++v) {
    // When swapped, the score of 0x1234 is stored at index 0x3412.
    const int index = swapped ? (v & 255) << 8 | v >> 8 : v;
    g_patternTable[index] = static_cast<uint8_t>(PatternScoreOf(static_cast<uint16_t>(v)));
  }
  return 0;
}

void PatternTableFree() {
  MemFree(g_patternTable);
  g_patternTable = nullptr;
}

const uint8_t* PatternTable() { return g_patternTable; }

bool PatternTableScoresBigEndian() { return g_patternTable && g_patternBigEndian; }

int GlyphScaleCtxReserve(GlyphScaleCtx* ctx, int32_t targetLength, size_t workBytes) {
  if (workBytes > ctx->workBytes || !ctx->work) {
    const size_t size = std::max(workBytes, ctx->workBytes);
    auto* grown = static_cast<uint8_t*>(LangCalloc(size));
    // The old buffer is still in place here, so a failure leaves the context usable. Its contents
    // are not carried over on success.
    if (!grown) return kErrNoMemory;
    MemFree(ctx->work);
    ctx->work = grown;
    ctx->workBytes = size;
  }
  if (targetLength > ctx->targetCapacity || !ctx->spansX) {
    const int32_t cap = std::max(targetLength, ctx->targetCapacity);
    const size_t n = static_cast<size_t>(cap) + 1;
    auto* spansX = static_cast<GlyphAxisSpan*>(LangCalloc(n * sizeof(GlyphAxisSpan)));
    auto* spansY = static_cast<GlyphAxisSpan*>(LangCalloc(n * sizeof(GlyphAxisSpan)));
    // Both new arrays must exist before either old one is released, which keeps the two the same
    // length.
    if (!spansX || !spansY) {
      MemFree(spansX);
      MemFree(spansY);
      return kErrNoMemory;
    }
    MemFree(ctx->spansX);
    MemFree(ctx->spansY);
    ctx->spansX = spansX;
    ctx->spansY = spansY;
    ctx->targetCapacity = cap;
  }
  return 0;
}

int GlyphScaleCtxCreate() {
  GlyphScaleCtxFree();
  auto* ctx = static_cast<GlyphScaleCtx*>(LangCalloc(sizeof(GlyphScaleCtx)));
  if (!ctx) return kErrNoMemory;
  ctx->targetCapacity = kGlyphScaleTargetCap;
  if (GlyphScaleCtxReserve(ctx, kGlyphScaleTargetCap, kGlyphScaleInitialWork) != 0) {
    CtxArraysFree(ctx);
    MemFree(ctx);
    return kErrNoMemory;
  }
  for (int k = 0; k < kGlyphInkSteps; ++k) ctx->thresholdA[k] = ThresholdA(k);
  ThresholdTableB(ctx->thresholdB);
  g_scaleCtx = ctx;
  return 0;
}

void GlyphScaleCtxFree() {
  if (!g_scaleCtx) return;
  CtxArraysFree(g_scaleCtx);
  MemFree(g_scaleCtx);
  g_scaleCtx = nullptr;
}

GlyphScaleCtx* GlyphScaleContext() { return g_scaleCtx; }

}  // namespace tvk
