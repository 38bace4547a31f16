// A US Letter page composed from prose in DejaVu Serif, with the parts it
// was composed from, for the page-preparation tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/pagegen/page_compose.h"
#include "tools/pagegen/page_renderer.h"

namespace tvk::testbench {

struct LetterPage {
  tvkpagegen::Bitmap page;
  std::vector<tvkpagegen::PartZone> parts;
};

constexpr const char* kLetterFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// An inch of margin, a quarter-inch gutter between the columns.
inline LetterPage ComposeLetterPage(int dpi, int columns, const tvkpagegen::PageParts& parts,
                                    const std::vector<std::string>& prose, double points = 10,
                                    const char* fontFile = kLetterFont) {
  tvkpagegen::PageLayout layout;
  layout.dpi = dpi;
  layout.width = dpi * 17 / 2;
  layout.rows = dpi * 11;
  layout.margin = dpi;
  layout.columns = columns;
  layout.gutter = dpi / 4;
  layout.points = points;
  layout.fontFile = fontFile;
  LetterPage c;
  tvkpagegen::Greymap unused;
  std::vector<std::string> truth;
  std::string error;
  EXPECT_TRUE(tvkpagegen::ComposePage(layout, parts, prose, false, c.page, unused, truth, c.parts, error))
      << error;
  return c;
}

// The lines rendered in DejaVu Sans in a strip of the given inches, ten
// pixels of margin.
inline tvkpagegen::Bitmap RenderStrip(int dpi, double points, const std::vector<std::string>& lines,
                                      double inchesWide, double inchesHigh) {
  tvkpagegen::PageLayout layout;
  layout.dpi = dpi, layout.margin = 10, layout.points = points;
  layout.width = static_cast<int32_t>(dpi * inchesWide), layout.rows = static_cast<int32_t>(dpi * inchesHigh);
  layout.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  tvkpagegen::Bitmap strip;
  std::string error;
  EXPECT_TRUE(tvkpagegen::RenderPage(layout, lines, strip, error)) << error;
  return strip;
}

inline bool Ink(const tvkpagegen::Bitmap& b, int32_t x, int32_t y) {
  return (b.bits[static_cast<size_t>(y) * b.BytesPerRow() + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

// The columns first .. last that hold the strip's ink (first past last
// without ink).
inline void InkColumns(const tvkpagegen::Bitmap& strip, int32_t* first, int32_t* last) {
  *first = strip.width, *last = -1;
  for (int32_t y = 0; y < strip.rows; ++y)
    for (int32_t x = 0; x < strip.width; ++x)
      if (Ink(strip, x, y)) *first = std::min(*first, x), *last = std::max(*last, x);
}

// Sets the strip's ink on the page with the strip's column 0 at x and its
// row 0 at top; what falls off the page is dropped.
inline void PasteInk(tvkpagegen::Bitmap& page, const tvkpagegen::Bitmap& strip, int32_t x, int32_t top) {
  for (int32_t y = 0; y < strip.rows; ++y)
    for (int32_t i = 0; i < strip.width; ++i)
      if (x + i >= 0 && x + i < page.width && top + y >= 0 && top + y < page.rows && Ink(strip, i, y))
        page.bits[static_cast<size_t>(top + y) * page.BytesPerRow() + static_cast<size_t>((x + i) / 8)] |=
            static_cast<uint8_t>(0x80 >> ((x + i) % 8));
}

}  // namespace tvk::testbench
