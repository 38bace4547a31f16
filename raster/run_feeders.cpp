// Row-run feeders of the incremental labeller and the per-row run and gap
// statistic (see run_feeders.h). One walker finds the runs of a colour in
// one window of a row on either path; the feeders and the statistic differ
// only in what they do with each run.
#include "raster/run_feeders.h"

#include <algorithm>

#include "raster/rast_context.h"
#include "raster/rast_status.h"
#include "raster/row_tables.h"

namespace tvk {
namespace {

// Calls visit(first, last) for every run of the colour inside columns
// a..b of the row, clipped to them, left to right; a non-zero answer is
// returned at once. Word order uses the library's run finder, byte order
// the byte-wise scanners; both read only the words or bytes holding a..b.
template <typename Visit>
IpsStatus WindowRuns(IpsContext* ctx, const uint8_t* row, int32_t a, int32_t b, bool wordOrder, bool white,
                     Visit&& visit) {
  if (a > b) return kIpsOk;
  if (wordOrder) {
    // White runs are the gaps around the black ones, so both colours walk
    // the black runs.
    for (int32_t x = a; x <= b;) {
      int32_t s = 0, e = 0;
      // Any status other than kIpsOk is taken as "no further black run", not passed on as an
      // error.
      const bool found = IpsNextRun(ctx, row, b, x, 1, &s, &e) == kIpsOk;
      // With a black run 3..5 in columns 0..9, white yields 0..2 on the first pass and, when no
      // run is found from 6 on, 6..9 on the second.
      const int32_t from = white ? x : s, to = white ? (found ? s - 1 : b) : e;
      // A black run starting right at x leaves an empty gap with from above to, which must not be
      // visited.
      if ((white || found) && from <= to)
        if (const IpsStatus st = visit(from, to); st != kIpsOk) return st;
      if (!found) break;
      x = e + 1;
    }
    return kIpsOk;
  }
  const auto start = white ? RowWhiteStart : RowRunStart;
  const auto end = white ? RowWhiteEnd : RowRunEnd;
  // The scanners take an exclusive limit, hence b + 1.
  for (int32_t cursor = a; start(row, &cursor, b + 1) >= 0;) {
    // The start has to be copied before the end call, which moves the same cursor past the run.
    const int32_t s = cursor, e = end(row, &cursor, b + 1);
    if (const IpsStatus st = visit(s, e); st != kIpsOk) return st;
  }
  return kIpsOk;
}

// Calls window(a, b) for the clipped windows of the reader's current
// run-list row (none past the list's last row).
template <typename Window>
IpsStatus ForEachWindow(const CcrRowReader& r, Window&& window) {
  const RunListCursor& c = *r.cursor;
  if (c.row < 0 || c.row >= c.rowCount) return kIpsOk;
  // Reads the entry after the current row, so rowStarts needs rowCount + 1 entries.
  const Run* end = c.runs + c.rowStarts[c.row + 1];
  for (const Run* run = c.current; run < end; ++run) {
    // Worked in 64 bits so that large columns survive the shift before clipping. With xShift 2,
    // xMask 3 and no offset, run 3..5 covers columns 12..23.
    const int64_t a = std::max((int64_t{run->start} + r.xOffset) << r.xShift, int64_t{0});
    const int64_t b = std::min(((int64_t{run->end} + r.xOffset) << r.xShift) + r.xMask, int64_t{r.width} - 1);
    // The window lies wholly outside the readable columns, or its list run is empty.
    if (a > b) continue;
    if (const IpsStatus st = window(static_cast<int32_t>(a), static_cast<int32_t>(b)); st != kIpsOk)
      return st;
  }
  return kIpsOk;
}

// Needs no allocation: LabelRunAppend leaves an unused node behind the last run, and an empty row
// uses the first node itself.
IpsStatus EndRow(IpsLabelRun* at) {
  at->first = at->last = kIpsRunEnd;
  return kIpsOk;
}

IpsStatus FeedRunList(IpsContext* ctx, void* argument, bool white, IpsLabelRun* first, IpsBlockPool* pool) {
  auto* r = static_cast<CcrRowReader*>(argument);
  if (!r || !first || !pool) return kIpsBadArgument;
  if (const IpsStatus st = CcrFeedWindows(ctx, r, white, first, pool); st != kIpsOk) return st;
  // Advances only after success, so a failed row leaves reader and cursor where they were.
  CcrRowReaderAdvance(r);
  return kIpsOk;
}

IpsStatus FeedWindow(IpsContext* ctx, void* argument, bool white, IpsLabelRun* first, IpsBlockPool* pool) {
  auto* r = static_cast<RowWindowReader*>(argument);
  if (!r || !first || !pool) return kIpsBadArgument;
  first->comp = nullptr;
  IpsLabelRun* at = first;
  // y1 below y0 means no row limit. With y0 = 4 and y1 = 6, calls 0 to 2 read rows and call 3
  // gives an empty chain.
  const bool inside = r->y1 < r->y0 || r->current <= r->y1 - r->y0;
  if (inside) {
    const IpsStatus st =
        WindowRuns(ctx, r->row, r->x0, r->x1, r->order != 0, white, [&](int32_t s, int32_t e) {
          return LabelRunAppend(s + r->columnOffset, e + r->columnOffset, &at, pool);
        });
    if (st != kIpsOk) return st;
    // Moves only for rows inside the window, so the pointer stops one stride past the last row
    // while the counter goes on.
    r->row += r->stride;
  }
  ++r->current;
  return EndRow(at);
}

// Word order reads rows in 32-bit units, hence the multiple of 4.
bool StrideFits(int32_t stride, int32_t order) { return stride > 0 && (!order || stride % 4 == 0); }

// Counts one value in a histogram bin clamped to its bins.
void Count(IntHistogram* h, int64_t bin) {
  // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
  // does not allow, when maxIndex is 0.
  h->Add(static_cast<int32_t>(std::clamp<int64_t>(bin, 0, std::max(h->counts.maxIndex - 1, 0))));
}

}  // namespace

IpsStatus LabelRunAppend(int32_t first, int32_t last, IpsLabelRun** at, IpsBlockPool* pool) {
  IpsLabelRun* node = *at;
  // Nodes hold 16-bit columns, so callers must pass values that fit.
  node->first = static_cast<int16_t>(first);
  node->last = static_cast<int16_t>(last);
  // Nodes linked by an earlier row are reused; the pool is asked only when this row needs more
  // than the chain already has.
  if (!node->link) {
    void* element;
    if (const IpsStatus s = IpsBlockAlloc(RastIpsContext(), pool, &element); s != kIpsOk) return s;
    node->link = static_cast<IpsLabelRun*>(element);
    // The null link marks the new end of the chain, which the next append tests for.
    node->link->link = nullptr;
  }
  *at = node->link;
  (*at)->comp = nullptr;
  return kIpsOk;
}

IpsStatus CcrFeedWindows(IpsContext* ctx, const CcrRowReader* r, bool white, IpsLabelRun* first,
                         IpsBlockPool* pool) {
  // An append clears the component link only of the node it moves to, so the first one has to be
  // cleared here.
  first->comp = nullptr;
  IpsLabelRun* at = first;
  IpsLabelRun* prev = nullptr;
  // Runs of touching windows are joined: the labeller wants rows whose runs
  // are at least one pixel apart.
  auto append = [&](int32_t s, int32_t e) {
    s += r->marginLeft, e += r->marginLeft;
    // Windows 0..7 and 8..15 over black pixels 5..9 deliver 5..7 and then 8..9; the second extends
    // the first node to 5..9 instead of taking a new one.
    if (prev && prev->last + 1 == s) {
      prev->last = static_cast<int16_t>(e);
      return kIpsOk;
    }
    // Remembers the node about to be filled; the append then moves at beyond it.
    prev = at;
    return LabelRunAppend(s, e, &at, pool);
  };
  const IpsStatus st = ForEachWindow(*r, [&](int32_t a, int32_t b) {
    return WindowRuns(ctx, r->row, a, b, r->wordOrder != 0, white, append);
  });
  if (st != kIpsOk) return st;
  return EndRow(at);
}

void CcrRowReaderAdvance(CcrRowReader* r) {
  RunListCursor& c = *r->cursor;
  if (c.row < 0 || c.row >= c.rowCount) return;  // past the list nothing is read any more
  r->row += r->stride;
  // With yShift 2, four bitmap rows use the same list row before the cursor moves on.
  if (++r->subRow == r->rowsPerListRow) {
    r->subRow = 0;
    ++c.row;
    // After the last list row the cursor is parked at the end of the runs instead of looking up a
    // start for a row that does not exist.
    c.current = c.row < c.rowCount ? c.runs + c.rowStarts[c.row] : c.runs + c.runCount;
  } else {
    // Rewinds to the first run of the list row, since the next bitmap row needs the same windows
    // again.
    c.current = c.runs + c.rowStarts[c.row];
  }
}

// The reader borrows both buffer and cursor, and the cursor's current run is used as the caller
// left it. Readable columns are capped at kIpsRunEnd, which keeps real columns below the end
// marker.
int RunReaderInitRows(const uint8_t* bits, int32_t stride, RunListCursor* cursor, int32_t xShift,
                      int32_t yShift, int32_t xOffset, int32_t yOffset, CcrRowReader* reader, int32_t order) {
  if (!bits || !cursor || !reader || !StrideFits(stride, order) || xShift < 0 || xShift > 15 || yShift < 0 ||
      yShift > 15 || cursor->row < 0 || (cursor->rowCount > 0 && (!cursor->rowStarts || !cursor->runs)))
    return kRastBadArgument;
  // List rows are summed before scaling: firstRow 10, cursor row 0, yOffset -2 and yShift 1 start
  // at bitmap row 16.
  const int64_t firstRow = int64_t{cursor->firstRow} + cursor->row + yOffset;
  if (firstRow < 0) return kRastBadArgument;
  *reader = {cursor,
             bits + (firstRow << yShift) * stride,
             stride,
             order != 0,
             0,
             1 << yShift,
             0,
             xShift,
             (1 << xShift) - 1,
             xOffset,
             0,
             static_cast<int32_t>(std::min<int64_t>(int64_t{8} * stride, kIpsRunEnd))};
  return 0;
}

IpsStatus RunFeedRunListMasked(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool) {
  return FeedRunList(ctx, reader, false, first, pool);
}

IpsStatus RunFeedRunList(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool) {
  return FeedRunList(ctx, reader, true, first, pool);
}

int RegionRunGapHist(CcrRowReader* reader, int32_t rowIndex, IntArray* rowSums, IntHistogram* runs,
                     IntHistogram* gaps, int32_t lo, int32_t hi) {
  if (!reader || !reader->cursor || !rowSums || !runs || !gaps || !rowSums->counts || !runs->counts.counts ||
      !gaps->counts.counts)
    return kRastBadArgument;
  int64_t sum = 0;
  // The returned status can be dropped because the visitor returns only kIpsOk.
  ForEachWindow(*reader, [&](int32_t a, int32_t b) {
    // Declared per window, so gaps are not measured across windows.
    int32_t previousLast = 0;
    bool first = true;
    return WindowRuns(RastIpsContext(), reader->row, a, b, reader->wordOrder != 0, false,
                      [&](int32_t s, int32_t e) {
                        const int32_t length = e - s + 1;
                        Count(runs, length);
                        if (length >= lo && length <= hi) {
                          Count(gaps, first ? 0 : s - previousLast + 1);
                          first = false;
                          // Moves only for runs within lo..hi; a rejected run is skipped over and
                          // the next gap is measured from the last accepted one.
                          previousLast = e;
                          sum += length;
                        }
                        return kIpsOk;
                      });
  });
  const int32_t bin = std::clamp(rowIndex, 0, std::max(rowSums->maxIndex - 1, 0));
  // Added to the bin, so rows clamped to the same bin accumulate.
  rowSums->counts[bin] += static_cast<uint32_t>(sum);
  CcrRowReaderAdvance(reader);
  return 0;
}

int RunReaderInitPlain(const uint8_t* bits, int32_t stride, int32_t y0, int32_t y1, int32_t x0, int32_t x1,
                       int32_t columnOffset, RowWindowReader* reader, int32_t order) {
  if (!bits || !reader || !StrideFits(stride, order) || (y1 >= y0 && y0 < 0)) return kRastBadArgument;
  x0 = std::max(x0, 0);
  x1 = static_cast<int32_t>(std::min<int64_t>(x1, int64_t{8} * stride - 1));
  // An empty window is accepted whatever its offset; its rows simply come out without runs.
  if (x0 <= x1 && (int64_t{x0} + columnOffset < 0 || int64_t{x1} + columnOffset >= kIpsRunEnd))
    return kRastBadArgument;
  const int64_t first = y1 < y0 ? 0 : y0;
  *reader = {0, bits + first * stride, stride, order != 0, columnOffset, y0, y1, x0, x1};
  return 0;
}

IpsStatus RunFeedBitmapBlack(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool) {
  return FeedWindow(ctx, reader, false, first, pool);
}

IpsStatus RunFeedBitmapGaps(IpsContext* ctx, void* reader, IpsLabelRun* first, IpsBlockPool* pool) {
  return FeedWindow(ctx, reader, true, first, pool);
}

// The reader keeps pointers into the table, which must outlive it.
int RunReaderInitLabels(const LabelledRunTable* table, LabelRunReader* reader, int32_t label) {
  if (!table || !reader || table->rowCount < 1 || !table->rows) return kRastBadArgument;
  *reader = {table->rows[0].row, table->rows, table->rows + table->rowCount, label};
  return 0;
}

IpsStatus RunFeedLabel(IpsContext*, void* argument, IpsLabelRun* first, IpsBlockPool* pool) {
  auto* r = static_cast<LabelRunReader*>(argument);
  if (!r || !first || !pool) return kIpsBadArgument;
  first->comp = nullptr;
  IpsLabelRun* at = first;
  // A page row without a record gives an empty chain while the record waits: with records for rows
  // 5 and 8, the calls for 6 and 7 find nothing.
  if (r->record < r->end && r->record->row == r->row) {
    const LabelledRunRow& row = *r->record;
    if (row.runCount > 0 && !row.runs) return kIpsBadArgument;
    for (int32_t i = 1; i <= row.runCount; ++i) {
      const LabelledRun& run = row.runs[i];
      if (run.label != r->label) continue;
      // Checked before the append narrows the columns to 16 bits.
      if (run.start < 0 || run.start > run.end || run.end >= kIpsRunEnd) return kIpsBadArgument;
      if (const IpsStatus st = LabelRunAppend(run.start, run.end, &at, pool); st != kIpsOk) return st;
    }
    ++r->record;
  }
  ++r->row;
  return EndRow(at);
}

}  // namespace tvk
