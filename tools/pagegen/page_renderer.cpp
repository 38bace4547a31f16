// FreeType rendering of text lines: glyphs are loaded as monochrome or
// anti-aliased bitmaps at the page's resolution, placed along a 26.6
// fixed-point pen with the font's kerning, and OR-ed (coverage: maximum)
// into the page. Line wrapping measures with the same glyph placement as the
// rendering, so a wrapped line always fits its column.
#include "tools/pagegen/page_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace tvkpagegen {
namespace {

struct LibraryCloser {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// Decodes UTF-8; invalid bytes become U+FFFD, which the font then refuses.
std::vector<char32_t> DecodeUtf8(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the number of continuation bytes, -1 for a byte that cannot
    // start a character. 0xC3 0xA9 has one: 3 shifted by 6, joined with 0x29, is U+00E9.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The last continuation byte must still lie inside the string, so a sequence cut off at the
    // end is invalid and nothing is read past it.
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      valid = (n & 0xC0) == 0x80;
      c = (c << 6) | (n & 0x3F);
    }
    out.push_back(valid ? c : 0xFFFD);
    // After an invalid sequence only one byte is skipped, so a good character right behind it is
    // still decoded.
    i += valid ? static_cast<size_t>(extra) + 1 : 1;
  }
  return out;
}

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// ORs a monochrome glyph into a 1-bit page.
struct MonoCanvas {
  // WalkLine loads glyphs with these flags and refuses a bitmap whose mode differs from
  // kPixelMode, so Blit can rely on one bit per pixel.
  static constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  static constexpr unsigned char kPixelMode = FT_PIXEL_MODE_MONO;
  Bitmap& page;
  // Does no clipping: the glyph's whole box must lie on the page, which RenderLine checks before
  // it calls this.
  void Blit(const FT_Bitmap& glyph, int32_t x, int32_t y) {
    for (unsigned r = 0; r < glyph.rows; ++r) {
      // FreeType's pitch is signed and may exceed the glyph's width in bytes, so rows are stepped
      // by pitch in signed arithmetic.
      const unsigned char* src = glyph.buffer + static_cast<ptrdiff_t>(r) * glyph.pitch;
      uint8_t* dst = page.bits.data() + static_cast<size_t>(y + static_cast<int32_t>(r)) *
                                            static_cast<size_t>(page.BytesPerRow());
      for (unsigned c = 0; c < glyph.width; ++c)
        if (src[c / 8] & (0x80u >> (c % 8))) {
          // The glyph's bits start at a byte boundary but the page position need not, so ink moves
          // bit by bit: px = 13 sets 0x04 in the row's second byte.
          const int32_t px = x + static_cast<int32_t>(c);
          dst[px / 8] |= static_cast<uint8_t>(0x80u >> (px % 8));
        }
    }
  }
};

// Keeps the larger coverage of an anti-aliased glyph and the page.
struct GreyCanvas {
  static constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL;
  static constexpr unsigned char kPixelMode = FT_PIXEL_MODE_GRAY;
  Greymap& page;
  // One byte per pixel here. Taking the maximum lets neighbouring glyph boxes overlap without the
  // empty part of one wiping out the other's ink. As in MonoCanvas, the box must already be inside
  // the page.
  void Blit(const FT_Bitmap& glyph, int32_t x, int32_t y) {
    for (unsigned r = 0; r < glyph.rows; ++r) {
      const unsigned char* src = glyph.buffer + static_cast<ptrdiff_t>(r) * glyph.pitch;
      uint8_t* dst = page.cover.data() +
                     static_cast<size_t>(y + static_cast<int32_t>(r)) * static_cast<size_t>(page.width) +
                     static_cast<size_t>(x);
      for (unsigned c = 0; c < glyph.width; ++c) dst[c] = std::max(dst[c], src[c]);
    }
  }
};

// The font at the layout's size and the page geometry that follows from it.
class PageFont {
 public:
  // Has to succeed before the other methods are used; until then there is no face and the metrics
  // are placeholders. layout.columns must be at least 1, as the column width is divided by it.
  bool Open(const PageLayout& layout, std::string& error) {
    FT_Library rawLib = nullptr;
    if (FT_Init_FreeType(&rawLib) != 0) {
      error = "cannot start FreeType";
      return false;
    }
    lib_.reset(rawLib);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(lib_.get(), layout.fontFile.c_str(), 0, &rawFace) != 0) {
      error = layout.fontFile + ": cannot open the font";
      return false;
    }
    face_.reset(rawFace);
    // FreeType takes the size in 64ths of a point: 12 points are 768. The width of 0 in the call
    // means the same as the height.
    const auto size26_6 = static_cast<FT_F26Dot6>(std::lround(layout.points * 64));
    if (FT_Set_Char_Size(face_.get(), 0, size26_6, static_cast<FT_UInt>(layout.dpi),
                         static_cast<FT_UInt>(layout.dpi)) != 0) {
      error = "cannot set the point size";
      return false;
    }
    const FT_Size_Metrics& m = face_->size->metrics;
    ascender_ = static_cast<int32_t>(m.ascender >> 6);
    // The metrics are 26.6 too, so the shift leaves whole pixels. At least 1 keeps the division
    // for linesPerColumn_ valid.
    lineHeight_ = std::max<int32_t>(1, static_cast<int32_t>(m.height >> 6));
    // FreeType gives the descender as a negative number below the base line; the sign is turned
    // before the shift.
    descender_ = static_cast<int32_t>(-m.descender >> 6);
    // The rows left once the first line is placed, which the + 1 below then counts. With 3300
    // rows, margin 300, ascender 47, descender 12 and line height 58, 2641 rows remain and 46
    // lines fit; the last ends at row 2969, before the margin at 3000.
    const int32_t textRows = layout.rows - 2 * layout.margin - ascender_ - descender_;
    linesPerColumn_ = textRows < 0 ? 0 : textRows / lineHeight_ + 1;
    // Whole pixels, rounded down: width 2550, margin 300 and two columns with a gutter of 75 give
    // 937 each, and the odd pixel stays free at the right.
    columnWidth_ = (layout.width - 2 * layout.margin - layout.gutter * (layout.columns - 1)) / layout.columns;
    return true;
  }

  FT_Face face() const { return face_.get(); }
  int32_t ColumnLeft(const PageLayout& layout, int32_t column) const {
    return layout.margin + column * (columnWidth_ + layout.gutter);
  }
  int32_t ColumnWidth() const { return columnWidth_; }
  int32_t Baseline(const PageLayout& layout, int32_t row) const {
    return layout.margin + ascender_ + row * lineHeight_;
  }
  // Lines a column holds with descenders inside the margin.
  int32_t LinesPerColumn() const { return linesPerColumn_; }
  int32_t LineHeight() const { return lineHeight_; }
  int32_t Ascender() const { return ascender_; }
  int32_t Descender() const { return descender_; }

 private:
  // Members are destroyed in reverse order, so face_ must stay declared after lib_: the face has
  // to be closed before its library.
  Library lib_;
  Face face_;
  int32_t ascender_ = 0, descender_ = 0, lineHeight_ = 1, linesPerColumn_ = 0, columnWidth_ = 0;
};

// The layout's tracking in 26.6 pixels.
FT_Pos TrackingOf(const PageLayout& layout) {
  // An em is points * dpi / 72 pixels: 50 at 12 points and 300 dpi, so a tracking of 0.02 is one
  // pixel, or 64.
  return static_cast<FT_Pos>(std::lround(layout.tracking * layout.points * layout.dpi / 72.0 * 64));
}

// Places each glyph of a line whose pen starts at x: place(slot, left, top)
// gets the rendered glyph and its bitmap's page position; tracking (26.6
// pixels) is added between two glyphs that are not spaces. False with a
// reason when a character has no glyph or cannot be rendered.
template <class Canvas, class Place>
bool WalkLine(FT_Face face, const std::vector<char32_t>& text, int32_t x, int32_t baseline, FT_Pos tracking,
              Place place, std::string& error, FT_Pos* penEnd = nullptr) {
  // The pen keeps its fraction along the whole line and is rounded only to place a glyph, so
  // fractional tracking does not build up an error.
  FT_Pos pen = static_cast<FT_Pos>(x) * 64;
  FT_UInt previous = 0;
  // Starting as if after a space keeps tracking away from the first glyph.
  char32_t last = U' ';
  for (char32_t c : text) {
    if (c != U' ' && last != U' ') pen += tracking;
    last = c;
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Index 0 is FreeType's answer for a character the font lacks. Control characters such as a
    // tab are refused even where the font maps them.
    if (c < 0x20 || index == 0) {
      error = "no glyph for " + Hex(c) + " in the font";
      return false;
    }
    // Index 0 was refused above, so 0 in previous can only mean that there is no glyph before this
    // one. A failed kerning lookup just leaves the pen where it is.
    if (previous && FT_HAS_KERNING(face)) {
      FT_Vector kern{};
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) pen += kern.x;
    }
    if (FT_Load_Glyph(face, index, Canvas::kLoadFlags) != 0 ||
        face->glyph->bitmap.pixel_mode != Canvas::kPixelMode) {
      error = "cannot render " + Hex(c);
      return false;
    }
    // The slot belongs to the face and is overwritten by the next load, so place must use the
    // bitmap at once.
    const FT_GlyphSlot g = face->glyph;
    // Adding 32 rounds to the nearest pixel: a pen of 100 (1.56 pixels) gives 2. bitmap_top counts
    // upwards from the base line, hence the subtraction.
    place(g->bitmap, static_cast<int32_t>((pen + 32) >> 6) + g->bitmap_left, baseline - g->bitmap_top);
    pen += g->advance.x;
    previous = index;
  }
  // Written only when the whole line was walked; it includes the last glyph's advance, so a
  // trailing space moves it on.
  if (penEnd) *penEnd = pen;
  return true;
}

// Renders one line whose pen starts at left and whose ink ends by right,
// with its base line at baseline; a first glyph may overhang to the left.
template <class Canvas>
bool RenderLine(FT_Face face, const PageLayout& layout, const std::vector<char32_t>& text, int32_t left,
                int32_t right, int32_t baseline, Canvas& canvas, std::string& error,
                FT_Pos* penEnd = nullptr) {
  // The callback cannot stop WalkLine, so this flag makes it ignore the glyphs after the first
  // that does not fit. Those before it are already drawn, so a failed page may hold part of the
  // line.
  bool fits = true;
  const int32_t bottom = layout.rows - layout.margin;
  auto place = [&](const FT_Bitmap& glyph, int32_t x, int32_t y) {
    const auto w = static_cast<int32_t>(glyph.width), h = static_cast<int32_t>(glyph.rows);
    // Glyphs without ink, such as a space, cannot fail the check, so a line may end in spaces
    // beyond the right edge.
    if (w == 0 || !fits) return;
    // The right limit is the column's and the bottom one the margin's, but left and top are only
    // held to the page edge. Blit depends on this check, and right must not exceed the page width.
    if (x < 0 || x + w > right || y < 0 || y + h > bottom) {
      fits = false;
      return;
    }
    canvas.Blit(glyph, x, y);
  };
  if (!WalkLine<Canvas>(face, text, left, baseline, TrackingOf(layout), place, error, penEnd)) return false;
  if (!fits) error = "text does not fit inside the margins";
  return fits;
}

template <class Canvas>
bool RenderLines(const PageLayout& layout, const std::vector<std::string>& lines, Canvas& canvas,
                 std::string& error) {
  PageFont font;
  if (!font.Open(layout, error)) return false;
  // A single column has no line limit here; lines too low fail the bottom check in RenderLine.
  // With several columns the maximum prevents a division by 0. At 46 lines a column, index 50
  // lands in column 1, row 4.
  const int32_t perColumn = layout.columns > 1 ? std::max(1, font.LinesPerColumn()) : INT32_MAX;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto column = static_cast<int32_t>(i / static_cast<size_t>(perColumn));
    const auto row = static_cast<int32_t>(i % static_cast<size_t>(perColumn));
    const int32_t left = font.ColumnLeft(layout, column);
    // Checked before drawing, since lines past the last column would have no place on the page.
    bool ok = column < layout.columns;
    if (!ok) error = "text does not fit inside the margins";
    ok = ok && RenderLine(font.face(), layout, DecodeUtf8(lines[i]), left, left + font.ColumnWidth(),
                          font.Baseline(layout, row), canvas, error);
    if (!ok) {
      error = "line " + std::to_string(i + 1) + ": " + error;
      return false;
    }
  }
  return true;
}

// The right edge of a line's ink when its pen starts at 0.
template <class Canvas>
bool LineRight(FT_Face face, const PageLayout& layout, const std::string& line, int32_t& right,
               std::string& error) {
  // Counts ink, not the pen, so trailing spaces add nothing and an empty line gives 0. RenderLine
  // starts at a whole pixel, which rounds the same way as a start at 0, so the measured width
  // holds at any column.
  right = 0;
  auto place = [&](const FT_Bitmap& glyph, int32_t x, int32_t) {
    if (glyph.width) right = std::max(right, x + static_cast<int32_t>(glyph.width));
  };
  return WalkLine<Canvas>(face, DecodeUtf8(line), 0, 0, TrackingOf(layout), place, error);
}

// Greedy breaking of one paragraph at spaces into lines of at most width.
template <class Canvas>
bool WrapParagraph(FT_Face face, const PageLayout& layout, int32_t width, const std::string& paragraph,
                   std::vector<std::string>& lines, std::string& error) {
  std::string line;
  size_t start = 0;
  // The bound includes size() so that an empty paragraph passes once; after the last word start is
  // size() + 1 and the loop ends.
  while (start <= paragraph.size()) {
    size_t end = paragraph.find(' ', start);
    if (end == std::string::npos) end = paragraph.size();
    const std::string word = paragraph.substr(start, end - start);
    start = end + 1;
    // Runs of spaces, and those at either end, give empty words and so shrink to single spaces or
    // vanish.
    if (word.empty()) continue;
    const std::string candidate = line.empty() ? word : line + ' ' + word;
    int32_t right = 0;
    // The whole candidate is measured again, not just the new word, because kerning and tracking
    // depend on neighbouring glyphs.
    if (!LineRight<Canvas>(face, layout, candidate, right, error)) return false;
    if (right <= width) {
      line = candidate;
      continue;
    }
    // With an empty line the candidate was the word alone, already too wide. Otherwise the word is
    // measured by itself, as it must be able to start the next line. A reason given by LineRight
    // is kept, so error has to come in empty.
    if (line.empty() || (!LineRight<Canvas>(face, layout, word, right, error) || right > width)) {
      if (error.empty()) error = "the word \"" + word + "\" is wider than a column";
      return false;
    }
    lines.push_back(line);
    line = word;
  }
  // Unconditional, so that a paragraph without words yields its blank line.
  lines.push_back(line);
  return true;
}

template <class Canvas>
bool WrapAll(const PageLayout& layout, const std::vector<std::string>& paragraphs,
             std::vector<std::string>& lines, std::string& error) {
  PageFont font;
  if (!font.Open(layout, error)) return false;
  const auto capacity = static_cast<size_t>(font.LinesPerColumn()) * static_cast<size_t>(layout.columns);
  // Cleared before the paragraphs are read, so lines and paragraphs must not be the same vector.
  lines.clear();
  for (const std::string& paragraph : paragraphs) {
    if (lines.size() >= capacity) break;
    if (!WrapParagraph<Canvas>(font.face(), layout, font.ColumnWidth(), paragraph, lines, error))
      return false;
  }
  // The last paragraph may run past the capacity, as the loop checks it only between paragraphs.
  // Blank lines left at the end are then dropped too, so the result can be empty and still
  // succeed.
  if (lines.size() > capacity) lines.resize(capacity);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return true;
}

}  // namespace

bool RenderRunLines(const PageLayout& layout, const std::vector<std::vector<TextRun>>& lines, Bitmap& page,
                    std::string& error) {
  page.width = layout.width;
  page.rows = layout.rows;
  page.bits.assign(static_cast<size_t>(page.BytesPerRow()) * static_cast<size_t>(page.rows), 0);
  MonoCanvas canvas{page};
  // Opened fonts are kept by file and size for the whole call, so the two passes over a line, and
  // later lines, reuse them.
  std::map<std::pair<std::string, double>, std::unique_ptr<PageFont>> fonts;
  auto fontOf = [&](const TextRun& run) -> PageFont* {
    auto& slot = fonts[{run.fontFile, run.points}];
    if (!slot) {
      PageLayout l = layout;
      l.fontFile = run.fontFile;
      l.points = run.points;
      slot = std::make_unique<PageFont>();
      // The map keeps an entry whose font failed to open, so a null result must end the call, as
      // it does below.
      if (!slot->Open(l, error)) return nullptr;
    }
    return slot.get();
  };
  int32_t top = layout.margin;
  const int32_t right = layout.width - layout.margin;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line without runs moves down by one pixel only, not by a blank line's height.
    int32_t ascender = 0, lineHeight = 1;
    // A first pass finds the tallest ascender, because the shared base line must be known before
    // the first run is drawn: ascenders 30 and 47 under a top of 300 both sit on 347.
    for (const TextRun& run : lines[i]) {
      PageFont* f = fontOf(run);
      if (!f) return false;
      ascender = std::max(ascender, f->Ascender());
      lineHeight = std::max(lineHeight, f->LineHeight());
    }
    const int32_t baseline = top + ascender;
    int32_t x = layout.margin;
    for (const TextRun& run : lines[i]) {
      PageFont* f = fontOf(run);
      // RenderLine derives the tracking from the layout's size, so it needs the run's points, not
      // the page's.
      PageLayout l = layout;
      l.points = run.points;
      FT_Pos pen = 0;
      // The added space carries the pen to the next run's start; having no ink, it cannot make the
      // last run overflow. Columns are not used here: the limit is the right margin.
      if (!RenderLine(f->face(), l, DecodeUtf8(run.text + " "), x, right, baseline, canvas, error, &pen)) {
        error = "line " + std::to_string(i + 1) + ": " + error;
        return false;
      }
      x = static_cast<int32_t>((pen + 32) >> 6);
    }
    top += lineHeight;
  }
  return true;
}

bool RenderPage(const PageLayout& layout, const std::vector<std::string>& lines, Bitmap& page,
                std::string& error) {
  page.width = layout.width;
  page.rows = layout.rows;
  page.bits.assign(static_cast<size_t>(page.rows) * static_cast<size_t>(page.BytesPerRow()), 0);
  // The canvas writes into the page's buffer without resizing it, so the page must have its full
  // size first. If rendering fails, the lines drawn so far stay on the page.
  MonoCanvas canvas{page};
  return RenderLines(layout, lines, canvas, error);
}

bool RenderPageGrey(const PageLayout& layout, const std::vector<std::string>& lines, Greymap& page,
                    std::string& error) {
  page.width = layout.width;
  page.rows = layout.rows;
  page.cover.assign(static_cast<size_t>(page.rows) * static_cast<size_t>(page.width), 0);
  GreyCanvas canvas{page};
  return RenderLines(layout, lines, canvas, error);
}

bool WrapParagraphs(const PageLayout& layout, bool antialiased, const std::vector<std::string>& paragraphs,
                    std::vector<std::string>& lines, std::string& error) {
  // antialiased must match the way the lines are rendered later: the two glyph kinds can differ in
  // width, and a line wrapped for one may overrun its column in the other.
  return antialiased ? WrapAll<GreyCanvas>(layout, paragraphs, lines, error)
                     : WrapAll<MonoCanvas>(layout, paragraphs, lines, error);
}

bool FontLineMetrics(const PageLayout& layout, int32_t& lineHeight, int32_t& ascender, int32_t& descender,
                     std::string& error) {
  PageFont font;
  // On failure the three outputs are left untouched.
  if (!font.Open(layout, error)) return false;
  lineHeight = font.LineHeight();
  ascender = font.Ascender();
  descender = font.Descender();
  return true;
}

bool LineInkWidth(const PageLayout& layout, const std::string& line, int32_t& width, std::string& error) {
  PageFont font;
  // Measured with monochrome glyphs, so anti-aliased ink may end at a slightly different pixel.
  // The width runs from the pen's start, including the gap before the first glyph's ink.
  return font.Open(layout, error) && LineRight<MonoCanvas>(font.face(), layout, line, width, error);
}

}  // namespace tvkpagegen
