// Picture and noise cells of a region: a grid of half-inch cells over the
// page in which the region's components and their runs are counted before
// they are built. Text cannot hold more than kNoiseCellLimit components
// smaller than a cell in a half-inch square (five lines of a dozen letters
// of six-point print; the densest text measured, six-point print at
// 150 dpi, holds 154, degraded 300-dpi pages about 40), nor more runs than
// one in every kNoiseRunArea pixels (the densest cells of 300-dpi text
// pages hold one run in twenty pixels, eight-point print at 100 dpi one in
// nine). A cell above either holds noise, stripes or a picture: it is left
// out of the labelling that builds the region's components, so such a page
// costs neither the memory of its specks nor their reading.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/span_objects.h"

namespace tvk {

inline constexpr int32_t kNoiseCellLimit = 300;
inline constexpr int32_t kNoiseRunArea = 5;

class NoiseCells : public SpanRowExclusion {
 public:
  // Counts the source's components by the cell of their box centre and
  // their runs over the cells their box covers (cells of xDpi / 2 by
  // yDpi / 2 pixels). True when some cell is over a limit; false too when
  // the count could not run.
  bool Count(SpanSource* source, int32_t xDpi, int32_t yDpi);
  // The columns of the row's dense cells.
  int32_t ExcludedRanges(int32_t row, const int32_t** pairs) const override;
  // The components whose box centre lies in a dense cell.
  int32_t InDenseCells() const;
  // A solid rectangle, neither side more than twice the other, at least a
  // millimetre (xDpi / 25) a side: a black box or zone, not a glyph (the
  // solid glyphs, I, l, the rules and dashes, are long and thin, and a
  // square dot is far smaller).
  bool IsSolidBlock(const SpanObject* component) const;
  // BuildSpans filter: appends all but solid blocks, which it counts.
  static int Filter(SpanObject* component, SpanCollection* target, void* cells);
  int32_t dropped = 0;

 private:
  friend int NoiseCellsCount(SpanObject*, SpanCollection*, void*);
  // True when some cell holds enough of the source's pixels to be dense
  // (always for a window source): a region of thin pieces, such as the
  // frame a zone above leaves of another, is not counted at all.
  bool MayBeDense(const SpanSource& source) const;
  void Tally(const SpanObject* component);
  bool IsDense(size_t cell) const;
  int32_t cellWidth_ = 1, cellHeight_ = 1, columns_ = 0, rows_ = 0, minBlock_ = 1;
  std::vector<int32_t> counts_, largeCounts_;  // smaller than a cell, and the others
  std::vector<double> runs_;
  std::vector<std::vector<int32_t>> ranges_;  // per row of cells: column pairs of dense cells
};

void PageNoiseComponentsAdd(int32_t count);

}  // namespace tvk
