/*
 * Turns a one-bit test image into the inputs the span suppliers read, and works out from the same
 * pixels the runs and components they are compared with. The page image and the span part borrow
 * the image's bytes, so the BitImage must stay alive and unresized while they are read. Both
 * references look at pixels through BitImage::Get, which is false outside the width and rows, so
 * the padding bits RandomImage sets do not reach them. NaiveComponents labels pixels first and
 * then sorts the output of NaiveRuns into components by label.
 */
#include "tests/frags/frag_images.h"

#include <algorithm>
#include <map>
#include <random>

#include "recog/span_suppliers.h"

namespace tvk::fragtest {

PrepPageImage PageImageOf(const BitImage& page) {
  return PrepPageImage{const_cast<uint8_t*>(page.bits.data()),
                       page.width,
                       page.rows,
                       page.stride,
                       300,
                       300,
                       false,
                       page.bits.size(),
                       0};
}

int ZoneReaderSelect(const PrepPageImage& image, StripIter& list, SpanPart& part) {
  list = StripIter{};
  StripIterList(1, &list);
  part = SpanPart{};
  part.kind = kSpanPartBitmap;
  part.zoneReader = true;
  return FragSourceSelect(&part, &image, &list);
}

SpanPart ImagePart(const BitImage& image, int32_t xOrigin, int32_t yOrigin) {
  SpanPart part{};
  part.kind = kSpanPartBitmap;
  part.data = image.bits.data();
  part.dataEnd = image.bits.data() + image.bits.size();
  part.rows = image.rows;
  // The stride has a spare byte, so it does not follow from the width by plain rounding: 20 pixels
  // take (20 + 7) / 8 + 1 = 4 bytes.
  part.bytesPerRow = image.stride;
  part.width = image.width;
  part.xOrigin = xOrigin;
  part.yOrigin = yOrigin;
  return part;
}

BitImage RandomImage(int32_t width, int32_t rows, double density, unsigned seed) {
  BitImage image(width, rows);
  std::mt19937 rng(seed);
  std::bernoulli_distribution black(density);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < width; ++x)
      if (black(rng)) image.Set(x, y);
    // Set has no bounds check, which lets it reach the padding: at width 157 the stride is 21
    // bytes and columns 157 to 167 are filled.
    for (int32_t x = width; x < image.stride * 8; ++x) image.Set(x, y);
  }
  return image;
}

std::vector<SpanRun> NaiveRuns(const BitImage& image, int32_t xOrigin, int32_t yOrigin) {
  std::vector<SpanRun> runs;
  for (int32_t y = 0; y < image.rows; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      if (!image.Get(x, y)) continue;
      const int32_t start = x;
      while (image.Get(x + 1, y)) ++x;
      // x now stands on the run's last black pixel, so last is inclusive.
      runs.emplace_back(y + yOrigin, start + xOrigin, x + xOrigin);
    }
  return runs;
}

std::vector<std::vector<SpanRun>> NaiveComponents(const BitImage& image, bool eightConnected) {
  const int32_t w = image.width, h = image.rows;
  std::vector<int> label(static_cast<size_t>(w) * h, -1);
  int labels = 0;
  std::vector<std::pair<int32_t, int32_t>> stack;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (!image.Get(x, y) || label[static_cast<size_t>(y) * w + x] >= 0) continue;
      stack.assign(1, {x, y});
      // Labelling a pixel when it is pushed, not when popped, keeps it from being stacked twice.
      label[static_cast<size_t>(y) * w + x] = labels;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!eightConnected && dx != 0 && dy != 0)) continue;
            const int32_t nx = px + dx, ny = py + dy;
            // Get has to come first, because it rejects neighbours off the image, whose label
            // index would be out of range.
            if (!image.Get(nx, ny) || label[static_cast<size_t>(ny) * w + nx] >= 0) continue;
            label[static_cast<size_t>(ny) * w + nx] = labels;
            stack.emplace_back(nx, ny);
          }
      }
      ++labels;
    }
  std::vector<std::vector<SpanRun>> components(static_cast<size_t>(labels));
  // The pixels of a run touch sideways, so the label of its first pixel holds for the whole run in
  // either connectivity.
  for (const auto& [row, first, last] : NaiveRuns(image))
    components[static_cast<size_t>(label[static_cast<size_t>(row) * w + first])].emplace_back(row, first,
                                                                                              last);
  for (auto& c : components) std::sort(c.begin(), c.end());
  std::sort(components.begin(), components.end());
  return components;
}

}  // namespace tvk::fragtest
