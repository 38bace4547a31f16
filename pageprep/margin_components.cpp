// Sorting the components of a side band and covering rows with boxes.
#include "pageprep/margin_components.h"

#include <algorithm>

namespace tvk {

namespace {

// Beyond the line: left of it on side 0, right of it on side 1.
bool Beyond(int32_t x, int32_t line, int32_t side) { return side == 0 ? x < line : x > line; }

}  // namespace

// The size limits are inclusive: a component exactly largestHeight high stays. The lists are
// appended to and not cleared here, so one call per component builds up a band's lists.
void MarginComponentSort(const MarginBox& c, MarginLists& lists, const MarginBandParams& p) {
  if (c.height > p.largestHeight || c.height < p.smallestHeight || c.width < p.smallestWidth) return;
  const int32_t outer = p.side == 0 ? c.x : c.x + c.width - 1;
  // The edge where it would stand on the unskewed page.
  const auto moved = static_cast<int32_t>((p.centreY - c.y - c.height / 2) * p.sinTerm +
                                          (outer - p.centreX) * p.cosTerm + p.centreX);
  // Whichever of the measured and the unskewed edge lies further out counts, so passing a line in
  // either position is enough. On side 0, outer 70 and moved 55 give x = 55, beyond a margin line
  // at 60.
  const int32_t x = p.side == 0 ? std::min(outer, moved) : std::max(outer, moved);
  const bool large = c.height > p.largeHeight || c.width > p.largeWidth;
  if (Beyond(x, p.marginLine, p.side)) lists.margin.push_back(c);
  if (large && Beyond(x, p.innerLine, p.side)) lists.inner.push_back(c);
  if (large) lists.large.push_back(c);
}

void RowCoverageFill(const std::vector<MarginBox>& boxes, std::vector<uint8_t>& flags, int32_t firstRow) {
  std::fill(flags.begin(), flags.end(), uint8_t{0});
  const auto length = static_cast<int32_t>(flags.size());
  for (const MarginBox& b : boxes) {
    // A box wholly outside the array gives from > to and sets nothing. With firstRow 100, a box at
    // y 90 of height 15 sets flags 0 to 4.
    const int32_t from = std::max(b.y - firstRow, 0),
                  to = std::min(b.y + b.height - 1 - firstRow, length - 1);
    for (int32_t i = from; i <= to; ++i) flags[static_cast<size_t>(i)] = 1;
  }
}

int32_t CoveredRowCount(const std::vector<uint8_t>& flags) {
  return static_cast<int32_t>(std::count(flags.begin(), flags.end(), uint8_t{1}));
}

std::vector<MarginBox> BoxesInCoveredRows(const std::vector<MarginBox>& x, const std::vector<MarginBox>& y,
                                          int32_t firstRow, int32_t lastRow) {
  std::vector<MarginBox> out;
  if (lastRow < firstRow) return out;
  std::vector<uint8_t> flags(static_cast<size_t>(lastRow - firstRow + 1));
  RowCoverageFill(x, flags, firstRow);
  for (const MarginBox& b : y) {
    // The box's own last row is left out: y 10 with height 5 tests rows 10 to 13, and a box one
    // row high never qualifies.
    const int32_t from = std::max(b.y, firstRow), to = std::min(b.y + b.height - 2, lastRow);
    for (int32_t row = from; row <= to; ++row)
      if (flags[static_cast<size_t>(row - firstRow)]) {
        // One covered row is enough; stopping here keeps the box from being added again for its
        // next covered row.
        out.push_back(b);
        break;
      }
  }
  return out;
}

}  // namespace tvk
