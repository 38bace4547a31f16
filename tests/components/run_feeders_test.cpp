// The row-run feeders driven through the incremental labeller and held
// against a breadth-first labeller over the pixels each one should hand on,
// on byte-order and word-order copies of the same rows; the per-row run and
// gap statistic against a pixel-by-pixel count; edge cases and errors.
#include "raster/run_feeders.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "raster/rast_context.h"
#include "tests/components/reference.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using RunFeedersTest = rtest::RasterTest;
using Runs = std::vector<std::pair<int32_t, int32_t>>;

// A grid as a raw byte-order buffer (padding columns white) of exactly
// rows * stride bytes, so that a read past it is caught by the sanitizer;
// words() is the same rows in word order.
struct Buffer {
  // The row length in bytes is always a multiple of 4, because it is built from whole 32-bit
  // words. Word order needs this, as swapping works on complete words.
  int32_t stride = 0, rows = 0;
  std::vector<uint8_t> bytes;
  // A grid 40 wide takes (40 + 31) / 32 = 2 words, so stride is 8; with extraWords 1 it is 12. The
  // initializer of bytes reads stride, so stride has to stay declared before bytes. All bytes
  // start at zero, which is white.
  Buffer(const Grid& g, int32_t extraWords = 0)
      : stride(((g.w + 31) / 32 + extraWords) * 4), rows(g.h), bytes(size_t(stride) * g.h) {
    // The leftmost pixel is the top bit of its byte: x = 10 falls in byte 1 with mask 0x80 >> 2 =
    // 0x20.
    for (int32_t y = 0; y < g.h; ++y)
      for (int32_t x = 0; x < g.w; ++x)
        if (g.at(x, y)) bytes[size_t(y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  std::vector<uint8_t> Words() const {
    // The swap happens in place, so it is done on a copy; bytes must stay in byte order for
    // Black() and for the order 0 runs.
    std::vector<uint8_t> w = bytes;
    IpsSwapRowBytes(RastIpsContext(), w.data(), stride, rows);
    return w;
  }
  // Accepts columns up to 8 * stride - 1, not just the grid's width, so the padding can be asked
  // for and reads as white. For x = 10 it shifts byte 1 right by 5.
  bool Black(int32_t x, int32_t y) const { return (bytes[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1; }
};

// Component callback for Label: user must point to its result vector. The labeller reports a
// corner and a size while the reference keeps inclusive corners, so x = 4 with w = 8 is stored as
// x1 = 11.
int Collect(IpsContext*, void* user, int32_t x, int32_t y, int32_t w, int32_t h, int64_t pixels, int32_t,
            int32_t, int32_t) {
  static_cast<std::vector<reference::Component>*>(user)->push_back({x, y, x + w - 1, y + h - 1, pixels});
  return 0;
}

// Components the labeller finds from rows rows of the feeder, first row firstRow.
std::vector<reference::Component> Label(IpsRowFn feed, void* reader, int32_t firstRow, int32_t rows,
                                        bool eight) {
  IpsLabeler* labeler = nullptr;
  EXPECT_EQ(IpsLabelerCreate(RastIpsContext(), &labeler, IpsBlockAllocDefault, IpsBlockFreeDefault), kIpsOk);
  std::vector<reference::Component> out;
  int rowResult = 0, compResult = 0;
  EXPECT_EQ(IpsLabelerFeedRows(RastIpsContext(), labeler, firstRow, rows, 1, 1, eight, reader, feed,
                               &rowResult, &out, Collect, &compResult),
            kIpsOk);
  IpsLabelerDestroy(RastIpsContext(), &labeler);
  // Vector comparison depends on order, so the components are put into a fixed order before a test
  // compares them with the reference.
  std::sort(out.begin(), out.end());
  return out;
}

// Breadth-first components of the pixels (x, y) of a w x h area for which
// keep(x, y) holds, moved by (dx, dy).
template <typename Keep>
std::vector<reference::Component> Expected(int32_t w, int32_t h, bool eight, int32_t dx, int32_t dy,
                                           Keep&& keep) {
  testbench::WordImage img(w, h, 1, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) img.Set(x, y, keep(x, y) ? 1 : 0);
  std::vector<reference::Component> out = reference::BreadthFirst(img, eight);
  // The shift comes after the search, so keep() sees unshifted coordinates. Every component moves
  // by the same amount, which leaves their relative order as it was.
  for (auto& c : out) c.x0 += dx, c.x1 += dx, c.y0 += dy, c.y1 += dy;
  return out;
}

// A pool of run nodes whose allocator can be made to fail after its first
// block, and one call of a feeder into a fresh chain.
int blocksLeft = 1 << 30;
// The counter drops on each call, even on a failing one. With blocksLeft = 1 the first call passes
// and leaves 0, and the next returns null.
void* LimitedAlloc(IpsContext* ctx, size_t bytes, int relocatable) {
  return blocksLeft-- > 0 ? IpsBlockAllocDefault(ctx, bytes, relocatable) : nullptr;
}

// Owns the pool from which its nodes come, so first and everything linked to it live only as long
// as the Chain. The block budget is a global that each constructor sets anew, so chains alive at
// the same time share the budget of the one built last.
struct Chain {
  IpsBlockPool* pool = nullptr;
  IpsLabelRun* first = nullptr;
  explicit Chain(int32_t blocks = 1 << 30) {
    blocksLeft = blocks;
    EXPECT_EQ(IpsBlockPoolCreate(RastIpsContext(), &pool, sizeof(IpsLabelRun), 2, 0, LimitedAlloc,
                                 IpsBlockFreeDefault),
              kIpsOk);
    void* e = nullptr;
    // The feeder needs a node to start writing into, so one is taken from the pool up front. It
    // counts against the nodes of the first block.
    IpsBlockAlloc(RastIpsContext(), pool, &e);
    first = static_cast<IpsLabelRun*>(e);
    *first = {nullptr, 0, 0, nullptr};
  }
  ~Chain() { IpsBlockPoolDestroy(RastIpsContext(), &pool); }
  // The runs of one row from the feeder; the chain must be ended.
  Runs Feed(IpsRowFn feed, void* reader) {
    // The first node is no mere header: it carries the first run of the row, or the end mark if
    // the row is empty.
    EXPECT_EQ(feed(RastIpsContext(), reader, first, pool), kIpsOk);
    Runs out;
    const IpsLabelRun* n = first;
    // The loop stops at the end mark or at a null link. The check after it tells the two apart, so
    // a chain that simply runs out is reported as not ended.
    for (; n && n->first < kIpsRunEnd; n = n->link) out.emplace_back(n->first, n->last);
    EXPECT_TRUE(n && n->last == kIpsRunEnd) << "row not ended";
    return out;
  }
};

// A run list of the mask's black pixels, row 0 at list row firstRow.
RunList ListOf(const Grid& m, int32_t firstRow) {
  Runs runs;
  // Holds m.h + 1 entries, so that the runs of row y are starts[y] up to but not including
  // starts[y + 1]. Two runs in row 0 and none in row 1 give {0, 2, 2}.
  std::vector<uint16_t> starts{0};
  for (int32_t y = 0; y < m.h; ++y) {
    for (int32_t x = 0; x < m.w; ++x)
      if (m.at(x, y) && (x == 0 || !m.at(x - 1, y))) {
        // Reached only at the left edge of a run, so each maximal run is recorded once, with an
        // inclusive end column.
        int32_t e = x;
        while (e + 1 < m.w && m.at(e + 1, y)) ++e;
        runs.emplace_back(x, e);
      }
    starts.push_back(static_cast<uint16_t>(runs.size()));
  }
  RunList list;
  // The sizes must be known before the list is set up, hence the temporary vectors. The caller has
  // to release the returned list with RunListFree.
  EXPECT_EQ(RunListInit(&list, m.h, static_cast<int32_t>(runs.size()), firstRow), 0);
  for (size_t i = 0; i < runs.size(); ++i) list.runs[i] = {uint16_t(runs[i].first), uint16_t(runs[i].second)};
  for (size_t i = 0; i < starts.size(); ++i) list.rowStarts[i] = starts[i];
  return list;
}

TEST_F(RunFeedersTest, RunListFeedersAgreeWithBreadthFirstOnBothOrders) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 30; ++iter) {
    // Each list column and row stands for 1, 2 or 4 pixels. The offsets are in list units and are
    // applied before scaling, and xo may be -1, which puts the first window partly or wholly left
    // of the buffer.
    const int32_t xs = int32_t(rng() % 3), ys = int32_t(rng() % 3);
    const int32_t xo = int32_t(rng() % 4) - 1, yo = int32_t(rng() % 2);
    const int32_t listFirst = int32_t(rng() % 2);
    const int32_t w = 8 + int32_t(rng() % 100), h = 8 + int32_t(rng() % 40);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.45);
    // Windows reach past the grid and past the buffer's row.
    Grid m = rtest::RandomGrid((w >> xs) + 4, (h >> ys), rng, 0.6);
    // Guarantees at least one run, so the list is never created with a run count of zero.
    m.at(0, 0) = 1;
    RunList list = ListOf(m, listFirst);
    const Buffer buf(g);
    const std::vector<uint8_t> words = buf.Words();
    // First buffer row the list covers: list row 1 with yo = 1 and ys = 2 starts at (1 + 1) << 2 =
    // 8.
    const int32_t top = (listFirst + yo) << ys;
    // Feeding stops at whichever ends first, the grid or the scaled list, so that neither is read
    // past its last row.
    const int32_t rows = std::min(h - top, m.h << ys);
    ASSERT_GT(rows, 0);
    // The feeders see the whole buffer row, padding included. Padding columns count as white, so
    // they belong to the expected result when white pixels are wanted.
    const int32_t columns = 8 * buf.stride;
    for (const bool white : {false, true})
      for (const bool eight : {false, true}) {
        const auto expected = Expected(columns, h, eight, 0, 0, [&](int32_t x, int32_t y) {
          // Maps a pixel back to the list by undoing the steps in reverse, first the scaling and
          // then the offset: x = 13 with xs = 2 and xo = 1 gives column 3 - 1 = 2.
          const int32_t r = (y >> ys) - yo - listFirst, mx = (x >> xs) - xo;
          const bool inside =
              y >= top && y < top + rows && r >= 0 && r < m.h && mx >= 0 && mx < m.w && m.at(mx, r);
          return inside && (x < w && g.at(x, y)) != white;
        });
        for (const int32_t order : {0, 1}) {
          // Feeding moves the cursor, so each order starts with a new one.
          RunListCursor cursor = RunListCursorMake(list);
          CcrRowReader reader;
          ASSERT_EQ(RunReaderInitRows(order ? words.data() : buf.bytes.data(), buf.stride, &cursor, xs, ys,
                                      xo, yo, &reader, order),
                    0);
          // RunFeedRunListMasked hands on the black pixels inside the windows and RunFeedRunList
          // the white ones.
          EXPECT_EQ(Label(white ? RunFeedRunList : RunFeedRunListMasked, &reader, top, rows, eight), expected)
              << iter << " white " << white << " eight " << eight << " order " << order;
          // The cursor goes on to the next list row only after 1 << ys buffer rows: 10 rows at ys
          // = 2 leave it at 2, halfway through the third list row.
          EXPECT_EQ(cursor.row, rows >> ys);
        }
      }
    RunListFree(&list);
  }
}

TEST_F(RunFeedersTest, TouchingWindowsHandOnOneRun) {
  // List runs [0, 1] and [2, 3] at x shift 2: windows 0..7 and 8..15 touch,
  // and a run across them must reach the labeller as one run.
  Grid g(32, 2);
  // The black run 4..11 crosses the border between the windows at column 8; a feeder handling each
  // window alone would give 4..7 and 8..11.
  for (int32_t x = 4; x <= 11; ++x) g.at(x, 0) = 1;
  const Buffer buf(g);
  const std::vector<uint8_t> words = buf.Words();
  RunList list;
  ASSERT_EQ(RunListInit(&list, 1, 2, 0), 0);
  list.runs[0] = {0, 1}, list.runs[1] = {2, 3};
  list.rowStarts[0] = 0, list.rowStarts[1] = 2;
  for (const int32_t order : {0, 1}) {
    RunListCursor cursor = RunListCursorMake(list);
    CcrRowReader reader;
    ASSERT_EQ(RunReaderInitRows(order ? words.data() : buf.bytes.data(), buf.stride, &cursor, 2, 1, 0, 0,
                                &reader, order),
              0);
    // With a y shift of 1 the single list row covers both buffer rows. The reader is shared, so
    // the first Feed takes buffer row 0 and the second row 1; swapping the two calls would change
    // both results.
    Chain black, white;
    EXPECT_EQ(black.Feed(RunFeedRunListMasked, &reader), (Runs{{4, 11}}));
    EXPECT_EQ(white.Feed(RunFeedRunList, &reader), (Runs{{0, 15}}));  // second row, all white
    EXPECT_EQ(cursor.row, 1);
  }
  RunListFree(&list);
}

TEST_F(RunFeedersTest, WindowFeedersAgreeWithBreadthFirstOnBothOrders) {
  std::mt19937 rng(11);
  for (int iter = 0; iter < 40; ++iter) {
    const int32_t w = 8 + int32_t(rng() % 120), h = 4 + int32_t(rng() % 40);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.5);
    // Half of the buffers get a further blank word per row, so the stride cannot be derived from
    // the grid's width alone.
    const Buffer buf(g, int32_t(rng() % 2));
    const std::vector<uint8_t> words = buf.Words();
    const int32_t columns = 8 * buf.stride;
    // The window may start up to 6 columns left of the buffer or just past the grid, and may end
    // well beyond the row, so clipping is needed on both sides. Its rows, chosen next, stay within
    // the grid.
    const int32_t x0 = int32_t(rng() % (w + 8)) - 6, x1 = x0 + int32_t(rng() % (w + 40));
    const int32_t y0 = int32_t(rng() % h), y1 = y0 + int32_t(rng() % (h - y0));
    const int32_t offset = int32_t(rng() % 20);
    for (const bool white : {false, true})
      for (const bool eight : {false, true}) {
        // Clipping to the buffer row comes from searching only columns 0 to columns - 1. The
        // window is tested in buffer columns, and offset is added to the found components
        // afterwards, as the feeder does with its runs.
        const auto expected = Expected(columns, h, eight, offset, 0, [&](int32_t x, int32_t y) {
          return y >= y0 && y <= y1 && x >= x0 && x <= x1 && buf.Black(x, y) != white;
        });
        for (const int32_t order : {0, 1}) {
          RowWindowReader reader;
          ASSERT_EQ(RunReaderInitPlain(order ? words.data() : buf.bytes.data(), buf.stride, y0, y1, x0, x1,
                                       offset, &reader, order),
                    0);
          // Rows past the window come out empty without being read.
          EXPECT_EQ(Label(white ? RunFeedBitmapGaps : RunFeedBitmapBlack, &reader, y0, y1 - y0 + 3, eight),
                    expected)
              << iter << " white " << white << " eight " << eight << " order " << order;
        }
      }
  }
}

TEST_F(RunFeedersTest, WindowRowsClipAndShift) {
  // Row 0: black 0..9; row 1: white; row 2: black; the buffer row is 64 columns.
  Grid g(64, 3);
  for (int32_t x = 0; x < 10; ++x) g.at(x, 0) = 1;
  for (int32_t x = 0; x < 64; ++x) g.at(x, 2) = 1;
  const Buffer buf(g);
  const std::vector<uint8_t> words = buf.Words();
  // The expected runs are output columns: the window is clipped to the buffer row 0..63 first and
  // offset is added last. Window 0..1000 with offset 2 therefore gives 2..65.
  struct Case {
    int32_t row, x0, x1, offset;
    Runs black, gaps;
  } cases[] = {
      {0, 5, 20, 0, {{5, 9}}, {{10, 20}}},                          // a run begun before the window
      {0, 0, 9, 3, {{3, 12}}, {}},                                  // window all black: no gap
      {1, 3, 40, 7, {}, {{10, 47}}},                                // all white: one gap, shifted
      {1, 0, 1000, 2, {}, {{2, 65}}},                               // clipped to the buffer row
      {2, -4, 1000, 0, {{0, 63}}, {}},     {1, 30, 10, 0, {}, {}},  // empty window
  };
  for (const Case& c : cases)
    for (const int32_t order : {0, 1}) {
      const uint8_t* bits = order ? words.data() : buf.bytes.data();
      for (const bool white : {false, true}) {
        RowWindowReader reader;
        ASSERT_EQ(RunReaderInitPlain(bits, buf.stride, c.row, c.row, c.x0, c.x1, c.offset, &reader, order),
                  0);
        Chain chain;
        EXPECT_EQ(chain.Feed(white ? RunFeedBitmapGaps : RunFeedBitmapBlack, &reader),
                  white ? c.gaps : c.black)
            << "row " << c.row << " x " << c.x0 << ".." << c.x1 << " order " << order;
        // The reader moves down by exactly one stride per fed row, even if the window is empty.
        EXPECT_EQ(reader.row, bits + size_t(c.row + 1) * buf.stride);
      }
    }
  // A row window with y1 < y0 starts at row 0.
  RowWindowReader reader;
  ASSERT_EQ(RunReaderInitPlain(buf.bytes.data(), buf.stride, 2, -1, 0, 63, 0, &reader, 0), 0);
  Chain chain;
  EXPECT_EQ(chain.Feed(RunFeedBitmapBlack, &reader), (Runs{{0, 9}}));
}

TEST_F(RunFeedersTest, LabelFeederAgreesWithBreadthFirstOverOneLabel) {
  std::mt19937 rng(5);
  const int32_t w = 90, h = 40, firstRow = 7;
  const Grid g = rtest::RandomGrid(w, h, rng, 0.5);
  // One table row per grid row that has runs; rows without runs have no
  // record. Each run gets a label 1..3, recorded per pixel too.
  std::vector<std::vector<LabelledRun>> records;
  std::vector<LabelledRunRow> rows;
  Grid labels(w, h);
  for (int32_t y = 0; y < h; ++y) {
    // Entry 0 is a blank placeholder, as the runs of a record start at index 1. The same layout
    // recurs in the other label tests.
    std::vector<LabelledRun> row(1, LabelledRun{});
    for (int32_t x = 0; x < w; ++x)
      if (g.at(x, y) && (x == 0 || !g.at(x - 1, y))) {
        int32_t e = x;
        while (e + 1 < w && g.at(e + 1, y)) ++e;
        const int32_t label = 1 + int32_t(rng() % 3);
        row.push_back({x, e, 0, 0, 0, 0, label});
        for (int32_t i = x; i <= e; ++i) labels.at(i, y) = uint8_t(label);
      }
    if (row.size() == 1 || y == 20) continue;  // row 20: no record at all
    // An entry past the last run, with columns far right of the grid. It and the placeholder are
    // left out of the stored count: three runs make five entries and a count of 5 - 2 = 3.
    row.push_back({32000, 32001, 0, 0, 0, 0, 0});
    records.push_back(std::move(row));
    rows.push_back({firstRow + y, int32_t(records.back().size()) - 2, nullptr});
  }
  // The records were stored with null pointers, which are filled in once all rows are collected.
  // The table only points into records and rows, so both must stay alive and unchanged while it is
  // used.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].runs = records[i].data();
  const LabelledRunTable table{int32_t(rows.size()), rows.data()};
  // Counts the rows from the first record to the last inclusive, so rows without a record lie
  // within the span and must come out empty.
  const int32_t span = rows.back().row - rows.front().row + 1;
  for (int32_t label = 1; label <= 3; ++label)
    for (const bool eight : {false, true}) {
      LabelRunReader reader;
      ASSERT_EQ(RunReaderInitLabels(&table, &reader, label), 0);
      EXPECT_EQ(Label(RunFeedLabel, &reader, rows.front().row, span, eight),
                Expected(w, h, eight, 0, firstRow,
                         [&](int32_t x, int32_t y) { return y != 20 && labels.at(x, y) == label; }))
          << "label " << label;
    }
  // Row by row around the missing record: an empty row that still advances.
  LabelRunReader reader;
  // The reader is set up again because the labelling above has used up its rows. Each Feed below
  // advances it by one row, which brings it to the missing record.
  ASSERT_EQ(RunReaderInitLabels(&table, &reader, 1), 0);
  while (reader.row < firstRow + 20) {
    Chain chain;
    chain.Feed(RunFeedLabel, &reader);
  }
  // The current record belongs to a later row. The feeder must keep it waiting while it hands on
  // the empty row, or that later row would lose its runs.
  const LabelledRunRow* next = reader.record;
  Chain chain;
  EXPECT_EQ(chain.Feed(RunFeedLabel, &reader), Runs{});
  EXPECT_EQ(reader.row, firstRow + 21);
  EXPECT_EQ(reader.record, next);
}

// Naive statistic: runs found pixel by pixel inside each window.
struct Stats {
  std::vector<uint32_t> rowSums, runs, gaps;
  uint32_t runTotal = 0, gapTotal = 0;
  int32_t runHighest = 0, gapHighest = 0;
  bool operator==(const Stats&) const = default;
};

Stats Snapshot(const IntArray& rowSums, const IntHistogram& runs, const IntHistogram& gaps) {
  // maxIndex is itself a valid index, so the copy ends at maxIndex + 1. Copying the values lets
  // two sets of histograms be compared by content.
  return {{rowSums.counts, rowSums.counts + rowSums.maxIndex + 1},
          {runs.counts.counts, runs.counts.counts + runs.counts.maxIndex + 1},
          {gaps.counts.counts, gaps.counts.counts + gaps.counts.maxIndex + 1},
          runs.total,
          gaps.total,
          runs.highest,
          gaps.highest};
}

TEST_F(RunFeedersTest, RunGapHistogramCountsRunsAndGapsPerWindow) {
  // Two qualifying runs 3 white pixels apart: the first at gap bin 0, the
  // second at 3 + 2 = 5; both 3 long.
  Grid g(40, 1);
  // White columns 5, 6 and 7 lie between the runs, and the gap bin is 8 - 4 + 1 = 5. The x shift
  // of 5 below turns the only list column into a window over columns 0..31, which holds both runs.
  for (int32_t x : {2, 3, 4, 8, 9, 10}) g.at(x, 0) = 1;
  Grid m(1, 1);
  m.at(0, 0) = 1;
  RunList list = ListOf(m, 0);
  const Buffer buf(g);
  const std::vector<uint8_t> words = buf.Words();
  for (const int32_t order : {0, 1}) {
    RunListCursor cursor = RunListCursorMake(list);
    CcrRowReader reader;
    ASSERT_EQ(RunReaderInitRows(order ? words.data() : buf.bytes.data(), buf.stride, &cursor, 5, 0, 0, 0,
                                &reader, order),
              0);
    IntArray rowSums(4);
    IntHistogram runs(16), gaps(16);
    // The row argument only selects the entry of rowSums: the reader is at its first row, yet the
    // sum 3 + 3 = 6 lands in entry 2.
    ASSERT_EQ(RegionRunGapHist(&reader, 2, &rowSums, &runs, &gaps, 1, 10), 0);
    EXPECT_EQ(gaps.counts.counts[0], 1u);
    EXPECT_EQ(gaps.counts.counts[5], 1u);
    EXPECT_EQ(gaps.total, 2u);
    EXPECT_EQ(gaps.highest, 5);
    EXPECT_EQ(runs.counts.counts[3], 2u);
    EXPECT_EQ(runs.highest, 3);
    EXPECT_EQ(rowSums.counts[2], 6u);
    EXPECT_EQ(cursor.row, 1);
  }
  RunListFree(&list);
}

TEST_F(RunFeedersTest, RunGapHistogramAgreesWithPixelCount) {
  std::mt19937 rng(23);
  for (int iter = 0; iter < 20; ++iter) {
    const int32_t xs = int32_t(rng() % 3), ys = int32_t(rng() % 2);
    const int32_t w = 16 + int32_t(rng() % 150), h = 4 + int32_t(rng() % 20);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.3 + 0.4 * (iter % 2));
    Grid m = rtest::RandomGrid((w >> xs) + 2, h >> ys, rng, 0.5);
    m.at(0, 0) = 1;
    RunList list = ListOf(m, 0);
    const Buffer buf(g);
    const std::vector<uint8_t> words = buf.Words();
    const int32_t lo = 1 + int32_t(rng() % 3), hi = lo + int32_t(rng() % 6);
    // Bins are kept few, so that long runs and wide gaps overflow them and the clamping is
    // exercised too. rowsFed never exceeds h, as m.h is h >> ys: h = 7 at ys = 1 feeds 6 rows.
    const int32_t bins = 6 + int32_t(rng() % 10), rowsFed = m.h << ys;
    // Reference: each window's pixels scanned one by one.
    IntArray refSums(8);
    IntHistogram refRuns(bins), refGaps(bins);
    // Values beyond the range are not dropped but counted in bin maxIndex - 1.
    auto count = [](IntHistogram& hist, int64_t bin) {
      ++hist.counts.counts[std::clamp<int64_t>(bin, 0, hist.counts.maxIndex - 1)];
    };
    for (int32_t y = 0; y < rowsFed; ++y) {
      int64_t sum = 0;
      const int32_t r = y >> ys;
      for (int32_t a = 0; a < m.w; ++a) {
        if (!m.at(a, r) || (a > 0 && m.at(a - 1, r))) continue;
        int32_t e = a;
        while (e + 1 < m.w && m.at(e + 1, r)) ++e;
        // List run 2..3 at xs = 2 becomes window 8..15. The mask is wider than the scaled grid, so
        // the right end has to be cut to the buffer row.
        const int32_t x0 = a << xs, x1 = std::min(((e + 1) << xs) - 1, 8 * buf.stride - 1);
        // Reset for each window, so the first qualifying run of every window is counted in gap bin
        // 0 and no gap is measured across windows.
        int32_t previous = -1;
        for (int32_t x = x0; x <= x1; ++x) {
          // Skips to the start of a run. A black pixel at x0 starts one even if the pixel to its
          // left is black, because runs are cut at the window's edge.
          if (!buf.Black(x, y) || (x > x0 && buf.Black(x - 1, y))) continue;
          int32_t end = x;
          while (end + 1 <= x1 && buf.Black(end + 1, y)) ++end;
          const int32_t length = end - x + 1;
          count(refRuns, length);
          // Every run goes into the run histogram, but only lengths lo..hi reach the gaps and the
          // sum. Other runs leave previous alone, so the next gap spans them: from a run ending at
          // 4 to one starting at 12 the bin is 12 - 4 + 1 = 9.
          if (length >= lo && length <= hi) {
            count(refGaps, previous < 0 ? 0 : x - previous + 1);
            previous = end;
            sum += length;
          }
        }
      }
      // Rows beyond the array add up in entry maxIndex - 1.
      refSums.counts[std::min(y, refSums.maxIndex - 1)] += uint32_t(sum);
    }
    // The bins were raised directly, so total and highest must be derived from them before
    // Snapshot reads them.
    refRuns.Recount();
    refGaps.Recount();
    const Stats expected = Snapshot(refSums, refRuns, refGaps);
    for (const int32_t order : {0, 1}) {
      RunListCursor cursor = RunListCursorMake(list);
      CcrRowReader reader;
      ASSERT_EQ(RunReaderInitRows(order ? words.data() : buf.bytes.data(), buf.stride, &cursor, xs, ys, 0, 0,
                                  &reader, order),
                0);
      IntArray rowSums(8);
      IntHistogram runs(bins), gaps(bins);
      for (int32_t y = 0; y < rowsFed; ++y)
        ASSERT_EQ(RegionRunGapHist(&reader, y, &rowSums, &runs, &gaps, lo, hi), 0);
      EXPECT_EQ(Snapshot(rowSums, runs, gaps), expected) << iter << " order " << order;
    }
    RunListFree(&list);
  }
}

TEST_F(RunFeedersTest, BadArgumentsAreRefused) {
  std::vector<uint8_t> bits(64, 0);
  Grid m(1, 1);
  m.at(0, 0) = 1;
  RunList list = ListOf(m, 0);
  RunListCursor cursor = RunListCursorMake(list);
  CcrRowReader rows;
  EXPECT_EQ(RunReaderInitRows(nullptr, 8, &cursor, 0, 0, 0, 0, &rows, 0), -1);
  EXPECT_EQ(RunReaderInitRows(bits.data(), 0, &cursor, 0, 0, 0, 0, &rows, 0), -1);
  // A stride of 6 is refused in word order, where a row must consist of whole 4-byte words, but
  // the same stride is accepted in byte order on the next line.
  EXPECT_EQ(RunReaderInitRows(bits.data(), 6, &cursor, 0, 0, 0, 0, &rows, 1), -1);
  EXPECT_EQ(RunReaderInitRows(bits.data(), 6, &cursor, 0, 0, 0, 0, &rows, 0), 0);
  EXPECT_EQ(RunReaderInitRows(bits.data(), 8, &cursor, 16, 0, 0, 0, &rows, 0), -1);
  // The list starts at row 0, so a y offset of -1 would put its first row above the buffer.
  EXPECT_EQ(RunReaderInitRows(bits.data(), 8, &cursor, 0, 0, 0, -1, &rows, 0), -1);
  EXPECT_EQ(RunReaderInitRows(bits.data(), 8, nullptr, 0, 0, 0, 0, &rows, 0), -1);
  RowWindowReader plain;
  // Column 63 plus this offset would lie past kIpsRunEnd, the value that marks the end of a row.
  EXPECT_EQ(RunReaderInitPlain(bits.data(), 8, 0, 1, 0, 63, kIpsRunEnd - 10, &plain, 0), -1);
  EXPECT_EQ(RunReaderInitPlain(bits.data(), 8, 0, 1, 0, 63, -1, &plain, 0), -1);
  EXPECT_EQ(RunReaderInitPlain(bits.data(), 8, -2, 1, 0, 63, 0, &plain, 0), -1);
  EXPECT_EQ(RunReaderInitPlain(bits.data(), 6, 0, 1, 0, 63, 0, &plain, 1), -1);
  LabelRunReader labels;
  const LabelledRunTable empty{0, nullptr};
  EXPECT_EQ(RunReaderInitLabels(&empty, &labels, 1), -1);
  EXPECT_EQ(RunReaderInitLabels(nullptr, &labels, 1), -1);
  IntArray sums(4);
  IntHistogram runs(4), gaps(4);
  EXPECT_EQ(RegionRunGapHist(nullptr, 0, &sums, &runs, &gaps, 1, 2), -1);
  EXPECT_EQ(RegionRunGapHist(&rows, 0, &sums, nullptr, &gaps, 1, 2), -1);
  Chain chain;
  for (IpsRowFn feed :
       {RunFeedRunListMasked, RunFeedRunList, RunFeedBitmapBlack, RunFeedBitmapGaps, RunFeedLabel})
    EXPECT_EQ(feed(RastIpsContext(), nullptr, chain.first, chain.pool), kIpsBadArgument);
  // A record whose columns cannot be a labeller run.
  LabelledRun bad[2] = {{}, {5, kIpsRunEnd, 0, 0, 0, 0, 1}};
  LabelledRunRow row{0, 1, bad};
  const LabelledRunTable table{1, &row};
  // Setting up the reader succeeds, since the columns of a run are checked only when the row is
  // fed.
  ASSERT_EQ(RunReaderInitLabels(&table, &labels, 1), 0);
  EXPECT_EQ(RunFeedLabel(RastIpsContext(), &labels, chain.first, chain.pool), kIpsBadArgument);
  RunListFree(&list);
}

TEST_F(RunFeedersTest, FailedAppendStopsTheRowAtOnce) {
  // One block of two nodes: the first run's append needs a second block.
  Grid g(32, 1);
  // One black pixel gives every feeder something to append: run 3..3 for black pixels and for the
  // label, and 0..2 and 4..31 for white ones.
  g.at(3, 0) = 1;
  const Buffer buf(g);
  Grid m(1, 1);
  m.at(0, 0) = 1;
  RunList list = ListOf(m, 0);
  LabelledRun entries[2] = {{}, {3, 3, 0, 0, 0, 0, 1}};
  LabelledRunRow row{0, 1, entries};
  const LabelledRunTable table{1, &row};
  struct Feeder {
    IpsRowFn feed;
    bool plain, label;
  } feeders[] = {{RunFeedRunListMasked, false, false},
                 {RunFeedRunList, false, false},
                 {RunFeedBitmapBlack, true, false},
                 {RunFeedBitmapGaps, true, false},
                 {RunFeedLabel, false, true}};
  for (const Feeder& f : feeders) {
    RunListCursor cursor = RunListCursorMake(list);
    CcrRowReader rows;
    RowWindowReader plain;
    LabelRunReader labels;
    ASSERT_EQ(RunReaderInitRows(buf.bytes.data(), buf.stride, &cursor, 5, 0, 0, 0, &rows, 0), 0);
    ASSERT_EQ(RunReaderInitPlain(buf.bytes.data(), buf.stride, 0, 0, 0, 31, 0, &plain, 0), 0);
    ASSERT_EQ(RunReaderInitLabels(&table, &labels, 1), 0);
    // Feeders take an untyped reader, so the pointer must match the reader type of the chosen
    // feeder.
    void* reader = f.plain   ? static_cast<void*>(&plain)
                   : f.label ? static_cast<void*>(&labels)
                             : static_cast<void*>(&rows);
    // Building the chain also sets the global budget back to one block, so each feeder meets the
    // same shortage.
    Chain chain(1);
    EXPECT_EQ(f.feed(RastIpsContext(), reader, chain.first, chain.pool), kIpsNoMemory);
  }
  RunListFree(&list);
}

}  // namespace
}  // namespace tvk
