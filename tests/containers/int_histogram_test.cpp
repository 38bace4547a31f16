// Integer histogram: the documented corner cases, then every query against a
// naive sort-and-count reference on random data.
#include "core/int_histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "containers/fixture.h"

namespace {

using tvk::IntHistogram;

// Tests IntHistogram on hand-computed cases and then against a sorted list of the same values.
// Most tests write the bins directly and call Recount, which brings total and highest up to date;
// Add does this one item at a time. Percentile queries build cumulative counts that later changes
// must invalidate, so several tests query, change the histogram and query again. The memory
// fixture has to be running because histograms are created in every test.
class HistogramTest : public MemoryFixture {};

// Sets the histogram's bins to the given counts and recounts it.
void Fill(IntHistogram& h, const std::vector<uint32_t>& bins) {
  h.Reset(static_cast<int32_t>(bins.size()));
  // Writing a bin directly leaves total and highest as they were, so Recount has to follow.
  for (size_t i = 0; i < bins.size(); ++i) h.counts.counts[i] = bins[i];
  h.Recount();
}

TEST_F(HistogramTest, LastWordIsOutsideTotals) {
  IntHistogram h(10);
  // A histogram of 10 bins uses indices 0 to 9; index 10 is an extra word that can be written but
  // is not counted.
  h.counts.counts[10] = 5;
  h.Recount();
  EXPECT_EQ(h.total, 0u);
  EXPECT_EQ(h.highest, 0);
  EXPECT_EQ(h.RangeSum(0, -1), 0u);
}

// Counting one at a time keeps total and highest bin and never leaves a
// percentile answering from cumulative counts made before.
TEST_F(HistogramTest, AddedCountsReachPercentiles) {
  IntHistogram h(8);
  h.Add(1);
  EXPECT_EQ(h.Percentile(50), 1);
  for (int i = 0; i < 3; ++i) h.Add(6);
  EXPECT_EQ(h.total, 4u);
  EXPECT_EQ(h.highest, 6);
  // Half of 4 items is 2. Bin 1 reaches just 1, so the answer moves to 6; cumulative counts kept
  // from the first query would still give 1.
  EXPECT_EQ(h.Percentile(50), 6);
}

TEST_F(HistogramTest, DocumentedQueries) {
  IntHistogram h(4);
  Fill(h, {2, 2, 0, 4});
  EXPECT_EQ(h.total, 8u);
  EXPECT_EQ(h.highest, 3);
  // Half of 8 is 4, and bins 0 and 1 hold exactly 4: reaching the target is enough.
  EXPECT_EQ(h.Percentile(50), 1);
  EXPECT_EQ(h.Percentile(100), 3);
  EXPECT_EQ(h.RangeSum(3, 2), 0u);
  // A negative upper bound means up to the highest bin, here 2 + 0 + 4.
  EXPECT_EQ(h.RangeSum(1, -1), 6u);
  EXPECT_EQ(h.RangeSum(0, 99), 8u);
  EXPECT_EQ(h.WeightedSum(0, -1), 2u + 12u);
  EXPECT_EQ(h.PercentileWithCount(0).bins, 0);
  const auto r = h.PercentileWithCount(40);  // target 320: 2 then 4 pixels
  // After one bin 2 * 100 = 200 is short of 320, after two 4 * 100 = 400 passes it. The result is
  // a number of bins, not an index.
  EXPECT_EQ(r.bins, 2);
  EXPECT_EQ(r.sum, 4u);
  IntHistogram one(1);
  Fill(one, {7});
  EXPECT_EQ(one.RangeSum(0, -1), 7u);  // total even when the highest bin is 0
  EXPECT_EQ(one.RangeSum(0, -2), 7u);
}

TEST_F(HistogramTest, PercentileDoesNotWrapOnLargeTotals) {
  // total 2^31: total * 50 overflows 32 bits, and so does cumulative * 100.
  IntHistogram h(4);
  Fill(h, {1u << 29, 1u << 29, 1u << 29, 1u << 29});
  // Half of 2^31 is 2^30, which the first two bins of 2^29 reach exactly.
  EXPECT_EQ(h.Percentile(50), 1);
  EXPECT_EQ(h.Percentile(25), 0);
  EXPECT_EQ(h.PercentileWithCount(50).bins, 2);
}

TEST_F(HistogramTest, AssignmentCopiesBinsAndDropsStaleCumulative) {
  IntHistogram a(6);
  Fill(a, {0, 0, 0, 0, 0, 9});
  IntHistogram b(2);
  b.counts.counts[0] = 1;
  b.Recount();
  EXPECT_EQ(b.Percentile(50), 0);  // builds b's cumulative
  b = a;
  EXPECT_EQ(b.counts.maxIndex, 6);
  EXPECT_EQ(b.total, 9u);
  // b's cumulative counts were built for 2 bins, so the answer 5 requires them to be rebuilt after
  // the assignment.
  EXPECT_EQ(b.Percentile(50), 5);
  IntHistogram empty(0);
  empty.Reset(0);
  b = empty;
  // Assigning from an empty histogram leaves no bin array, and the range query below must cope
  // with that.
  EXPECT_EQ(b.counts.counts, nullptr);
  EXPECT_EQ(b.RangeSum(1, 3), 0u);
}

struct Reference {
  std::vector<int32_t> values;  // one entry per counted item, sorted
  int32_t Percentile(int32_t p, int32_t highest) const {
    // Finds the first bin whose share of items at or below it reaches p percent. The loop stops
    // short of highest, which is the fallback, so an empty list yields 0.
    for (int32_t b = 0; b < highest; ++b) {
      // The binary search relies on values being sorted; the position it finds is the number of
      // items at or below b.
      const auto upto = std::upper_bound(values.begin(), values.end(), b) - values.begin();
      if (upto * 100 >= static_cast<int64_t>(values.size()) * p) return b;
    }
    return highest;
  }
  uint32_t Sum(int32_t lo, int32_t hi, bool weighted) const {
    uint32_t s = 0;
    for (int32_t v : values) {
      if (v >= lo && v <= hi) s += weighted ? static_cast<uint32_t>(v) : 1u;
    }
    return s;
  }
};

TEST_F(HistogramTest, AgreesWithSortAndCountOnRandomData) {
  std::mt19937 rng(5);
  for (int round = 0; round < 50; ++round) {
    const int32_t bins = 1 + static_cast<int32_t>(rng() % 40);
    // Zero items is possible, so the empty histogram is compared too.
    const int items = static_cast<int>(rng() % 300);
    IntHistogram h(bins);
    Reference ref;
    for (int i = 0; i < items; ++i) {
      const int32_t v = static_cast<int32_t>(rng() % static_cast<uint32_t>(bins));
      ++h.counts.counts[v];
      ref.values.push_back(v);
    }
    std::sort(ref.values.begin(), ref.values.end());
    h.Recount();
    const int32_t highest = ref.values.empty() ? 0 : ref.values.back();
    ASSERT_EQ(h.total, ref.values.size());
    ASSERT_EQ(h.highest, highest);
    for (int32_t p : {0, 1, 10, 25, 50, 75, 90, 99, 100}) {
      EXPECT_EQ(h.Percentile(p), ref.Percentile(p, highest)) << "p " << p;
    }
    for (int k = 0; k < 20; ++k) {
      const int32_t lo = static_cast<int32_t>(rng() % static_cast<uint32_t>(bins));
      const int32_t hi = static_cast<int32_t>(rng() % static_cast<uint32_t>(bins + 5));
      // Upper bounds reach up to 4 past the last bin, so the reference clamps them to the highest
      // filled bin. A lower bound above the upper one sums to 0 on both sides.
      const int32_t top = std::min(hi, highest);
      EXPECT_EQ(h.RangeSum(lo, hi), ref.Sum(lo, top, false));
      EXPECT_EQ(h.WeightedSum(lo, hi), ref.Sum(lo, top, true));
    }
  }
}

}  // namespace
