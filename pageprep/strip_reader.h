// The strip reader: recognition pulls the page's runs inside the zones to
// be recognised, row by row at page resolution, as row spans taken off the
// span pool's free list. A zone walker steps through the zones of an
// iterator and through the rows and runs of each zone's run list (map-level
// rows of 2^shift page rows, run ends in page pixels); a zone read inverted
// (property 9 = 1) yields its white runs.
#pragma once

#include <cstdint>

#include "core/run_list.h"
#include "core/strip_iter.h"
#include "pageprep/pageprep_services.h"
#include "tvk/row_span.h"

namespace tvk {

struct ZoneWalker {
  RunList* runs;  // the current zone's run list
  bool owned;     // the walker frees it
  int32_t shift;  // its rows are 2^shift page rows
  int32_t rowIndex;
  int32_t rowFirst, runCursor, runsInRow;
  int (*fetch)(void* argument, int* handle);
  void* argument;
  int zone;        // -1 none
  int32_t mapRow;  // absolute row of the current run-list row
  int32_t state;   // 0 ready, -3 not started, -2 no zone with runs, -1 a bad handle
};

// Starts the walker on the callback's first zone with runs: 0, or -1 when
// there is none.
int ZoneImgReaderStart(ZoneWalker* walker, int (*fetch)(void*, int*), void* argument);
// Places the walker on one region's runs: 0, or -1 for a handle outside
// 1 .. 2500 or a region without runs.
int ZoneImgReaderSelect(ZoneWalker* walker, int handle);
// The next zone with runs: 0, -1 for a bad handle, -2 when no zone is left.
int ZoneImgReaderNextZone(ZoneWalker* walker);
// Steps to the next row with runs (into the next zones at a zone's end) and
// answers its run count; 0 at the end.
int ZoneImgReaderRows(ZoneWalker* walker);
// The next run of the current row: 0, or -1 when the row is exhausted.
int ZoneImgReaderRelease(ZoneWalker* walker, int32_t* first, int32_t* last);
// Rewinds to the first run of the current row.
void ZoneImgReaderStripRelease(ZoneWalker* walker);
// Frees an owned run list.
void ZoneImgReaderReset(ZoneWalker* walker);

// Starts reading the zones of the iterator on the page: the region
// preparation pass, the walker on the first zone; 0, or -12 without a page.
int StripReadStart(const PrepPageImage* part, StripIter* iterator);
// Fills the free list's head span with the next run (row, first and last
// pixel) and takes it off the list; *zone its zone. 0; -1 when the free
// list is empty (nothing consumed); -6 at the end of all zones.
int StripReadNext(RowSpan** span, int* zone);
// 2 while reading, 0 once the zones are exhausted or before a start.
int StripReadState();
void StripBufferFree();

}  // namespace tvk
