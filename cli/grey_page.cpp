// Thresholding of grey pages at half coverage between the histogram's ink
// and paper levels.
#include "cli/grey_page.h"

#include <algorithm>

namespace tvkcli {

namespace {

// The level of best class separation: levels below it form one class, the
// rest the other; the first of equal separations wins. 0 for one level.
int ClassSplit(const uint64_t histogram[256]) {
  double total = 0, sum = 0;
  for (int v = 0; v < 256; ++v) {
    total += static_cast<double>(histogram[v]);
    sum += static_cast<double>(v) * static_cast<double>(histogram[v]);
  }
  double below = 0, belowSum = 0, best = -1;
  int split = 0;
  for (int t = 1; t < 256; ++t) {
    below += static_cast<double>(histogram[t - 1]);
    belowSum += static_cast<double>(t - 1) * static_cast<double>(histogram[t - 1]);
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double d = belowSum / below - (sum - belowSum) / above;
    const double between = below * above * d * d;
    if (between > best) {
      best = between;
      split = t;
    }
  }
  return split;
}

// The most frequent level of [from, to), the counts taken over five levels
// round each so that noise does not pick a stray spike.
int ModeOf(const uint64_t histogram[256], int from, int to) {
  int mode = from;
  uint64_t best = 0;
  for (int v = from; v < to; ++v) {
    uint64_t n = 0;
    for (int w = std::max(from, v - 2); w <= std::min(to - 1, v + 2); ++w) n += histogram[w];
    if (n > best) best = n, mode = v;
  }
  return mode;
}

// The level of full ink: the darkest levels below the split, past the
// darkest 1/200 of them (stray pixels). Not the commonest dark level: thin
// print that the scanner's optics soften seldom reaches full ink, and its
// commonest level lies well above black.
int InkLevel(const uint64_t histogram[256], int split) {
  uint64_t count = 0;
  for (int v = 0; v < split; ++v) count += histogram[v];
  const uint64_t stray = count / 200;
  uint64_t seen = 0;
  for (int v = 0; v < split; ++v)
    if ((seen += histogram[v]) > stray) return v;
  return split - 1;
}

}  // namespace

int GreyThreshold(const uint64_t histogram[256]) {
  // A pixel is ink when the print covers at least half of it, as a scanner
  // in 1-bit mode decides: halfway between the level of full ink and the
  // paper's (the commonest level of the lighter class). The class split
  // itself lies nearer the paper on a page of thin print, whose softened
  // edge pixels are many, and would thicken every stroke.
  const int split = ClassSplit(histogram);
  if (split == 0) return 128;
  const int ink = InkLevel(histogram, split), paper = ModeOf(histogram, split, 256);
  return (ink + paper + 1) / 2;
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
