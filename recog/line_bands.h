// Bands of a zone: horizontal slices cut at white gaps, each with one cell
// per inch-wide column that counts its fragments by size class. The counts
// of a band and its like-sized neighbours give every cell a mask of the
// size classes that are noise there; cells with too few fragments are
// noise as a whole.
#pragma once

#include <cstdint>

#include "tvk/row_span.h"

namespace tvk {

inline constexpr int kSizeClasses = 11;

struct BandCell {
  uint16_t suppressed, mask;
  uint16_t counts[kSizeClasses];
  uint32_t pixels[kSizeClasses];
};

enum BandState : uint16_t {
  kBandOpen = 0,
  kBandHistogram = 1,
  kBandMasks = 2,
  kBandDone = 3,  // filtered and moved into segments
};

struct Band {
  uint16_t state, index;
  int16_t top, bottom;
  int32_t status;
  Fragment* head;
  Fragment* tail;
  Band* previous;
  Band* next;
  BandCell* cells;
};

// The bands of the current zone and its split state.
struct BandZone {
  int zone;
  Box box;
  int columns;
  bool inverted;
  Band* first;
  Band* last;
  int lowestBottom;  // of the fragments added so far
  int gap, gapRow;   // the widest white gap since the last cut and its middle row
  int flushRow;      // the cut of the last flush
};

// The number of halvings of the pixel count, past the first two, before it
// drops below 1: 0 to 10 (10 from 2048 pixels on).
int FragSizeClass(uint32_t pixels);
// Frees the old bands with their fragments and starts one band over the
// zone's box. False when no band can be had.
bool BandZoneStart(BandZone* z, int zone, const Box& box, bool inverted);
// Watches the white gaps between the fragments' rows; cuts the last band at
// the widest one once it lies far enough inside the band. 1 with the cut in
// *row when the cut lies at least the flush step below the last flush.
int BandSplitCheck(BandZone* z, const Fragment* fragment, int* row);
// Appends the fragment to the first band that reaches its bottom (else the
// last); a fragment of another zone goes to the first band.
void BandAddFragment(BandZone* z, Fragment* fragment);
// Histograms of the open bands ending at or above the row, masks of every
// band with a histogram; the status goes to the last band. 1 when masks
// were built.
int BandsFlush(BandZone* z, int row, int32_t status);
// Frees the fragments of masked bands that their cells call noise.
void BandFilter(BandZone* z);
// The first band still holding fragments, null when none.
Band* BandFirstWithFragments(const BandZone& z);
// Frees every band with its fragments and cells.
void BandsFree(BandZone* z);

}  // namespace tvk
