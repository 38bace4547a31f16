// Spacing statistics: measures a run of words left to right (columns of
// overlapping fragments, the gaps between them, pitches) and derives the
// typical gap, width and height, the word-space threshold with its zone and
// the pitch kind. Also keeps the page-level values the word code reads.
#pragma once

#include <cstdint>
#include <vector>

#include "records/chunk.h"

namespace tvk {

struct WordChunk;

// Measures the words from first to last (inclusive, by next links) into
// the record. Leading words without fragments or with pipeline flag kPipeContinues
// are skipped; when none qualifies the record is left untouched.
void SpacingStats(WordChunk* first, WordChunk* last, SpacingRec* record);
// The word-space value of the last call: the space, or the mean of space
// and space high when the line was narrow.
int32_t SpacingWordSpace();

// A histogram of integer values, one bin per distinct value, ascending.
class SpacingHist {
 public:
  struct Bin {
    int32_t value, count;
  };
  void Add(int32_t value);
  // Total minus the counts of the bins with values up to v.
  int32_t CountAbove(int32_t v) const;
  // The bin where the running count first exceeds (n+1)/2 + (n+1)/16,
  // stopping early at the last bin whose successor exceeds limit; -1 if empty.
  int MedianUpTo(int32_t limit) const;
  // Integer square root of the weighted variance of the bins whose running
  // count lies from a to b; 0 when they hold nothing.
  int32_t StdDev(int32_t a, int32_t b) const;
  // The largest jump between consecutive bins whose running count lies from
  // a to b: false when there is none, else the running counts around it.
  bool LargestStep(int32_t a, int32_t b, int32_t* before, int32_t* after) const;
  // The largest count of a bin together with its neighbours within 1.
  int32_t MaxSmoothed() const;
  int32_t CountNegative() const;
  // The number of bins minus 1.
  int BinCount() const { return static_cast<int>(bins_.size()) - 1; }
  // after 0: the last bin whose value is below v; else the first above v; -1.
  int FindBin(int32_t v, int after) const;
  // Lowers each bin of equal value (not below 0) and the total.
  void Subtract(const SpacingHist& other);

  bool Empty() const { return bins_.empty(); }
  int32_t Total() const { return total_; }
  int32_t Highest() const { return highest_; }
  const std::vector<Bin>& Bins() const { return bins_; }

 private:
  std::vector<Bin> bins_;
  int32_t highest_ = 0, total_ = 0;
};

}  // namespace tvk
