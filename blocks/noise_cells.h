// Picture and noise cells of a region: a grid of half-inch cells over the
// page in which the region's components are counted before they are built.
// Text cannot hold more than kNoiseCellLimit components in a half-inch
// square (six-point print broken into pieces stays well below it); in a
// cell above it the small components are noise or the dots of a picture
// and are not built at all, so a page of noise or halftone costs neither
// the memory of its specks nor their reading.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/span_objects.h"

namespace tvk {

inline constexpr int32_t kNoiseCellLimit = 625;

class NoiseCells {
 public:
  // Counts the source's components by the cell of their box centre
  // (cells of xDpi / 2 by yDpi / 2 pixels). True when some cell is over
  // the limit; false too when the count could not run.
  bool Count(SpanSource* source, int32_t xDpi, int32_t yDpi);
  // A component smaller than a cell whose centre lies in a cell over the
  // limit.
  bool IsNoise(const SpanObject* component) const;
  // A solid rectangle, neither side more than twice the other, at least a
  // millimetre (xDpi / 25) a side: a black box or zone, not a glyph (the
  // solid glyphs, I, l, the rules and dashes, are long and thin, and a
  // square dot is far smaller).
  bool IsSolidBlock(const SpanObject* component) const;
  // BuildSpans filter: appends all but noise and solid blocks, which it counts.
  static int Filter(SpanObject* component, SpanCollection* target, void* cells);
  // The index of the cell holding the component's box centre, or -1.
  int64_t CellIndex(const SpanObject* component) const;
  int32_t dropped = 0;

 private:
  friend int NoiseCellsCount(SpanObject*, SpanCollection*, void*);
  int32_t cellWidth_ = 1, cellHeight_ = 1, columns_ = 0, rows_ = 0, minBlock_ = 1;
  std::vector<int32_t> counts_;
};

void PageNoiseComponentsAdd(int32_t count);

}  // namespace tvk
