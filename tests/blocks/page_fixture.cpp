// Rendering of the block tests' pages.
#include "tests/blocks/page_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/pagegen/page_renderer.h"

namespace tvk::blocktest {
namespace {

// Built on first use and then shared, so drawing and baselines work from the same lines. The empty
// entry takes up a line's height but gets no baseline.
const std::vector<std::string>& Text() {
  static const std::vector<std::string> lines = {
      "The quick brown fox jumps over the lazy dog.",
      "Pack my box with five dozen liquor jugs; is it?",
      "Sphinx of black quartz, judge my vow: yes, indeed.",
      "How vexingly quick daft zebras jump! (Really.)",
      "",
      "Jived fox nymph grabs quick waltz, it is said.",
      "Bright vixens jump; dozy fowl quack, in 1984.",
      "Quick zephyrs blow, vexing daft Jim: 'ij' & \"fi\".",
      "Glib jocks quiz nymph to vex dwarf, i.e. a jest.",
      "Ça été très dûr, naïve façade à Zürich.",
  };
  return lines;
}

// Baseline offsets from the renderer's rule: margin + ascender + i * height.
void Metrics(const std::string& font, double points, int dpi, int32_t* ascender, int32_t* height) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, font.c_str(), 0, &face) != 0)
    throw std::runtime_error("cannot load " + font);
  // FreeType takes the size in 64ths of a point, so 10.5 points become 672; a width of 0 means the
  // same as the height. The scaled metrics are in 64ths of a pixel, hence the shifts by 6.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(points * 64)), static_cast<FT_UInt>(dpi),
                   static_cast<FT_UInt>(dpi));
  *ascender = static_cast<int32_t>(face->size->metrics.ascender >> 6);
  *height = static_cast<int32_t>(face->size->metrics.height >> 6);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

}  // namespace

std::string FontPath(const std::string& name) { return "/usr/share/fonts/truetype/dejavu/" + name; }

RenderedPage Render(const PageSpec& spec) {
  tvkpagegen::PageLayout layout;
  layout.dpi = spec.dpi;
  layout.points = spec.points;
  layout.fontFile = FontPath(spec.font);
  layout.margin = spec.dpi / 2;
  // One column is wide enough for the longest line; two sit side by side.
  const double widest = std::max(spec.points, spec.secondPoints);
  // Both columns get the width that the larger size needs. At 300 dpi and 10 points that is 2250
  // pixels, and with two margins of 150 the layout is 2550 wide.
  const int32_t columnWidth = static_cast<int32_t>(spec.dpi * widest * 0.75);
  layout.width = columnWidth + 2 * layout.margin;
  int32_t ascender[2] = {0, 0}, height[2] = {0, 0};
  // A second size of 0 means that column 2 uses the first size.
  const double points[2] = {spec.points, spec.secondPoints > 0 ? spec.secondPoints : spec.points};
  for (int c = 0; c < 2; ++c) Metrics(layout.fontFile, points[c], spec.dpi, &ascender[c], &height[c]);
  // The larger line height sets the rows of both columns, so their bitmaps are equally tall; one
  // line is added as room to spare.
  layout.rows = 2 * layout.margin + std::max(height[0], height[1]) * static_cast<int32_t>(Text().size() + 1);

  RenderedPage out;
  const int32_t gap = spec.dpi / 3;
  // This is the column width plus the gap, 2250 + 100 = 2350 in the example: column 1's text area
  // ends at 2400 and column 2's starts at 2500.
  const int32_t shift = layout.width - layout.margin + gap - layout.margin;  // column 2's offset
  tvkblocks::Page& page = out.page;
  page.width = spec.columns == 2 ? layout.width + shift : layout.width;
  page.rows = layout.rows;
  page.xDpi = page.yDpi = spec.dpi;
  const int32_t rowBytes = (page.width + 7) / 8;
  page.bits.assign(static_cast<size_t>(rowBytes) * page.rows, 0);
  // At most two columns are possible, as the sizes and metrics are arrays of two.
  for (int c = 0; c < spec.columns; ++c) {
    layout.points = points[c];
    tvkpagegen::Bitmap column;
    std::string error;
    if (!tvkpagegen::RenderPage(layout, Text(), column, error)) throw std::runtime_error(error);
    const int32_t dx = c * shift;
    for (int32_t y = 0; y < column.rows; ++y)
      for (int32_t x = 0; x < column.width; ++x)
        if (column.bits[static_cast<size_t>(y) * column.BytesPerRow() + x / 8] & (0x80 >> (x & 7))) {
          const int32_t px = x + dx;
          // The two bitmaps overlap by their margins, so pixels are ORed in; a plain copy of
          // column 2 could wipe ink of column 1.
          page.bits[static_cast<size_t>(y) * rowBytes + px / 8] |= static_cast<uint8_t>(0x80 >> (px & 7));
        }
    // Each box reaches half the gap past its text area, so neighbours meet in the middle: 100 to
    // 2450 and 2450 to 4850 in the example.
    out.columns.push_back({layout.margin + dx - gap / 2, layout.margin / 2,
                           layout.width - layout.margin + dx + gap / 2, layout.rows - layout.margin / 2});
    std::vector<int32_t> baselines;
    // Empty lines are skipped, but i still counts them, so the lines below keep their true
    // offsets.
    for (size_t i = 0; i < Text().size(); ++i)
      if (!Text()[i].empty())
        baselines.push_back(layout.margin + ascender[c] + static_cast<int32_t>(i) * height[c]);
    out.baselines.push_back(baselines);
  }
  return out;
}

}  // namespace tvk::blocktest
