// A US Letter page composed from prose in DejaVu Serif, with the parts it
// was composed from, for the page-preparation tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pagegen/page_compose.h"

namespace tvk::testbench {

struct LetterPage {
  tvkpagegen::Bitmap page;
  std::vector<tvkpagegen::PartZone> parts;
};

// An inch of margin, a quarter-inch gutter between the columns.
inline LetterPage ComposeLetterPage(int dpi, int columns, const tvkpagegen::PageParts& parts,
                                    const std::vector<std::string>& prose, double points = 10) {
  tvkpagegen::PageLayout layout;
  layout.dpi = dpi;
  layout.width = dpi * 17 / 2;
  layout.rows = dpi * 11;
  layout.margin = dpi;
  layout.columns = columns;
  layout.gutter = dpi / 4;
  layout.points = points;
  layout.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  LetterPage c;
  tvkpagegen::Greymap unused;
  std::vector<std::string> truth;
  std::string error;
  EXPECT_TRUE(tvkpagegen::ComposePage(layout, parts, prose, false, c.page, unused, truth, c.parts, error))
      << error;
  return c;
}

}  // namespace tvk::testbench
