// Pages with a layout: a running header with the page number, a headline
// across the columns, a simple table under it (ruled or not), columns of
// unequal width, a framed figure with its caption in the first column (at
// its top or further down, the text going on below) or across the first
// columns, boxed text at the top of the last column, footnotes under a
// short rule at the foot of the text and a footer. Each part is set as a
// block of its own with the plain renderer and placed on the page; the
// truth lists the parts' lines in reading order (the running header, page
// number and footer after the body) and the zones a host would hand over
// for them.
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
  int32_t figureSpan = 1;            // columns the figure spans, from the first; above 1: at the body's top
  double figureAt = 0;               // the figure's top in the first column, a share of its height
  std::string boxed;                 // framed text at the top of the last column; empty: none
  std::string footnote;              // under a short rule at the foot of the text; empty: none
  int32_t tableRows = 0, tableColumns = 0;  // a table under the headline; 0: none
  bool tableRules = false;                  // the table drawn with rules round and between its cells
  bool Any() const {
    return !header.empty() || pageNumber > 0 || !footer.empty() || !headline.empty() ||
           !columnShares.empty() || figureInches > 0 || !boxed.empty() || !footnote.empty() || tableRows > 0;
  }
};

// A zone in page pixels, inclusive, with the kind of part it holds
// ("headline", "table", "figure" for a figure across columns with its
// caption, "body" for a column, "footnote", "header", "page-number",
// "footer") and the column it stands in (from 0; -1 for a part across the
// columns or in the margin).
struct PartZone {
  int32_t left, top, right, bottom;
  const char* kind = "body";
  int32_t column = -1;
};

// The composed page as coverage (grey) or 1 bit; truth gets the lines in
// reading order (headline, table rows, the columns with the caption after
// its figure and the boxed text where they stand, footnotes, then header,
// page number and footer) and zones one box per part in the same order. A
// table's row is one truth line, its cells in order. False with a reason
// when a part does not fit.
bool ComposePage(const PageLayout& layout, const PageParts& parts, const std::vector<std::string>& paragraphs,
                 bool grey, Bitmap& page, Greymap& cover, std::vector<std::string>& truth,
                 std::vector<PartZone>& zones, std::string& error);

}  // namespace tvkpagegen
