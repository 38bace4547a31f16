// Run profiles of a bitmap: histograms of horizontal or vertical black run
// lengths in which runs split by short white gaps are joined (one histogram
// per gap limit), and the longest run of a colour in every row or column of
// a box. Rows and byte columns are decoded into run-length arrays through
// byte tables. Results come from the current lifetime pool. Bitmaps are
// expected at rest in byte order.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "tvk/types.h"

namespace tvk {

// Run-length array: [0] is the count, then that many lengths alternating
// white and black, starting with a white run (0 when the line starts black).
inline constexpr int32_t kRunProfMaxHists = 10;

// count histograms of bins entries each, in one cleared block.
struct RunProfHists {
  uint32_t count;
  uint32_t bins;
  uint32_t* hists[kRunProfMaxHists];
};

// lengths[i] and starts[i] for each of count rows or columns.
struct RunProfRows {
  uint32_t count;
  uint32_t* lengths;
  uint32_t* starts;
};

// Start and stop, called at imaging-library start and stop. The byte run
// and transition tables are compile-time constants, so both do nothing.
void RunProfInit();
void RunProfQuit();
// Builds the byte run table (the runs of every byte value) or the transition
// table (the set bit positions of every byte value): 1 when built now, 0 when
// already built. Both are compiled in, so always 0.
int RunProfByteTablesInit();
int RunProfTransTablesInit();

// Working arrays of one profile call, from the current lifetime pool (null
// without memory): a run-length array for a row of `bytes` whole bytes, or
// eight column arrays for `rows` rows in one block, columns[k] serving pixel
// k of a byte column. Either result goes back through RunProfArraysFree.
uint16_t* RunProfRowAlloc(int32_t bytes);
uint16_t* RunProfColsAlloc(int32_t rows, uint16_t* columns[8]);
void RunProfArraysFree(uint16_t* arrays);

// Decodes byteCount whole bytes of a row into out (room for 8 * byteCount + 1
// lengths after the count).
void RunProfRowRuns(const uint8_t* row, int32_t byteCount, uint16_t* out);
// Decodes the eight bit columns of the byte column at column over rows rows,
// stride bytes apart; out[k] (room for rows + 1 lengths after the count)
// gets pixel k of the byte.
void RunProfByteColumnRuns(const uint8_t* column, int32_t rows, int32_t stride, uint16_t* const out[8]);
// Counts the black runs of a run-length array, joined across white gaps
// shorter than limits[i], into hists[i] (bins entries; longer runs are not
// counted). The leading and trailing white runs are not gaps.
void RunProfAccumulate(const uint16_t* runs, const int32_t* limits, uint32_t* const* hists, int32_t n,
                       uint32_t bins);
// Length of the first longest run of the colour (0 white, 1 black) and, in
// *start, the sum of the lengths before it; 0 and start 0 when there is none.
uint32_t RunLongest(const uint16_t* runs, int32_t colour, uint32_t* start);

// One histogram per gap limit (n from 1 to 10, limits at least 0) of the
// horizontal black runs of the first width / 8 whole bytes of every row,
// width / 8 * 8 + 1 bins. 0, or -1 for bad arguments or no memory.
int RunProfMergedHistH(const RastImage* image, const int32_t* limits, int32_t n, RunProfHists** result);
// The same for the vertical runs of those columns, height + 1 bins.
int RunProfMergedHistV(const RastImage* image, const int32_t* limits, int32_t n, RunProfHists** result);
// Frees a histogram result and nulls the pointer; null does nothing.
void RunProfFree(RunProfHists** result);

// Sum of i * hist[i] for i from a to b (b cut to bins - 1); 0 when a > b.
uint64_t HistWeightedSum(const uint32_t* hist, uint32_t bins, uint32_t a, uint32_t b);

// Longest run of the colour in each image row top..bottom (horizontal) or
// each column left..right of the inclusive box, with runs cut to the box;
// starts are relative to the box's left column or top row. Null when the box is empty or leaves the
// image, or on no memory.
RunProfRows* RunProfLongestInBox(const RastImage* image, int32_t colour, bool horizontal, const RectI16& box);
// Frees both arrays and the result and nulls the pointer; null does nothing.
void RunProfFreeRows(RunProfRows** result);

}  // namespace tvk
