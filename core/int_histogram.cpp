// Integer histogram and its count array. Percentile targets are compared as
// 64-bit products so that large totals cannot wrap.
#include "core/int_histogram.h"

#include <cstring>

#include "core/memory.h"

namespace tvk {

namespace {

// Counts values per bin and answers percentile and sum queries from the counts. The total and the
// highest bin are kept beside them, by Add for one value or by Recount after a direct fill, and
// the queries rely on both. The cumulative array is a cache that Percentile builds when its
// pointer is null, so whatever changes the counts must drop it with Resize(0).
uint32_t* AllocCounts(int32_t n) {
  return static_cast<uint32_t*>(MemCalloc(static_cast<size_t>(n) + 1, sizeof(uint32_t)));
}

}  // namespace

IntArray::IntArray(int32_t n) {
  if (n < 0) n = 0;
  counts = AllocCounts(n);
  maxIndex = counts != nullptr ? n : 0;
}

IntArray::~IntArray() { MemFree(counts); }

void IntArray::Resize(int32_t n) {
  if (n <= 0) {
    MemFree(counts);
    counts = nullptr;
    maxIndex = 0;
  } else if (n > maxIndex || counts == nullptr) {
    MemFree(counts);
    counts = AllocCounts(n);
    // After a failed allocation maxIndex 0 keeps the loops over the bins empty.
    maxIndex = counts != nullptr ? n : 0;
  } else {
    // A smaller n does not shrink the array: Resize(10) at maxIndex 100 clears all 101 words and
    // keeps 100.
    std::memset(counts, 0, (static_cast<size_t>(maxIndex) + 1) * sizeof(uint32_t));
  }
}

IntHistogram::IntHistogram(int32_t n) : counts(n) {}

IntHistogram& IntHistogram::operator=(const IntHistogram& other) {
  if (this == &other) return *this;
  cumulative.Resize(0);
  if (other.counts.counts == nullptr) {
    counts.Resize(0);
  } else {
    // The highest bin must lie below maxIndex, so a highest of 9 against maxIndex 9 reallocates
    // with n = 10.
    if (other.highest >= counts.maxIndex) counts.Resize(other.highest + 1);
    else counts.Resize(counts.maxIndex);
    if (counts.counts != nullptr) {
      std::memcpy(counts.counts, other.counts.counts,
                  (static_cast<size_t>(other.highest) + 1) * sizeof(uint32_t));
    }
  }
  total = other.total;
  highest = other.highest;
  return *this;
}

void IntHistogram::Reset(int32_t n) {
  counts.Resize(n);
  cumulative.Resize(0);
  total = 0;
  highest = 0;
}

void IntHistogram::Recount() {
  cumulative.Resize(0);
  total = 0;
  highest = 0;
  for (int32_t b = 0; b < counts.maxIndex; ++b) {
    total += counts.counts[b];
    if (counts.counts[b] != 0) highest = b;
  }
}

void IntHistogram::Add(int32_t b) {
  ++counts.counts[b];
  ++total;
  if (b > highest) highest = b;
  if (cumulative.counts != nullptr) cumulative.Resize(0);
}

void IntHistogram::BuildCumulative() {
  // Freed first because Resize alone would keep a larger old array and its maxIndex.
  cumulative.Resize(0);
  cumulative.Resize(counts.maxIndex);
  if (cumulative.counts == nullptr) return;
  uint32_t sum = 0;
  for (int32_t b = 0; b < counts.maxIndex; ++b) {
    sum += counts.counts[b];
    cumulative.counts[b] = sum;
  }
}

int32_t IntHistogram::Percentile(int32_t p) {
  if (cumulative.counts == nullptr) BuildCumulative();
  if (cumulative.counts == nullptr) return highest;
  const int64_t target = static_cast<int64_t>(total) * p;
  // Counts {2, 3, 5} with p = 50 give the target 10 * 50 = 500; bin 0 reaches 200 and bin 1
  // reaches 500, so 1 is returned.
  for (int32_t b = 0; b < highest && b < cumulative.maxIndex; ++b) {
    if (static_cast<int64_t>(cumulative.counts[b]) * 100 >= target) return b;
  }
  return highest;
}

IntHistogram::BinsAndSum IntHistogram::PercentileWithCount(int32_t p) const {
  const int64_t target = static_cast<int64_t>(total) * p;
  BinsAndSum r{0, 0};
  if (target == 0 || counts.counts == nullptr) return r;
  // Here bins is a count, not an index: {2, 3, 5} with p = 50 gives {2, 5}. The highest bin is
  // never added, so p = 100 gives {2, 5} as well.
  while (r.bins < highest && static_cast<int64_t>(r.sum) * 100 < target) {
    r.sum += counts.counts[r.bins];
    ++r.bins;
  }
  return r;
}

uint32_t IntHistogram::RangeSum(int32_t lo, int32_t hi) const {
  // A hi of -2 means the total only with lo 0; with another lo it ends as an empty range.
  if (lo == 0 && (hi == -1 || hi == -2)) return total;
  if (hi == -1 || hi > highest) hi = highest;
  if (lo < 0) lo = 0;
  if (lo > hi || counts.counts == nullptr) return 0;
  uint32_t sum = 0;
  for (int32_t b = lo; b <= hi; ++b) sum += counts.counts[b];
  return sum;
}

uint32_t IntHistogram::WeightedSum(int32_t lo, int32_t hi) const {
  if (hi == -1 || hi > highest) hi = highest;
  if (lo < 0) lo = 0;
  if (lo > hi || counts.counts == nullptr) return 0;
  uint32_t sum = 0;
  // Counts {2, 3, 5} give 0 + 3 + 10 = 13 over the full range.
  for (int32_t b = lo; b <= hi; ++b) sum += static_cast<uint32_t>(b) * counts.counts[b];
  return sum;
}

}  // namespace tvk
