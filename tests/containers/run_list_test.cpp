// Run lists: construction from spans and rectangles, conversion back to
// rectangles, union, scaling and the 180-degree turn, held against the
// pixel-set reference.
#include "core/run_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "containers/fixture.h"
#include "containers/pixel_set.h"
#include "tvk/row_span.h"

namespace {

using tvk::RectI16;
using tvk::RectList;

using tvk::RunList;

// Row r owns the runs from rowStarts[r] up to but not including rowStarts[r + 1], while a run's
// end column is included. x is an int because a 16-bit counter would wrap at end 65535 and never
// leave the loop.
ref::PixelSet Pixels(const RunList& l) {
  ref::PixelSet s;
  for (int r = 0; r < l.rowCount; ++r)
    for (int i = l.rowStarts[r]; i < l.rowStarts[r + 1]; ++i)
      for (int x = l.runs[i].start; x <= l.runs[i].end; ++x) s.insert({x, l.firstRow + r});
  return s;
}

// Structural check: row starts frame the runs, runs sorted and disjoint.
void ExpectWellFormed(const RunList& l) {
  // There is one more row start than there are rows; the last one closes the final row. A failed
  // ASSERT leaves only this helper, and the calling test goes on. Adjacent runs such as {1,4} and
  // {5,9} pass, since only overlap and disorder are refused.
  ASSERT_EQ(l.rowStarts[0], 0);
  ASSERT_EQ(l.rowStarts[l.rowCount], l.runCount);
  for (int r = 0; r < l.rowCount; ++r) {
    ASSERT_LE(l.rowStarts[r], l.rowStarts[r + 1]);
    for (int i = l.rowStarts[r] + 1; i < l.rowStarts[r + 1]; ++i)
      ASSERT_GT(l.runs[i].start, l.runs[i - 1].end);
  }
}

// A run list from rows of runs, starting at firstRow.
RunList MakeRuns(int32_t firstRow, const std::vector<std::vector<tvk::Run>>& rows) {
  // Rows may be empty, as in rows of two, one and no runs, which give the row starts 0, 2, 3, 3.
  int32_t total = 0;
  for (const auto& r : rows) total += static_cast<int32_t>(r.size());
  RunList l{};
  // RunListInit refuses a capacity of zero, so a list without any runs still asks for one. The
  // true count is stored at the end.
  EXPECT_EQ(tvk::RunListInit(&l, static_cast<int32_t>(rows.size()), std::max(total, 1), firstRow), 0);
  int32_t n = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    l.rowStarts[r] = static_cast<uint16_t>(n);
    for (const tvk::Run& run : rows[r]) l.runs[n++] = run;
  }
  l.runCount = n;
  // Replaces the capacity that RunListInit left in the last row start, which would be wrong for a
  // list with no runs.
  l.rowStarts[rows.size()] = static_cast<uint16_t>(n);
  return l;
}

class RunListTest : public MemoryFixture {
 protected:
  // The header is returned by value and only the array lives in the pool, so such a list is
  // emptied with RectListClear, not destroyed.
  RectList MakeRects(const std::vector<RectI16>& rects) {
    RectList l{};
    EXPECT_EQ(tvk::RectListInit(&l, static_cast<int32_t>(rects.size()), true), 0);
    for (const auto& r : rects) l.rects[l.count++] = r;
    return l;
  }
};

// Coordinates stay at or below 39 + 9 = 48. The union test's shift of 60 rows and the rotation
// test's 60 x 70 page depend on this limit.
std::vector<RectI16> RandomRects(std::mt19937& rng, int n) {
  std::vector<RectI16> out;
  for (int i = 0; i < n; ++i) {
    const int l = int(rng() % 40), t = int(rng() % 40);
    out.push_back({int16_t(l), int16_t(t), int16_t(l + int(rng() % 10)), int16_t(t + int(rng() % 10))});
  }
  return out;
}

TEST_F(RunListTest, InitRefusesEmptySizes) {
  RunList l{};
  EXPECT_EQ(tvk::RunListInit(&l, 0, 5, 0), -1);
  // A refused call must leave both pointers null, so that the list can still be initialized
  // afterwards.
  EXPECT_EQ(l.runs, nullptr);
  EXPECT_EQ(l.rowStarts, nullptr);
  EXPECT_EQ(tvk::RunListInit(&l, 3, 0, 0), -1);
  ASSERT_EQ(tvk::RunListInit(&l, 3, 7, 12), 0);
  EXPECT_EQ(l.pool, tvk::PPCurrent());
  // The closing row start is preset to the run capacity, so a list filled completely needs no
  // correction there.
  EXPECT_EQ(l.rowStarts[3], 7);
  tvk::RunListFree(&l);
  EXPECT_EQ(l.runs, nullptr);
  EXPECT_EQ(l.runCount, 0);
}

// Both arrays of a list come in one allocation: a page of broken print
// holds thousands of small lists, and each allocation of a variable pool
// carries a block header. Freeing the list gives every byte back.
TEST_F(RunListTest, ArraysShareOneAllocation) {
  const int64_t before = tvk::MemBytesHeld();
  RunList l{};
  ASSERT_EQ(tvk::RunListInit(&l, 3, 7, 0), 0);
  // Seven runs, and four row starts for three rows.
  const int64_t data = 7 * sizeof(tvk::Run) + 4 * sizeof(uint16_t);
  const int64_t header = sizeof(tvk::PoolBlock) + sizeof(void*);
  // The growth has to cover the data and one block header but stay below two headers. Separate
  // allocations for the two arrays would reach the second limit.
  EXPECT_GE(tvk::MemBytesHeld() - before, data + header);
  EXPECT_LT(tvk::MemBytesHeld() - before, data + 2 * header);
  // Every run slot is written before the row starts are read back. If the two parts of the block
  // overlapped, the 0 and the 7 checked below would be overwritten.
  for (int i = 0; i < 7; ++i)
    l.runs[i] = tvk::Run{static_cast<uint16_t>(3 * i), static_cast<uint16_t>(3 * i + 1)};
  EXPECT_EQ(l.rowStarts[0], 0);
  EXPECT_EQ(l.rowStarts[3], 7);
  tvk::RunListFree(&l);
  EXPECT_EQ(tvk::MemBytesHeld(), before);
}

TEST_F(RunListTest, MergeSortedJoinsOverlappingAndAdjacentRuns) {
  // Runs join when one starts no later than the column after the previous end, whatever the input
  // order. The last case guards that sum: 65535 + 1 in 16 bits would wrap to 0 and leave the two
  // runs separate.
  struct Case {
    const char* why;
    std::vector<tvk::Run> in, out;
  } cases[] = {
      {"adjacent runs merge", {{5, 9}, {1, 4}}, {{1, 9}}},
      {"a gap keeps two", {{1, 3}, {5, 9}}, {{1, 3}, {5, 9}}},
      {"contained run", {{2, 3}, {0, 10}, {12, 12}}, {{0, 10}, {12, 12}}},
      {"single run", {{4, 4}}, {{4, 4}}},
      {"top column", {{65535, 65535}, {65534, 65535}}, {{65534, 65535}}},
  };
  for (auto& c : cases) {
    // The merge works in place, and the returned count says how many entries at the front of the
    // array are valid.
    const int32_t n = tvk::RunsMergeSorted(c.in.data(), static_cast<int32_t>(c.in.size()));
    ASSERT_EQ(n, static_cast<int32_t>(c.out.size())) << c.why;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(c.in[i].start, c.out[i].start) << c.why;
      EXPECT_EQ(c.in[i].end, c.out[i].end) << c.why;
    }
  }
}

TEST_F(RunListTest, StacksOfIdenticalRunsBecomeRectangles) {
  // Rows 4 and 5 hold the same run, so they become one rectangle two rows high.
  RunList same = MakeRuns(4, {{{2, 5}}, {{2, 5}}});
  RectList rects{};
  ASSERT_EQ(tvk::RunListToRects(&rects, &same, 0, 0, 0, 0), 0);
  ASSERT_EQ(rects.count, 1);
  EXPECT_EQ(rects.rects[0], (RectI16{2, 4, 5, 5}));
  tvk::RectListClear(&rects);

  // The runs differ only in their end column, which is enough to stop them from stacking.
  RunList differ = MakeRuns(0, {{{2, 5}}, {{2, 6}}});
  EXPECT_EQ(tvk::RunListRectCount(&differ), 2);
  // Shifts and offsets: each pixel becomes a 2 x 4 block moved by the offsets.
  ASSERT_EQ(tvk::RunListToRects(&rects, &same, 1, 2, 3, -1), 0);
  // Offsets are added before shifting, and the far edges take the last pixel of their block. Left
  // is (2 + 3) << 1 = 10 and right is ((5 + 3 + 1) << 1) - 1 = 17; top is (4 - 1) << 2 = 12 and
  // bottom is ((5 - 1 + 1) << 2) - 1 = 19.
  EXPECT_EQ(rects.rects[0], (RectI16{10, 12, 17, 19}));
  tvk::RectListClear(&rects);

  // Order: rectangles are written as their stacks end.
  RunList order = MakeRuns(0, {{{0, 1}, {5, 6}}, {{0, 1}}, {}});
  // The run {5,6} has no match in row 1 and is written first. The run {0,1} continues through row
  // 1 and ends only at the empty row 2, so it comes second although it lies further left.
  ASSERT_EQ(tvk::RunListToRects(&rects, &order, 0, 0, 0, 0), 0);
  ASSERT_EQ(rects.count, 2);
  EXPECT_EQ(rects.rects[0], (RectI16{5, 0, 6, 0}));
  EXPECT_EQ(rects.rects[1], (RectI16{0, 0, 1, 1}));
}

TEST_F(RunListTest, RectanglesRoundTripThroughRuns) {
  std::mt19937 rng(114);
  for (int round = 0; round < 200; ++round) {
    std::vector<RectI16> in = RandomRects(rng, 1 + int(rng() % 8));
    RectList rects = MakeRects(in);
    RunList runs{};
    tvk::RunListFromRects(&runs, &rects);
    ExpectWellFormed(runs);
    const auto pixels = ref::Of(in.data(), int(in.size()));
    ASSERT_EQ(Pixels(runs), pixels) << "round " << round;

    RectList back{};
    ASSERT_EQ(tvk::RunListToRects(&back, &runs, 0, 0, 0, 0), 0);
    EXPECT_EQ(ref::Of(back.rects, back.count), pixels);
    EXPECT_EQ(tvk::RectListArea(&back), static_cast<int64_t>(pixels.size()));  // disjoint

    // Equal pixels would not reveal a row split into adjacent runs, so the second conversion must
    // also reproduce the row and run counts.
    RunList again{};
    tvk::RunListFromRects(&again, &back);
    ASSERT_EQ(again.rowCount, runs.rowCount);
    ASSERT_EQ(again.runCount, runs.runCount);
    EXPECT_EQ(again.firstRow, runs.firstRow);
    EXPECT_EQ(Pixels(again), pixels);
  }
}

// Whether a box fits inside the pixels, held against trying every corner;
// one-pixel frames, as nested zones leave, hold no box wider than a pixel.
TEST_F(RunListTest, HoldsABoxWhereEveryPixelOfItIsInTheList) {
  // Trying only pixels of the set as the top left corner is enough, because a box that fits has
  // that corner in the set as well.
  auto naive = [](const ref::PixelSet& pixels, int w, int h) {
    for (const auto& [x0, y0] : pixels) {
      bool all = true;
      for (int y = y0; y < y0 + h && all; ++y)
        for (int x = x0; x < x0 + w && all; ++x) all = pixels.count({x, y}) > 0;
      if (all) return true;
    }
    return false;
  };
  std::mt19937 rng(42);
  for (int round = 0; round < 300; ++round) {
    std::vector<RectI16> in = RandomRects(rng, 1 + int(rng() % 8));
    // Rounds 0, 3 and 6 of every nine give t = 0, 1 and 2, and inclusive edges turn these into
    // bars one, two and three pixels thick.
    if (round % 3 == 0) {  // frames one to three pixels thick
      const int16_t t = int16_t(round % 9 / 3);
      in = {{0, 0, 30, t}, {0, 20, 30, int16_t(20 + t)}, {0, 0, t, 20}, {30, 0, int16_t(30 + t), 20}};
    }
    RectList rects = MakeRects(in);
    RunList runs{};
    tvk::RunListFromRects(&runs, &rects);
    const ref::PixelSet pixels = Pixels(runs);
    // Sizes go beyond the thickest bar: a 3 x 6 box fits in an upright bar three pixels wide, but
    // a 4 x 4 box fits nowhere in that frame.
    for (int w = 1; w <= 6; ++w)
      for (int h = 1; h <= 6; ++h)
        ASSERT_EQ(tvk::RunListHoldsBox(&runs, w, h), naive(pixels, w, h))
            << "round " << round << ", box " << w << " x " << h;
  }
  RunList empty{};
  EXPECT_FALSE(tvk::RunListHoldsBox(&empty, 1, 1));
  EXPECT_FALSE(tvk::RunListHoldsBox(nullptr, 1, 1));
}

TEST_F(RunListTest, FromRectsStartsAtTopmostRectangleWhateverTheOrder) {
  // The topmost rectangle is second in the list. Rows 5 to 22 give 18 rows, and rows 7 and 8 lie
  // between two rectangles and stay empty.
  RectList rects = MakeRects({{0, 20, 4, 22}, {10, 5, 12, 6}, {3, 9, 3, 9}});
  RunList runs{};
  tvk::RunListFromRects(&runs, &rects);
  EXPECT_EQ(runs.firstRow, 5);
  EXPECT_EQ(runs.rowCount, 18);
  EXPECT_EQ(Pixels(runs), ref::Of(rects.rects, rects.count));
  EXPECT_EQ(runs.rowStarts[2], runs.rowStarts[3]);  // row 7: nothing active

  RectList empty{};
  tvk::RectListInit(&empty, 0, true);
  RunList none{};
  tvk::RunListFromRects(&none, &empty);
  EXPECT_EQ(none.runs, nullptr);
  EXPECT_EQ(none.runCount, 0);
}

TEST_F(RunListTest, FromRectsFallsBackToHullRunsPastTheRunLimit) {
  // Ten rows of 10,000 one-pixel columns: rows 0 to 5 fit, rows 6 to 9 would
  // pass 65,535 runs and get one hull run each.
  std::vector<RectI16> columns;
  // Every second column is left free, so no runs merge and each row needs 10,000 of them.
  for (int k = 0; k < 10000; ++k) columns.push_back({int16_t(2 * k), 0, int16_t(2 * k), 9});
  RectList rects = MakeRects(columns);
  RunList runs{};
  tvk::RunListFromRects(&runs, &rects);
  ExpectWellFormed(runs);
  ASSERT_EQ(runs.rowCount, 10);
  // Six full rows make 60,000 runs; a seventh would need 70,000, more than a 16-bit row start can
  // index. The other four rows add one run each.
  EXPECT_EQ(runs.runCount, 60004);
  EXPECT_EQ(runs.rowStarts[6], 60000);
  for (int r = 6; r < 10; ++r) {
    const tvk::Run hull = runs.runs[runs.rowStarts[r]];
    // The hull spans from the first column to the last, 2 * 9999 = 19998, and so also covers the
    // gaps. That is why runs are compared here and not pixels.
    EXPECT_EQ(hull.start, 0);
    EXPECT_EQ(hull.end, 19998);
  }
}

// A fragment whose XOR-linked chain holds the given spans.
struct SpanChain {
  // The links and the fragment point into this vector, so a copied SpanChain would still refer to
  // the spans of the original. The chain must not be empty, because front() and back() need an
  // element.
  std::vector<tvk::RowSpan> spans;
  tvk::Fragment fragment{};
  explicit SpanChain(std::vector<tvk::RowSpan> s) : spans(std::move(s)) {
    for (size_t i = 0; i < spans.size(); ++i) {
      const auto prev = i > 0 ? reinterpret_cast<uintptr_t>(&spans[i - 1]) : 0;
      const auto next = i + 1 < spans.size() ? reinterpret_cast<uintptr_t>(&spans[i + 1]) : 0;
      // A link holds the addresses of both neighbours combined by XOR, with 0 beyond either end.
      // For spans A, B, C the links are B, A ^ C and C's predecessor B, so a walker from either
      // end finds the next span by XOR with the one it came from.
      spans[i].link = prev ^ next;
      fragment.pixelCount += static_cast<uint32_t>(spans[i].last - spans[i].first + 1);
    }
    fragment.firstSpan = &spans.front();
    fragment.lastSpan = &spans.back();
  }
};

TEST_F(RunListTest, FromSpansCopiesOrReducesTheChain) {
  // Columns and rows 10 and 11 both halve to 5, so four pixels on two rows collapse into one
  // pixel, and the two reduced rows must merge into a single run.
  SpanChain block({{0, 10, 10, 11}, {0, 11, 10, 11}});
  RunList reduced{};
  EXPECT_EQ(tvk::RunListFromSpans(&block.fragment, &reduced, 1, 1), 1u);
  ASSERT_EQ(reduced.rowCount, 1);
  ASSERT_EQ(reduced.runCount, 1);
  EXPECT_EQ(reduced.firstRow, 5);
  EXPECT_EQ(reduced.runs[0].start, 5);
  EXPECT_EQ(reduced.runs[0].end, 5);

  SpanChain shape({{0, 3, 2, 4}, {0, 3, 8, 9}, {0, 4, 1, 9}, {0, 5, 5, 5}, {0, 6, 0, 1}, {0, 6, 4, 7}});
  RunList full{};
  EXPECT_EQ(tvk::RunListFromSpans(&shape.fragment, &full, 0, 0), shape.fragment.pixelCount);
  ExpectWellFormed(full);
  ref::PixelSet expected;
  for (const auto& s : shape.spans)
    for (int x = s.first; x <= s.last; ++x) expected.insert({x, s.row});
  EXPECT_EQ(Pixels(full), expected);

  // Reference reduction: pixel (x, y) lands on (x >> 1, y >> 1).
  RunList half{};
  // Row 3 becomes row 1 with columns 1, 2 and 4. Rows 4 and 5 both land on row 2 and fill columns
  // 0 to 4, and row 6 becomes row 3 with columns 0, 2 and 3. The returned count is the 11 pixels
  // left after merging, not the 21 of the chain.
  const uint32_t pixels = tvk::RunListFromSpans(&shape.fragment, &half, 1, 1);
  ExpectWellFormed(half);
  ref::PixelSet shrunk;
  for (const auto& [x, y] : expected) shrunk.insert({x >> 1, y >> 1});
  EXPECT_EQ(Pixels(half), shrunk);
  EXPECT_EQ(pixels, shrunk.size());
  EXPECT_EQ(half.firstRow, 1);
}

TEST_F(RunListTest, UnionAgreesWithPixelUnion) {
  std::mt19937 rng(13);
  for (int round = 0; round < 150; ++round) {
    RectList ra = MakeRects(RandomRects(rng, 1 + int(rng() % 5)));
    RectList rb = MakeRects(RandomRects(rng, 1 + int(rng() % 5)));
    RunList a{}, b{}, out{};
    tvk::RunListFromRects(&a, &ra);
    tvk::RunListFromRects(&b, &rb);
    // Rows of a end at 48 at the latest and b now starts at 60 or later, so the union must also
    // frame the empty rows between them. The pixels of b are collected after this shift.
    if (rng() % 3 == 0) b.firstRow += 60;  // disjoint row ranges with a gap
    ASSERT_EQ(tvk::RunListUnion(&a, &b, &out), 0);
    ExpectWellFormed(out);
    auto expected = Pixels(a);
    const auto pb = Pixels(b);
    expected.insert(pb.begin(), pb.end());
    EXPECT_EQ(Pixels(out), expected);
    EXPECT_EQ(out.firstRow, std::min(a.firstRow, b.firstRow));
    EXPECT_EQ(out.firstRow + out.rowCount, std::max(a.firstRow + a.rowCount, b.firstRow + b.rowCount));
  }
  RunList a = MakeRuns(0, {{{0, 0}}});
  // This call has no second list and names its input as the output; it is refused with -1, unlike
  // the -2 for too many runs.
  EXPECT_EQ(tvk::RunListUnion(&a, nullptr, &a), -1);
}

TEST_F(RunListTest, UnionRefusesMoreRunsThanRowStartsIndex) {
  // Three rows of 16,000 runs each in a, and the runs between them in b: the
  // union needs 96,000 runs. The same list with itself merges down to 48,000.
  std::vector<tvk::Run> evens, odds;
  // Runs at columns 4k and 4k + 2 leave one free column between them, so nothing merges. The last
  // column, 63998, still fits in 16 bits.
  for (int k = 0; k < 16000; ++k) {
    evens.push_back({uint16_t(4 * k), uint16_t(4 * k)});
    odds.push_back({uint16_t(4 * k + 2), uint16_t(4 * k + 2)});
  }
  RunList a = MakeRuns(0, {evens, evens, evens});
  RunList b = MakeRuns(0, {odds, odds, odds});
  RunList out{};
  EXPECT_EQ(tvk::RunListUnion(&a, &b, &out), -2);
  // After the refusal the output stays empty, so the same variable can take the next union.
  EXPECT_EQ(out.runs, nullptr);
  EXPECT_EQ(out.rowCount, 0);
  // Both inputs together again have 96,000 runs, so the limit has to apply to the merged count and
  // not to the sum of the inputs.
  ASSERT_EQ(tvk::RunListUnion(&a, &a, &out), 0);
  EXPECT_EQ(out.runCount, 48000);
  ExpectWellFormed(out);
}

TEST_F(RunListTest, RotationTurnsPixelsAndTwiceIsIdentity) {
  std::mt19937 rng(180);
  for (int round = 0; round < 50; ++round) {
    RectList rects = MakeRects(RandomRects(rng, 1 + int(rng() % 6)));
    RunList runs{};
    tvk::RunListFromRects(&runs, &rects);
    const auto before = Pixels(runs);
    const int width = 60, extent = 70;
    // Column x moves to 59 - x and row y to 69 - y. A run 10 to 14 becomes 45 to 49, so start and
    // end swap roles and the runs of a row must be reversed to stay sorted.
    tvk::RunListRotate180(&runs, width, extent);
    ExpectWellFormed(runs);
    ref::PixelSet turned;
    for (const auto& [x, y] : before) turned.insert({width - 1 - x, extent - 1 - y});
    EXPECT_EQ(Pixels(runs), turned);
    tvk::RunListRotate180(&runs, width, extent);
    EXPECT_EQ(Pixels(runs), before);
    tvk::RunListRotate180(&runs, width, extent);
    tvk::RunListRotate180(&runs, width, extent);
    EXPECT_EQ(Pixels(runs), before);
  }
}

TEST_F(RunListTest, ScaleUpWidensRunsAndShiftingBackRestoresThem) {
  RunList runs = MakeRuns(7, {{{1, 2}, {6, 6}}, {{0, 9}}});
  // Scaling changes the runs in place, so the originals are copied for the comparison.
  const std::vector<tvk::Run> before(runs.runs, runs.runs + runs.runCount);
  // The column offset is added before the shift, and the end takes the last column of its block:
  // {1,2} becomes (1 + 1) << 2 = 8 to ((2 + 1) << 2) + 3 = 15. The first row is only moved, 7 + 3
  // = 10, and not multiplied.
  tvk::RunListScaleUp(&runs, 2, 1, 3);
  EXPECT_EQ(runs.firstRow, 10);
  EXPECT_EQ(runs.runs[0].start, 8);
  EXPECT_EQ(runs.runs[0].end, 15);
  for (int32_t i = 0; i < runs.runCount; ++i) {
    // Shifting right drops the low bits that widened the end, so 15 >> 2 is 3, and taking off the
    // offset gives 2 again.
    EXPECT_EQ((runs.runs[i].start >> 2) - 1, before[i].start);
    EXPECT_EQ((runs.runs[i].end >> 2) - 1, before[i].end);
  }
}

TEST_F(RunListTest, NewHeadersComeFromCurrentPool) {
  RectList rects = MakeRects({{0, 0, 3, 3}, {5, 1, 6, 1}});
  RunList* runs = tvk::RunListFromRectsNew(&rects);
  ASSERT_NE(runs, nullptr);
  RectList* back = tvk::RunListToRectListNew(runs, 0, 0, 0, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ref::Of(back->rects, back->count), ref::Of(rects.rects, rects.count));
  tvk::RectListDestroy(back);
  // RunListFree gives back the arrays only; the header was allocated separately and needs its own
  // PPFree afterwards. The rectangle list above needs just the one Destroy call.
  tvk::RunListFree(runs);
  tvk::PPFree(runs);
}

}  // namespace
