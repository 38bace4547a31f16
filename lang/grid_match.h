// Coarse grid matcher: four corner-anchored grids of ink counts describe a
// glyph; the adaptive dictionary compares them to find entries of the
// same shape.
#pragma once

#include <cstdint>

#include "records/chunk.h"

namespace tvk {

struct MpdEntry;

// One corner grid; cell 0 is the glyph's outer corner after mirroring.
// Cells are 16-bit so that cell areas above 127 pixels (pages above about
// 750 dpi) keep their counts.
struct GridPart {
  uint16_t rows, columns;
  int16_t* cells;
};

inline constexpr int kGridParts = 4;  // top-left, top-right, bottom-left, bottom-right
inline constexpr int kGridHeaderBytes = 40;

struct GridTemplate {
  uint16_t inkMeasure;  // 512 × ink / (cell area × cells)
  uint16_t tag;
  uint32_t ownerFlag;  // 1 when a document-level entry owns it
  GridPart parts[kGridParts];
  uint32_t bytes;  // size of the block, header included
};

struct GridCellSize {
  int width, height;
};

// Cell size and glyph limits for a resolution pair in dpi.
GridCellSize GridCellsForResolution(int xDpi, int yDpi);
// Cell size of the current page (set by GridMatchCellsInit).
GridCellSize GridMatchCells();
// Sets the cell size directly (tests and resolution changes).
void GridMatchCellsSet(int xDpi, int yDpi);
// Largest glyph width and height the grids hold.
int GridGlyphWidthLimit();
int GridGlyphHeightLimit();
// Distance scale for factor k with the current cells.
int GridMatchLimitScale(int k);
int GridMatchScaleGet();
// True when a w × h glyph counts as big (full product, no 16-bit wrap).
bool GridBigGlyph(int32_t width, int32_t height);

// A new template of the chunk, counted from its label image inside the
// chunk box or, without one, from its members' row spans; null when the
// chunk has neither or memory runs out. documentFlag picks the owner.
GridTemplate* GridMatchReduce(const Schunk& chunk, uint32_t documentFlag);
// Copies a template (same layout) with a new owner flag; null on failure.
GridTemplate* GridTemplateCopy(const GridTemplate& from, uint32_t documentFlag);
void GridTemplateFree(GridTemplate* t);

// Sum of squared cell differences of glyph part a against entry part b;
// *count gets the number of cells added.
int32_t GridProfileDistance(const GridPart& a, const GridPart& b, int mode, int32_t* count);
inline constexpr int kGridMaxCandidates = 8;
// Up to k (at most 8) nearest entries of the current dictionary context,
// best first; of entries with the same readings the nearer is kept, one
// that has matched before winning within 80.
int GridMatchCompare(Schunk* chunk, int limit, int k, int scale, MpdEntry** entries, int32_t* distances);

// Distance scale for a grid-matcher try: the looser factor without a
// lexicon, unless exact repeats have tightened it for the page.
int GridMatchTryScale();
// Counts a try that found candidates in the page's exact-repeat statistics;
// enough repeats in the lower half of the page tighten the scale.
void GridRepeatStatsCount(const Schunk& chunk, int32_t bestDistance);

struct MpdAlter;
// Confidence of a dictionary reading at grid distance d: between the floor
// and 1000, lowered with the distance and capped by the label's record.
int GridMatchScore(int32_t distance, const MpdAlter& alter, int floor);

}  // namespace tvk
