/*
 * Draws zone frames and a reading-order path over a copy of the page and saves the picture as a
 * PNG. The canvas first turns the page's packed bits into an RGB buffer, which the drawing calls
 * then change through one clipped pixel setter. Frames go on before the path, so the path covers
 * them where they cross. The output file is opened only once the drawing is finished.
 */
#include "tools/layout/overlay_png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tvklayout {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Body text, cells, kinds 3 and 4, headers, footers, special zones.
Rgb KindColour(int32_t kind) {
  if (kind == 2) return {0, 160, 0};
  if (kind == 3 || kind == 4) return {160, 0, 160};
  if (kind >= 5 && kind <= 7) return {230, 120, 0};
  if (kind >= 8 && kind <= 10) return {0, 150, 200};
  if (kind == 3000) return {120, 120, 0};
  return {220, 0, 0};
}

class Canvas {
 public:
  Canvas(const tvkcli::Page& page) : w_(page.width), h_(page.rows), px_(static_cast<size_t>(w_) * h_ * 3) {
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x) {
        // Eight pixels share a byte, the leftmost in the high bit: x = 10 reads bit 5 of the row's
        // second byte.
        const bool black =
            (page.bits[static_cast<size_t>(y) * page.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1;
        Set(x, y, black ? Rgb{90, 90, 90} : Rgb{255, 255, 255});
      }
  }
  // Points off the canvas are dropped, so frames and thick lines may run past the page edge
  // without checks of their own.
  void Set(int32_t x, int32_t y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  void Frame(const PixelBox& b, Rgb c, int thickness) {
    // Each pass draws a ring one pixel further out: with thickness 4 and left 100, the left side
    // covers columns 97 to 100.
    for (int t = 0; t < thickness; ++t) {
      for (int32_t x = b.left - t; x <= b.right + t; ++x) Set(x, b.top - t, c), Set(x, b.bottom + t, c);
      for (int32_t y = b.top - t; y <= b.bottom + t; ++y) Set(b.left - t, y, c), Set(b.right + t, y, c);
    }
  }
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb c) {
    // Stepping along the longer axis leaves no gaps. When both ends coincide steps is 0, and the
    // tests below avoid dividing by it and draw a single dot.
    const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int32_t i = 0; i <= steps; ++i) {
      const int32_t x = steps ? x0 + (x1 - x0) * i / steps : x0, y = steps ? y0 + (y1 - y0) * i / steps : y0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) Set(x + dx, y + dy, c);
    }
  }
  bool Write(const std::string& path, std::string& error) const {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return error = "cannot write " + path, false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The null tests come first because png_jmpbuf needs a valid png. A libpng error in a later
    // call jumps back to this setjmp, which then returns non-zero and leads into the cleanup.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      return error = "cannot encode " + path, false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, w_, h_, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < h_; ++y) png_write_row(png, &px_[static_cast<size_t>(y) * w_ * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
  }

 private:
  int32_t w_, h_;
  std::vector<uint8_t> px_;
};

}  // namespace

bool WriteOverlayPng(const std::string& path, const tvkcli::Page& page, const std::vector<DrawnZone>& zones,
                     std::string& error) {
  Canvas canvas(page);
  for (const DrawnZone& z : zones) canvas.Frame(z.box, KindColour(z.layoutKind), 4);
  std::vector<const DrawnZone*> ordered;
  // Zones without a positive order keep their frame but are left off the path.
  for (const DrawnZone& z : zones)
    if (z.order > 0) ordered.push_back(&z);
  std::sort(ordered.begin(), ordered.end(),
            [](const DrawnZone* a, const DrawnZone* b) { return a->order < b->order; });
  for (size_t i = 1; i < ordered.size(); ++i) {
    const PixelBox& a = ordered[i - 1]->box;
    const PixelBox& b = ordered[i]->box;
    canvas.Line((a.left + a.right) / 2, (a.top + a.bottom) / 2, (b.left + b.right) / 2,
                (b.top + b.bottom) / 2, Rgb{0, 0, 255});
  }
  return canvas.Write(path, error);
}

}  // namespace tvklayout
