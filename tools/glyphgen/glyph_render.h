// Renders lines of characters with FreeType into a grey coverage image
// with per-pixel truth: each pixel belongs to the glyph with the largest
// coverage there. The glyph sample factory's source of text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvkglyph {

// A grey line: coverage 0..1 per pixel and the index of the glyph owning
// each pixel (-1 for none).
struct GreyLine {
  int width = 0, height = 0;
  std::vector<float> ink;
  std::vector<int32_t> owner;
  float At(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

struct RenderStyle {
  double points = 10;
  int dpi = 300;
  double trackingPx = 0;  // extra advance between glyphs
  double phase = 0;       // sub-pixel start position 0..1
  int hinting = 0;        // 0 none, 1 light, 2 full
};

class FontFace {
 public:
  FontFace();
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  // False with a reason when the file cannot be opened as a font.
  bool Open(const std::string& path, std::string& error);
  // True when the font has a glyph for the code point.
  bool Has(uint32_t unicode) const;
  // True when the font sets every glyph at one advance.
  bool FixedPitch() const;
  // Renders the code points (0x20 for a space) left to right. Glyph i of
  // codes owns the pixels marked i; where tight[i] is set, glyph i + 1
  // follows at the font's own advance and kerning, without the tracking.
  // False when the font is not open.
  bool RenderLine(const std::vector<uint32_t>& codes, const RenderStyle& style, GreyLine& line,
                  const std::vector<uint8_t>& tight = {}) const;

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
};

}  // namespace tvkglyph
