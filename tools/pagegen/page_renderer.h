// Renders lines of text onto a white page with FreeType: 1-bit with the
// monochrome rasteriser, or as anti-aliased ink coverage for the degraded
// pages of tools/pagegen/page_degrade.h. The project's own source of test,
// sample and evaluation pages.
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
  int32_t columns = 1;   // lines flow into the next column when one is full
  int32_t gutter = 0;    // pixels between columns
  double points = 12;
  double tracking = 0;  // ems added between two non-space glyphs (negative: tighter)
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

// Ink coverage per pixel, row by row: 0 paper .. 255 fully inked.
struct Greymap {
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> cover;
};

// Renders each UTF-8 line below the previous one, starting at the top
// margin; an empty line leaves a blank line. With several columns a full
// column continues at the top of the next. False with a reason when the font
// cannot be used, a character has no glyph, or a line does not fit inside the
// margins or its column.
bool RenderPage(const PageLayout& layout, const std::vector<std::string>& lines, Bitmap& page,
                std::string& error);
// A piece of a line in a font and size of its own.
struct TextRun {
  std::string fontFile;
  double points = 12;
  std::string text;
};
// Renders lines of runs in 1 bit from the top margin: the runs of a line
// share its base line, one space of each run's font follows it, and a
// line is as high as its tallest run. False with a reason as RenderPage.
bool RenderRunLines(const PageLayout& layout, const std::vector<std::vector<TextRun>>& lines, Bitmap& page,
                    std::string& error);
// The same placement with anti-aliased glyphs, as coverage.
bool RenderPageGrey(const PageLayout& layout, const std::vector<std::string>& lines, Greymap& page,
                    std::string& error);

// Breaks paragraphs (one per UTF-8 string; an empty one is a blank line) at
// spaces into lines that fit one column, and keeps as many lines as the page
// holds: those lines are the page's text. False with a reason when the font
// cannot be used or a word is wider than a column.
bool WrapParagraphs(const PageLayout& layout, bool antialiased, const std::vector<std::string>& paragraphs,
                    std::vector<std::string>& lines, std::string& error);

// The font's line pitch and the rows above and below the base line at the
// layout's size; false with a reason when the font cannot be used.
bool FontLineMetrics(const PageLayout& layout, int32_t& lineHeight, int32_t& ascender, int32_t& descender,
                     std::string& error);
// The width of a line's ink when its pen starts at 0.
bool LineInkWidth(const PageLayout& layout, const std::string& line, int32_t& width, std::string& error);

}  // namespace tvkpagegen
