// Integer histogram: counts by integer bin with percentile, range-sum and
// weighted-sum queries, used for block and component statistics. IntArray is
// its count storage, taken from MemAlloc. Part of the core's shared containers.
#pragma once

#include <cstdint>

namespace tvk {

// Counts 0 to maxIndex (maxIndex + 1 words), all zero when made.
struct IntArray {
  uint32_t* counts = nullptr;
  int32_t maxIndex = 0;

  explicit IntArray(int32_t n = 0);
  ~IntArray();
  IntArray(const IntArray&) = delete;
  IntArray& operator=(const IntArray&) = delete;
  // 0 frees the counts; above maxIndex reallocates n + 1 zeroed counts;
  // otherwise clears the counts and keeps maxIndex.
  void Resize(int32_t n);
};

// Bins 0 to maxIndex - 1; the word at maxIndex is outside every total.
// Callers fill counts.counts directly and then call Recount.
struct IntHistogram {
  IntArray counts;
  IntArray cumulative;  // built on demand by Percentile
  uint32_t total = 0;
  int32_t highest = 0;  // highest non-empty bin

  explicit IntHistogram(int32_t n);
  IntHistogram(const IntHistogram&) = delete;
  // Copies other's bins 0..highest, total and highest bin; the cumulative
  // counts are not copied (own ones are dropped, being stale).
  IntHistogram& operator=(const IntHistogram& other);

  // Counts resized to n and cleared; total, highest bin and cumulative reset.
  void Reset(int32_t n);
  // Recomputes total and highest bin; drops the cumulative counts.
  void Recount();
  // Counts one in bin b (0 <= b < maxIndex), keeping the total and highest
  // bin; drops the cumulative counts, which no longer hold.
  void Add(int32_t b);
  // cumulative[i] = counts[0] + ... + counts[i] for i < maxIndex.
  void BuildCumulative();
  // First bin whose cumulative count reaches p percent of the total; the
  // highest bin when none does.
  int32_t Percentile(int32_t p);
  // Bins from 0 (at most up to highest - 1) added until their sum reaches p
  // percent of the total: {bins added, their sum}; {0, 0} for a zero target.
  struct BinsAndSum {
    int32_t bins;
    uint32_t sum;
  };
  BinsAndSum PercentileWithCount(int32_t p) const;
  // Sum of counts[lo..hi]; lo 0 with hi -1 or -2 is the total; hi -1 or above
  // the highest bin means the highest bin; lo > hi gives 0.
  uint32_t RangeSum(int32_t lo, int32_t hi) const;
  // Sum of b * counts[b] over lo..hi (32-bit); hi as for RangeSum.
  uint32_t WeightedSum(int32_t lo, int32_t hi) const;
};

}  // namespace tvk
