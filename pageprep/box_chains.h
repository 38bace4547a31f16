// Component chains over arrays of connected components: the neighbour graph
// (nearest left and right neighbours, overlapping and contained boxes), the
// left-to-right chains it links, and the split of every chain by a
// straight-line fit of its bottoms into accepted and rejected members. The
// painting of two component classes back into bitmaps and the slanted strip
// coverage measure work on the same arrays. Boxes are buffer coordinates of
// the labelled bitmap.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/ccr.h"
#include "raster/rast_image.h"

namespace tvk {

// Copies at most the set's count of component pointers, in list order,
// into array; the number copied.
uint32_t CcrCollect(const CcrSet* set, CcrComponent** array);

// One entry per component; neighbour indices are -1 when absent.
struct BoxNeighbourEntry {
  std::vector<uint16_t> overlaps, contained;
  int32_t group = -1;  // index into BoxNeighbourGraph::groups, -1 outside any chain
  int16_t left = -1, left2 = -1, right = -1, right2 = -1;
};
struct BoxNeighbourGraph {
  std::vector<BoxNeighbourEntry> entries;
  std::vector<std::vector<uint16_t>> groups;  // chains of two or more, left to right
};

// The graph of n components (null for n >= 32767); a neighbour counts when
// its distance (row offsets of the tops and bottoms times yFactor plus the
// gap times xFactor) is below reach. useGrid finds the candidates through
// a grid of cells cellW x cellH instead of all components.
BoxNeighbourGraph* BoxNeighbourGraphBuild(CcrComponent* const* components, int32_t n, int32_t xFactor,
                                          int32_t yFactor, int32_t reach, bool useGrid, int32_t cellW,
                                          int32_t cellH);
void BoxNeighbourGraphFree(BoxNeighbourGraph** graph);

// Output of a chain test: component indices.
struct BoxGroupOut {
  std::vector<uint16_t> accepted, rejected;
};
// The judge of an accepted chain: (members, components, graph, residual,
// median height, median bottom, slope, line value, outputs, argument); it
// sorts the members into the outputs.
using BoxChainJudgeFn = void (*)(const std::vector<uint16_t>& members, CcrComponent* const* components,
                                 const BoxNeighbourGraph& graph, double residual, int32_t medianHeight,
                                 int32_t medianBottom, double slope, double lineValue, BoxGroupOut* out,
                                 void* argument);

// The recursive chain test with slope factor f, depth d and minimum part
// size s; appends to out.
void BoxGroupMerge(const std::vector<uint16_t>& members, CcrComponent* const* components,
                   const BoxNeighbourGraph& graph, int32_t scaleX, int32_t scaleY, double slopeFactor,
                   int depth, size_t minimumSize, BoxGroupOut* out, BoxChainJudgeFn judge, void* argument);

struct BoxPartition {
  std::vector<CcrComponent*> accepted, rejected;
  int64_t acceptedPixels = 0, rejectedPixels = 0;
};
// Chains the components and sorts every member into accepted or rejected
// (components outside a chain and chains of 200 or more are rejected).
// false when the graph cannot be built.
bool BoxGroupPartition(int32_t scaleX, int32_t scaleY, CcrComponent* const* components, int32_t n,
                       BoxPartition* out, BoxChainJudgeFn judge, void* argument);

// Paints the accepted and the rejected components into the two blank
// bitmaps of the image's layout: each component's first pixel (reduced by
// the shifts, plus the origin) grown inside the image, limited to the
// component's reduced box; the rejected image loses the exclusion (may be
// null) and the accepted image. 0 or a raster result.
int CcrPaintGroups(const std::vector<CcrComponent*>& accepted, const std::vector<CcrComponent*>& rejected,
                   int32_t xShift, int32_t xOrigin, int32_t yShift, int32_t yOrigin, RastImage* image,
                   const RastImage* exclusion, RastImage* acceptedImage, RastImage* rejectedImage);

// The coverage of the box [x0, x1] x [y0, y1] by the components along two
// slanted projections in strips of width w (slopes a, b, c in 1/32768):
// *value and *total; 0, or -1 when w or n is 0.
int CcrStripCoverage(CcrComponent* const* components, int32_t n, int32_t x0, int32_t x1, int32_t y0,
                     int32_t y1, int32_t a, int32_t b, int32_t c, int32_t w, int32_t* value, int32_t* total);

}  // namespace tvk
