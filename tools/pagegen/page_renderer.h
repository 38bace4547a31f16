// Renders lines of text onto a white 1-bit page with FreeType's monochrome
// rasteriser: the project's own source of test and sample pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvkpagegen {

struct PageLayout {
  int32_t width = 2550;  // pixels
  int32_t rows = 3300;
  int32_t dpi = 300;
  int32_t margin = 300;  // pixels on every side
  double points = 12;
  std::string fontFile;
};

// A 1-bit page: 1 = black, leftmost pixel in the top bit, rows of
// (width + 7) / 8 bytes.
struct Bitmap {
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> bits;
  int32_t BytesPerRow() const { return (width + 7) / 8; }
};

// Renders each UTF-8 line below the previous one, starting at the top
// margin; an empty line leaves a blank line. False with a reason when the
// font cannot be used, a character has no glyph, or a line does not fit
// inside the margins.
bool RenderPage(const PageLayout& layout, const std::vector<std::string>& lines, Bitmap& page,
                std::string& error);

}  // namespace tvkpagegen
