// Run measures of components shared by the block statistics and the gap
// finder: run-length histograms, the mean run length and gap of a
// component, and the stroke averages of a block with the test of a
// component against them. Runs are read through GetRuns.
#pragma once

#include <cstdint>

#include "blocks/span_objects.h"

namespace tvk {

struct Block;

// Adds the run lengths to counts (bin b holds length b + 1; the caller
// sizes it for the longest run) and reports the length of the bin that
// sets aside the shortest runs holding an eighth of the ink (cutLength),
// the median length of the rest, the pixels above the cut and the longest
// run. 0.
int SpanRunLengthHistogram(SpanObject* component, uint32_t* counts, int32_t* median, int32_t* cutLength,
                           int32_t* pixelsAboveCut, int32_t* longest);
// Adds the run lengths to counts (bin = length - 1, lengths clamped into
// [1, bins]) and returns the mean run length weighted by min(cap, length),
// cap twice the mean run length; 0 without runs.
int32_t SpanRunLengthHistogramCapped(SpanObject* component, uint32_t* counts, int32_t bins);
// Edge offsets of every run of at least minLength + 1 pixels against the
// touching run of the row above: bins 0 .. n - 3 count offsets, bin n - 2
// runs covered by a run above or below at least minCovered + 1 long, bin
// n - 1 runs without a usable neighbour.
void SpanLineRunStats(SpanObject* component, int32_t minCovered, uint32_t* edges, int32_t n,
                      int32_t minLength);
// (mean run length minus one when more than limit runs, mean gap when the
// row measure exceeds limit), each 0 otherwise.
struct SpanRunPair {
  int32_t run, gap;
};
SpanRunPair SpanRunPairStats(SpanObject* component, int32_t limit);
// The block's strokeWidthMean and strokeHeightMean (0 unless measured).
void BlockStrokeStats(Block* block);
// 1 when the component's strokes are much heavier or its gaps much wider
// than the block's averages; 0 for an unmeasured block.
int SpanStrokeTest(SpanObject* component, const Block* block);

}  // namespace tvk
