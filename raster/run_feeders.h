// Row sources of the incremental labeller over bitmaps and run tables: the
// black or white runs of a bitmap row inside the windows of a scaled run
// list (region extraction uses the same reader), inside one fixed column
// window, or the runs of one label of a labelled run table; and a per-row
// run-length and gap statistic over the windows of a run list.
//
// Every feeder follows the labeller's row-callback contract: the row's node
// chain is cleared, filled with the row's runs in increasing column order
// and ended with a node whose columns are kIpsRunEnd. A feeder returns 0,
// the status of the first append that found no node, or kIpsBadArgument
// for a null reader. Rows are read in word order (order flag 1, through the
// library's run finder) or byte order (0, through the byte-wise scanners);
// no read leaves the row's columns 0 .. 8 * stride - 1.
#pragma once

#include <cstdint>

#include "core/int_histogram.h"
#include "raster/ccr.h"
#include "raster/rast_status.h"
#include "tvk/ipsruns.h"

namespace tvk {

// ---- Windows of a run list ----------------------------------------------------

// Reader over a RunListCursor: run-list row R stands for 2^yShift bitmap
// rows, run [s, e] for columns (s + xOffset) << xShift through ((e +
// xOffset) << xShift) + xMask, clipped to 0 .. width - 1. Runs are handed
// on in buffer columns (plus marginLeft).
struct CcrRowReader {
  RunListCursor* cursor;
  const uint8_t* row;  // column 0 of the current bitmap row
  int32_t stride;
  int32_t wordOrder;  // 1: rows in word order, 0: byte order
  int32_t subRow, rowsPerListRow;
  int32_t marginLeft, xShift, xMask, xOffset;
  int32_t cancelCounter;
  int32_t width;  // columns that may be read
};

// Writes first..last into the node at *at and moves *at on to the next
// node (taken from pool when there is none), whose component link is
// cleared. 0, or the pool's status (1) when no node can be had.
IpsStatus LabelRunAppend(int32_t first, int32_t last, IpsLabelRun** at, IpsBlockPool* pool);

// Writes the chain of the reader's current bitmap row: its black runs
// (white 1: white runs) inside the current run-list row's windows, runs of
// touching windows joined. Does not advance the reader.
IpsStatus CcrFeedWindows(IpsContext* ctx, const CcrRowReader* reader, bool white, IpsLabelRun* first,
                         IpsBlockPool* pool);
// Moves the reader one bitmap row on; after 2^yShift rows the cursor goes
// to the next run-list row, else back to the first run of the same one.
void CcrRowReaderAdvance(CcrRowReader* reader);

// Reader over a raw buffer whose row 0 is bits: bitmap row ((firstRow +
// cursor row + yOffset) << yShift) comes first; columns count from the
// buffer's column 0. 0, or kRastBadArgument for null pointers, a stride below 1 (or not
// a multiple of 4 in word order), shifts outside 0..15 or a first row
// above row 0.
int RunReaderInitRows(const uint8_t* bits, int32_t stride, RunListCursor* cursor, int32_t xShift,
                      int32_t yShift, int32_t xOffset, int32_t yOffset, CcrRowReader* reader, int32_t order);
// Row callbacks over a CcrRowReader (the argument): the black runs of the
// bitmap row inside the windows, or the white runs; then the reader advances.
IpsStatus RunFeedRunListMasked(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool);
IpsStatus RunFeedRunList(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool);

// Per-row statistic of the black runs inside the windows of the reader's
// current bitmap row: each run of length L counts in runs at min(L, max
// index - 1); a run with lo <= L <= hi also counts in gaps at (its first
// column - the last column of the window's previous such run + 1), the
// window's first such run at 0 (clamped to the bins), and adds L to the
// row's sum, which goes to rowSums at min(rowIndex, max index - 1). Totals
// and highest bins follow. The reader advances. 0, or kRastBadArgument for null pointers
// or an empty histogram.
int RegionRunGapHist(CcrRowReader* reader, int32_t rowIndex, IntArray* rowSums, IntHistogram* runs,
                     IntHistogram* gaps, int32_t lo, int32_t hi);

// ---- One column window -------------------------------------------------------

// Rows y0 .. y1 and columns x0 .. x1 (clipped to the row) of a buffer; every
// run is shifted by columnOffset. With y1 < y0 rows start at row 0 and are
// not counted off; otherwise rows after y1 come out empty and are not read.
struct RowWindowReader {
  int32_t current;     // rows fed so far
  const uint8_t* row;  // the row to feed next
  int32_t stride;
  int32_t order;  // 1: word order, 0: byte order
  int32_t columnOffset;
  int32_t y0, y1, x0, x1;
};

// 0, or kRastBadArgument for null pointers, a stride below 1 (not a multiple of 4 in word
// order), negative rows or a window whose shifted columns leave 0 ..
// kIpsRunEnd - 1.
int RunReaderInitPlain(const uint8_t* bits, int32_t stride, int32_t y0, int32_t y1, int32_t x0, int32_t x1,
                       int32_t columnOffset, RowWindowReader* reader, int32_t order);
// Row callbacks over a RowWindowReader: the black runs, or the white runs,
// of the window on the current row; then the row pointer moves one stride.
IpsStatus RunFeedBitmapBlack(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool);
IpsStatus RunFeedBitmapGaps(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool);

// ---- One label of a labelled run table ---------------------------------------

// A run record: inclusive columns, links to the rows above and below
// (record indexes, 0 for none) and its label.
struct LabelledRun {
  int32_t start, end;
  int32_t firstAbove, lastAbove, firstBelow, lastBelow;
  int32_t label;
};
// One row: its page row and runCount runs in records 1 .. runCount (record
// 0 holds no run).
struct LabelledRunRow {
  int32_t row;
  int32_t runCount;
  LabelledRun* runs;
};
// Rows in increasing page row order.
struct LabelledRunTable {
  int32_t rowCount;
  LabelledRunRow* rows;
};

struct LabelRunReader {
  int32_t row;  // page row fed next
  const LabelledRunRow* record;
  const LabelledRunRow* end;  // past the table's last row
  int32_t label;
};

// The reader starts at the table's first row. 0, or kRastBadArgument for null pointers
// or a table without rows.
int RunReaderInitLabels(const LabelledRunTable* table, LabelRunReader* reader, int32_t label);
// Row callback over a LabelRunReader: the runs of the label on the current
// page row (none when the table has no record for it); the row advances.
// kIpsBadArgument for a record whose columns leave 0 .. kIpsRunEnd - 1.
IpsStatus RunFeedLabel(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool);

}  // namespace tvk
