// Thresholding of grey pages by the histogram's best class separation.
#include "cli/grey_page.h"

namespace tvkcli {

// Turns grey pixels into a one-bit page in two passes over the same image. After Begin sets the
// size, the first round of Put calls fills the histogram; StartThresholding then picks the
// threshold and clears the bitmap, and the second round sets the ink bits.
int GreyThreshold(const uint64_t histogram[256]) {
  double total = 0, sum = 0;
  for (int v = 0; v < 256; ++v) {
    total += static_cast<double>(histogram[v]);
    sum += static_cast<double>(v) * static_cast<double>(histogram[v]);
  }
  double below = 0, belowSum = 0, best = -1;
  int threshold = 128;
  // Levels 0..t-1 are ink, t..255 paper; the first of equal separations wins.
  for (int t = 1; t < 256; ++t) {
    below += static_cast<double>(histogram[t - 1]);
    belowSum += static_cast<double>(t - 1) * static_cast<double>(histogram[t - 1]);
    const double above = total - below;
    // Avoids dividing by an empty class; a page of one single level never gets past this and keeps
    // 128.
    if (below == 0 || above == 0) continue;
    const double d = belowSum / below - (sum - belowSum) / above;
    // With 100 pixels at 50 and 300 at 200, every t from 51 to 200 scores the same, so 51 is kept.
    const double between = below * above * d * d;
    if (between > best) {
      best = between;
      threshold = t;
    }
  }
  return threshold;
}

uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
  // The result is blended over white: luma 100 with alpha 128 gives 177, and alpha 0 gives 255.
  const unsigned luma = (299u * r + 587u * g + 114u * b + 500u) / 1000u;
  return static_cast<uint8_t>((luma * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

void GreySink::Begin(int32_t width, int32_t rows, int32_t xDpi, int32_t yDpi) {
  page_.width = width;
  page_.rows = rows;
  page_.xDpi = xDpi;
  page_.yDpi = yDpi;
}

void GreySink::StartThresholding() {
  counting_ = false;
  page_.threshold = GreyThreshold(histogram_);
  page_.bits.assign(static_cast<size_t>(page_.rows) * static_cast<size_t>(page_.BytesPerRow()), 0);
}

void GreySink::Put(uint32_t y, uint32_t x0, uint32_t dx, const uint8_t* grey, uint32_t n) {
  if (counting_) {
    for (uint32_t i = 0; i < n; ++i) ++histogram_[grey[i]];
    return;
  }
  if (y >= static_cast<uint32_t>(page_.rows)) return;
  uint8_t* out = page_.bits.data() + static_cast<size_t>(y) * static_cast<size_t>(page_.BytesPerRow());
  // Pixel x = 10 sets mask 0x20 in byte 1.
  for (uint32_t i = 0, x = x0; i < n && x < static_cast<uint32_t>(page_.width); ++i, x += dx)
    if (grey[i] < page_.threshold) out[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
}

}  // namespace tvkcli
