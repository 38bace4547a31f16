// Fixtures of the mask tests: a framed bitmap that fills and counts boxes,
// and a dithered photograph drawn onto a padded page.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "raster/rast_image.h"
#include "tests/pageprep/padded_page.h"

namespace tvk::testbench {

// A box of pixels, exclusive right and bottom.
struct PixelBox {
  int32_t left, top, right, bottom;
};

// A bitmap with 32-pixel margins, freed with its holder.
struct MaskBitmap {
  RastImage* p;
  MaskBitmap(int32_t w, int32_t h) : p(RastCreate(w, h, RastMargins{32, 32, 32, 32})) {}
  ~MaskBitmap() { RastFree(&p); }
  MaskBitmap(const MaskBitmap&) = delete;
  MaskBitmap& operator=(const MaskBitmap&) = delete;
  operator RastImage*() const { return p; }
  void Fill(const PixelBox& b) {
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) RastSetPixel(p, x + p->marginLeft, y + p->marginTop, 1);
  }
  bool At(int32_t x, int32_t y) const { return RastGetImagePixel(p, x, y) != 0; }
  int64_t Count(const PixelBox& b) const {
    int64_t n = 0;
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) n += At(x, y);
    return n;
  }
  int64_t Count() const { return Count({0, 0, p->width, p->height}); }
  std::vector<uint8_t> Pixels() const {
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < p->height; ++y)
      for (int32_t x = 0; x < p->width; ++x) v.push_back(At(x, y));
    return v;
  }
  // The cells whose centres fall in b when a cell is scale page pixels,
  // and how many of them are black.
  std::pair<int64_t, int64_t> Cells(const PixelBox& b, int32_t scale) const {
    int64_t n = 0, black = 0;
    for (int32_t y = 0; y < p->height; ++y)
      for (int32_t x = 0; x < p->width; ++x) {
        const int32_t px = x * scale + scale / 2, py = y * scale + scale / 2;
        if (px < b.left || px >= b.right || py < b.top || py >= b.bottom) continue;
        n += 1, black += At(x, y);
      }
    return {n, black};
  }
};

// An error-diffused grey field in b: a photograph in halftone.
inline void DitheredPhoto(PaddedPage& page, const PixelBox& b) {
  const int32_t w = b.right - b.left;
  std::vector<double> err(w + 2, 0.0), next(w + 2, 0.0);
  for (int32_t y = b.top; y < b.bottom; ++y) {
    std::fill(next.begin(), next.end(), 0.0);
    for (int32_t i = 0; i < w; ++i) {
      const double v = 0.5 + 0.35 * std::sin((b.left + i) / 90.0) * std::cos(y / 70.0) + err[i + 1];
      const bool black = v < 0.5;
      if (black) page.Set(b.left + i, y);
      const double e = v - (black ? 0.0 : 1.0);
      err[i + 2] += e * 7 / 16, next[i] += e * 3 / 16, next[i + 1] += e * 5 / 16, next[i + 2] += e / 16;
    }
    err.swap(next);
  }
}

}  // namespace tvk::testbench
