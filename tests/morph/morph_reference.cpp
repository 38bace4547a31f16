// Naive morphology references (see morph_reference.h).
#include "tests/morph/morph_reference.h"

namespace tvk::morphref {

using testbench::WordImage;

namespace {

// Anything beyond the inner area reads as white without a look at the frame, so stray frame pixels
// cannot change a reference result.
uint32_t Pixel(const WordImage& img, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0;
  return img.Get(x, y);
}

}  // namespace

WordImage NaiveErode(const WordImage& src, const Template& t) {
  WordImage out(src.width, src.height, 1, src.frame);
  for (int32_t y = 0; y < src.height; ++y)
    for (int32_t x = 0; x < src.width; ++x) {
      bool ok = true;
      for (int32_t r = 0; r < t.rows && ok; ++r)
        for (int32_t c = 0; c < t.columns && ok; ++c) {
          const uint8_t cell = t.cells[r * t.columns + c];
          const uint32_t p = Pixel(src, x + c - t.anchorX, y + r - t.anchorY);
          // Outside the image hits fail and misses pass, so a hit cell left of the anchor clears
          // the pixel at x = 0.
          if ((cell == 1 && !p) || (cell == 2 && p)) ok = false;
        }
      out.Set(x, y, ok);
    }
  return out;
}

// The cell offset is subtracted here where the erosion adds it, so a black pixel stamps the hit
// cells around itself: two hits in a row with anchorX 0 turn a pixel at 5 into 5 and 6. Miss cells
// count for nothing.
WordImage NaiveDilate(const WordImage& src, const Template& t) {
  WordImage out(src.width, src.height, 1, src.frame);
  for (int32_t y = 0; y < src.height; ++y)
    for (int32_t x = 0; x < src.width; ++x) {
      uint32_t v = 0;
      for (int32_t r = 0; r < t.rows && !v; ++r)
        for (int32_t c = 0; c < t.columns && !v; ++c)
          if (t.cells[r * t.columns + c] == 1) v = Pixel(src, x - (c - t.anchorX), y - (r - t.anchorY));
      out.Set(x, y, v);
    }
  return out;
}

WordImage NaiveRunFilter(const WordImage& src, bool vertical, int colour, int outside, int32_t min,
                         int32_t max, int mode) {
  WordImage out(src.width, src.height, 1, src.frame);
  const int32_t lines = vertical ? src.width : src.height, length = vertical ? src.height : src.width;
  auto get = [&](int32_t line, int32_t i) { return vertical ? src.Get(line, i) : src.Get(i, line); };
  auto put = [&](int32_t line, int32_t i, uint32_t v) {
    vertical ? out.Set(line, i, v) : out.Set(i, line, v);
  };
  const bool far = outside == colour;
  for (int32_t line = 0; line < lines; ++line) {
    int32_t i = 0;
    while (i < length) {
      const uint32_t v = get(line, i);
      int32_t e = i;
      while (e + 1 < length && get(line, e + 1) == v) ++e;
      bool keep = true;
      if (static_cast<int>(v) == colour) {
        const bool atStart = i == 0 && far, atEnd = e == length - 1 && far;
        // Both forms give e - i + 1 for a run clear of the edges: white 4..6 is 7 - 3 - 1 = 3. If
        // the outside has the run's colour, the touched edge moves out to 65536 or -65536, so
        // white 0..1 becomes 2 + 65536 - 1 = 65537.
        const int64_t n = colour == 1 ? (atEnd ? 65536 : e) - (atStart ? -65536 : i) + 1
                                      : (atEnd ? 65536 : e + 1) - (atStart ? -65536 : i - 1) - 1;
        const bool inside = n >= min && n <= max;
        // Mode 0 keeps runs with a length in min..max, other modes keep the rest; a run not kept
        // is inverted.
        keep = mode == 0 ? inside : !inside;
      }
      for (int32_t k = i; k <= e; ++k) put(line, k, keep ? v : 1 - v);
      i = e + 1;
    }
  }
  return out;
}

// Frames are not compared, so images with different frame widths can still be equal.
bool InnerEqual(const WordImage& a, const WordImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      if (a.Get(x, y) != b.Get(x, y)) return false;
  return true;
}

bool FrameWhite(const WordImage& image) {
  for (int32_t y = -image.frame; y < image.height + image.frame; ++y)
    for (int32_t x = -image.frame; x < image.width + image.frame; ++x) {
      const bool inner = x >= 0 && y >= 0 && x < image.width && y < image.height;
      if (!inner && image.Get(x, y)) return false;
    }
  return true;
}

}  // namespace tvk::morphref
