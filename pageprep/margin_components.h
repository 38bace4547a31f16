// Components in a band along a side edge of the page, sorted for the
// margin-zone test (those reaching past the margin line, the large ones
// past the inner line, and all large ones), and row coverage over lists of
// component boxes.
#pragma once

#include <cstdint>
#include <vector>

namespace tvk {

// A component's box in page pixels: top-left corner and size.
struct MarginBox {
  int32_t x, y, width, height;
};

// What one band measurement sorts by.
struct MarginBandParams {
  int32_t marginLine;  // m for the left band, page width - m - 1 for the right
  int32_t innerLine;   // a sixth of an inch inside the margin line
  int32_t largestHeight, smallestHeight, smallestWidth;
  int32_t largeHeight, largeWidth;
  int32_t centreX, centreY;  // the page's centre, the skew's pivot
  int32_t side;              // 0 left, 1 right
  double cosTerm, sinTerm;   // 1.0 and -sin(angle)
};

// The sorted components: beyond the inner line and large (I), beyond the
// margin line (M), and large (L). A component may be in several.
struct MarginLists {
  std::vector<MarginBox> inner, margin, large;
};

// Sorts one component: too tall, too short or too narrow ones are ignored;
// its outer edge (left on side 0, right on side 1), moved by the skew about
// the page's centre, decides which lines it reaches past.
void MarginComponentSort(const MarginBox& c, MarginLists& lists, const MarginBandParams& p);

// flags[i] set for every row firstRow + i that a box covers (rows y ..
// y + height - 1), within the array; the array is cleared first.
void RowCoverageFill(const std::vector<MarginBox>& boxes, std::vector<uint8_t>& flags, int32_t firstRow);
// The number of set flags.
int32_t CoveredRowCount(const std::vector<uint8_t>& flags);
// The boxes of y that have a row covered by the boxes of x (rows firstRow
// .. lastRow) among their rows y .. y + height - 2.
std::vector<MarginBox> BoxesInCoveredRows(const std::vector<MarginBox>& x, const std::vector<MarginBox>& y,
                                          int32_t firstRow, int32_t lastRow);

}  // namespace tvk
