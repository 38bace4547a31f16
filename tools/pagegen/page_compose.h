// Pages with a layout: a running header with the page number, a headline
// across the columns, columns of unequal width, a framed figure with its
// caption at the top of the first column and a footer. Each part is set as
// a block of its own with the plain renderer and placed on the page; the
// truth lists the parts' lines in reading order and the zones a host would
// hand over for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pagegen/page_renderer.h"

namespace tvkpagegen {

struct PageParts {
  std::string header;                // left in the top margin; empty: none
  int32_t pageNumber = 0;            // above 0: right in the header and after the footer
  std::string footer;                // centred in the bottom margin; empty: none
  std::string headline;              // across the columns, larger; empty: none
  std::vector<double> columnShares;  // relative widths; empty: layout.columns equal ones
  double figureInches = 0;           // height of a figure in the first column; 0: none
  std::string caption;               // under the figure
  bool Any() const {
    return !header.empty() || pageNumber > 0 || !footer.empty() || !headline.empty() ||
           !columnShares.empty() || figureInches > 0;
  }
};

// A zone in page pixels, inclusive.
struct PartZone {
  int32_t left, top, right, bottom;
};

// The composed page as coverage (grey) or 1 bit; truth gets the lines in
// reading order (header, page number, headline, caption, the columns, the
// footer) and zones one box per part in the same order. False with a reason
// when a part does not fit.
bool ComposePage(const PageLayout& layout, const PageParts& parts, const std::vector<std::string>& paragraphs,
                 bool grey, Bitmap& page, Greymap& cover, std::vector<std::string>& truth,
                 std::vector<PartZone>& zones, std::string& error);

}  // namespace tvkpagegen
