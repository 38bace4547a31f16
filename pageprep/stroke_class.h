// Stroke statistics of the page: a histogram of horizontal black runs taken
// on every third row, and the page's stroke class derived from it
// (kStateStrokeClass), which chooses 8-connected labelling for thin strokes.
#pragma once

#include <cstdint>

namespace tvk {

// Bins of the stroke histogram: min(x resolution / 100 + 2, 21); bin n also
// counts the longer runs.
int StrokeHistBins(int32_t xResolution);
// Clears the histogram for a page of the given x resolution.
void StrokeHistReset(int32_t xResolution);
// Adds the horizontal black runs of rows 0, 3, 6 ... of a band of 1-bit rows
// (1 = black, first pixel in the top bit of each byte).
void StrokeHistAddBand(const uint8_t* bits, int32_t bytesPerRow, int32_t width, int32_t rows);
// kStateStrokeClass from the histogram: 2 (thick) when 100 x bin n > 57 x
// the runs of bins 1 to n, else 1; answers the class.
int StrokeClassSet();
// The histogram as counted so far (bins 0 .. n).
const uint32_t* StrokeHist();

}  // namespace tvk
