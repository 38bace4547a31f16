// FreeType rendering of text lines: glyphs are loaded as monochrome bitmaps
// at the page's resolution, placed along a 26.6 fixed-point pen with the
// font's kerning, and OR-ed into the page.
#include "tools/pagegen/page_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>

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
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      valid = (n & 0xC0) == 0x80;
      c = (c << 6) | (n & 0x3F);
    }
    out.push_back(valid ? c : 0xFFFD);
    i += valid ? static_cast<size_t>(extra) + 1 : 1;
  }
  return out;
}

// ORs a glyph's monochrome bitmap into the page with its top-left at (x, y);
// the caller has checked that it lies inside.
void Blit(const FT_Bitmap& glyph, int32_t x, int32_t y, Bitmap& page) {
  for (unsigned r = 0; r < glyph.rows; ++r) {
    const unsigned char* src = glyph.buffer + static_cast<ptrdiff_t>(r) * glyph.pitch;
    uint8_t* dst = page.bits.data() + static_cast<size_t>(y + static_cast<int32_t>(r)) *
                                          static_cast<size_t>(page.BytesPerRow());
    for (unsigned c = 0; c < glyph.width; ++c)
      if (src[c / 8] & (0x80u >> (c % 8))) {
        const int32_t px = x + static_cast<int32_t>(c);
        dst[px / 8] |= static_cast<uint8_t>(0x80u >> (px % 8));
      }
  }
}

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Renders one line with its base line at row baseline.
bool RenderLine(FT_Face face, const PageLayout& layout, const std::vector<char32_t>& text,
                int32_t baseline, Bitmap& page, std::string& error) {
  const int32_t right = page.width - layout.margin;
  FT_Pos pen = static_cast<FT_Pos>(layout.margin) * 64;
  FT_UInt previous = 0;
  for (char32_t c : text) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (c < 0x20 || index == 0) {
      error = "no glyph for " + Hex(c) + " in the font";
      return false;
    }
    if (previous && FT_HAS_KERNING(face)) {
      FT_Vector kern{};
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) pen += kern.x;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0 ||
        face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      error = "cannot render " + Hex(c);
      return false;
    }
    const FT_GlyphSlot g = face->glyph;
    const int32_t x = static_cast<int32_t>((pen + 32) >> 6) + g->bitmap_left;
    const int32_t y = baseline - g->bitmap_top;
    const auto w = static_cast<int32_t>(g->bitmap.width), h = static_cast<int32_t>(g->bitmap.rows);
    if (w > 0 && (x < 0 || x + w > right || y < 0 || y + h > page.rows - layout.margin)) {
      error = "text does not fit inside the margins";
      return false;
    }
    Blit(g->bitmap, x, y, page);
    pen += g->advance.x;
    previous = index;
  }
  return true;
}

}  // namespace

bool RenderPage(const PageLayout& layout, const std::vector<std::string>& lines, Bitmap& page,
                std::string& error) {
  FT_Library rawLib = nullptr;
  if (FT_Init_FreeType(&rawLib) != 0) {
    error = "cannot start FreeType";
    return false;
  }
  Library lib(rawLib);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(lib.get(), layout.fontFile.c_str(), 0, &rawFace) != 0) {
    error = layout.fontFile + ": cannot open the font";
    return false;
  }
  Face face(rawFace);
  const auto size26_6 = static_cast<FT_F26Dot6>(std::lround(layout.points * 64));
  if (FT_Set_Char_Size(face.get(), 0, size26_6, static_cast<FT_UInt>(layout.dpi),
                       static_cast<FT_UInt>(layout.dpi)) != 0) {
    error = "cannot set the point size";
    return false;
  }
  page.width = layout.width;
  page.rows = layout.rows;
  page.bits.assign(static_cast<size_t>(page.rows) * static_cast<size_t>(page.BytesPerRow()), 0);
  const int32_t ascender = static_cast<int32_t>(face->size->metrics.ascender >> 6);
  const int32_t lineHeight = static_cast<int32_t>(face->size->metrics.height >> 6);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t baseline = layout.margin + ascender + static_cast<int32_t>(i) * lineHeight;
    if (!RenderLine(face.get(), layout, DecodeUtf8(lines[i]), baseline, page, error)) {
      error = "line " + std::to_string(i + 1) + ": " + error;
      return false;
    }
  }
  return true;
}

}  // namespace tvkpagegen
