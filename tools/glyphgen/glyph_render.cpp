// FreeType line rendering with kerning, tracking, sub-pixel phase and
// hinting modes; coverage is combined as 1 - (1 - a)(1 - b).
#include "tools/glyphgen/glyph_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace tvkglyph {

namespace {
FT_Library Lib(void* p) { return static_cast<FT_Library>(p); }
FT_Face Face(void* p) { return static_cast<FT_Face>(p); }

FT_Int32 LoadFlags(int hinting) {
  switch (hinting) {
    case 0: return FT_LOAD_NO_HINTING;
    case 1: return FT_LOAD_TARGET_LIGHT;
    default: return FT_LOAD_DEFAULT;
  }
}
}  // namespace

FontFace::FontFace() {
  FT_Library lib = nullptr;
  // On failure library_ stays null, and Open reports it, since a constructor has no result to
  // return.
  if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

FontFace::~FontFace() {
  // The face has to go first, because closing the library also destroys the faces opened from it.
  if (face_) FT_Done_Face(Face(face_));
  if (library_) FT_Done_FreeType(Lib(library_));
}

bool FontFace::Open(const std::string& path, std::string& error) {
  if (!library_) {
    error = "FreeType could not start";
    return false;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(Lib(library_), path.c_str(), 0, &face) != 0) {
    error = "cannot open font " + path;
    return false;
  }
  // The old face is released only once the new one is open, so a failed Open leaves the previous
  // font in use.
  if (face_) FT_Done_Face(Face(face_));
  face_ = face;
  return true;
}

bool FontFace::Has(uint32_t unicode) const { return face_ && FT_Get_Char_Index(Face(face_), unicode) != 0; }

// Some monospaced faces do not set the font's fixed-pitch flag, so the
// advances of the printable ASCII glyphs decide as well.
bool FontFace::FixedPitch() const {
  if (!face_) return false;
  FT_Face face = Face(face_);
  if (FT_IS_FIXED_WIDTH(face)) return true;
  FT_Pos advance = -1;
  for (uint32_t c = 0x21; c < 0x7F; ++c) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Unscaled loading gives advances in font units, free of pixel rounding, so equality is an
    // exact test. Characters the font lacks are passed over.
    if (!index || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) continue;
    if (advance >= 0 && face->glyph->metrics.horiAdvance != advance) return false;
    advance = face->glyph->metrics.horiAdvance;
  }
  // A font with none of these glyphs leaves -1 here and does not count as fixed pitch.
  return advance > 0;
}

// A first loop places the pens and fixes the image size, and a second draws into it. Though const,
// the method changes the size and transform held in the face, so two threads must not use one
// FontFace at once.
bool FontFace::RenderLine(const std::vector<uint32_t>& codes, const RenderStyle& style, GreyLine& line,
                          const std::vector<uint8_t>& tight) const {
  if (!face_) return false;
  FT_Face face = Face(face_);
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(style.points * 64), style.dpi, style.dpi) != 0)
    return false;
  // Converts font units to pixels, for the box around all of the font's glyphs. Line height
  // therefore depends on font and size, not on the text.
  const double scale = face->size->metrics.y_ppem / static_cast<double>(face->units_per_EM);
  const int ascent = static_cast<int>(std::ceil(face->bbox.yMax * scale)) + 2;
  const int descent = static_cast<int>(std::ceil(-face->bbox.yMin * scale)) + 2;
  // Half an em plus four pixels: 10 points at 300 dpi give 20 + 4 = 24. This leaves room for
  // glyphs that overhang their advance and for later rotation and blur.
  const int margin = static_cast<int>(style.dpi * style.points / 72.0 / 2) + 4;
  // Lay out pen positions in 1/64 pixel.
  std::vector<double> pen(codes.size());
  double x = margin + style.phase;
  FT_UInt previous = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const FT_UInt index = FT_Get_Char_Index(face, codes[i]);
    // Index 0 means no glyph, so there is no kerning before the first character or next to a
    // missing one.
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector k;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &k) == 0) x += k.x / 64.0;
    }
    pen[i] = x;
    // A missing character still advances by the font's index 0 glyph, so it leaves a gap; the
    // drawing loop then skips it.
    if (FT_Load_Glyph(face, index, LoadFlags(style.hinting)) == 0) x += face->glyph->advance.x / 64.0;
    // A short or empty tight vector means normal tracking for the glyphs it does not reach.
    if (i >= tight.size() || !tight[i]) x += style.trackingPx;
    previous = index;
  }
  line.width = static_cast<int>(std::ceil(x)) + margin;
  line.height = ascent + descent + 2 * margin;
  line.ink.assign(static_cast<size_t>(line.width) * line.height, 0.0f);
  line.owner.assign(line.ink.size(), -1);
  std::vector<float> best(line.ink.size(), 0.0f);
  const int baseline = margin + ascent;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0x20) continue;
    const double whole = std::floor(pen[i]);
    // The pen is split into whole pixels and a rest in 1/64: 24.75 gives 24 and 48. The rest
    // shifts the outline itself, and must be set before the glyph is loaded to take effect.
    FT_Vector delta{static_cast<FT_Pos>((pen[i] - whole) * 64), 0};
    FT_Set_Transform(face, nullptr, &delta);
    const FT_UInt index = FT_Get_Char_Index(face, codes[i]);
    if (!index || FT_Load_Glyph(face, index, LoadFlags(style.hinting)) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int x0 = static_cast<int>(whole) + face->glyph->bitmap_left;
    // bitmap_top counts upwards from the baseline, while rows count downwards, hence the
    // subtraction.
    const int y0 = baseline - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r) {
      const int y = y0 + static_cast<int>(r);
      if (y < 0 || y >= line.height) continue;
      for (unsigned c = 0; c < bm.width; ++c) {
        const int px = x0 + static_cast<int>(c);
        if (px < 0 || px >= line.width) continue;
        const float a = bm.buffer[r * bm.pitch + c] / 255.0f;
        if (a <= 0) continue;
        const size_t k = static_cast<size_t>(y) * line.width + px;
        // Overlapping glyphs add up without passing 1, in whatever order they come: 0.5 over 0.5
        // gives 0.75.
        line.ink[k] = 1.0f - (1.0f - line.ink[k]) * (1.0f - a);
        // The comparison uses the glyph's own coverage, not the combined ink, and on a tie the
        // earlier glyph keeps the pixel.
        if (a > best[k]) {
          best[k] = a;
          line.owner[k] = static_cast<int32_t>(i);
        }
      }
    }
  }
  // The face keeps its transform between calls, so the last glyph's shift is cleared here for
  // later loads.
  FT_Set_Transform(face, nullptr, nullptr);
  return true;
}

}  // namespace tvkglyph
