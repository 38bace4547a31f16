// The zone measures against a pixel-by-pixel count on random pages: boxes
// at every bit offset, runs crossing bytes and words, and rows inked only
// at the box's edges.
#include "pageprep/zone_text_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>
#include <vector>

namespace tvk {
namespace {

// Checks ZoneTextMeasure against a slow reference that looks at one pixel at a time. Black reads a
// packed page whose leftmost pixel is the top bit of its byte, so x = 10 is bit 5 of byte 1.
// NaiveMeasure uses it to work out line height, line count and stroke for a box with inclusive
// edges, and the random test compares the two box by box. The second test covers blank, off-page
// and one-pixel boxes on a page with a single hand-set bit.
bool Black(const std::vector<uint8_t>& bits, int32_t stride, int32_t x, int32_t y) {
  return (bits[static_cast<size_t>(y * stride + (x >> 3))] >> (7 - (x & 7))) & 1;
}

// The measures counted one pixel at a time; false without ink.
bool NaiveMeasure(const std::vector<uint8_t>& bits, int32_t stride, int32_t left, int32_t top, int32_t right,
                  int32_t bottom, ZoneTextMeasures* out) {
  std::vector<std::pair<int32_t, int32_t>> runs;  // height, ink
  std::array<int32_t, 64> strokes{};
  int32_t start = -1, ink = 0;
  for (int32_t y = top; y <= bottom + 1; ++y) {
    int32_t rowInk = 0;
    for (int32_t x = left; y <= bottom && x <= right; ++x) rowInk += Black(bits, stride, x, y) ? 1 : 0;
    const bool inked = rowInk > 0;
    if (inked && y % 8 == 0) {
      int32_t run = 0;
      for (int32_t x = left; x <= right + 1; ++x) {
        if (x <= right && Black(bits, stride, x, y)) {
          ++run;
        } else if (run > 0) {
          ++strokes[static_cast<size_t>(std::min(run, 63))];
          run = 0;
        }
      }
    }
    if (inked && start < 0) start = y;
    ink += rowInk;
    if (!inked && start >= 0) runs.push_back({y - start, ink}), start = -1, ink = 0;
  }
  if (runs.empty()) return false;
  // The height at half the ink, one pixel at a time over the runs by height.
  std::vector<int32_t> pixels;
  for (const auto& [h, n] : runs) pixels.insert(pixels.end(), static_cast<size_t>(n), h);
  std::sort(pixels.begin(), pixels.end());
  const int32_t height = pixels[(pixels.size() - 1) / 2];
  int32_t lines = 0;
  for (const auto& r : runs) lines += 3 * r.first >= height ? 1 : 0;
  out->lineHeight = height;
  out->lines = std::max(lines, 1);
  out->stroke = static_cast<int32_t>(std::max_element(strokes.begin() + 1, strokes.end()) - strokes.begin());
  return true;
}

TEST(ZoneTextMeasure, MatchesPixelCountOnRandomPages) {
  constexpr int32_t kWidth = 301, kRows = 120, kStride = (kWidth + 7) / 8;
  std::mt19937 rng(46);
  for (int page = 0; page < 40; ++page) {
    // Bands of text-like rows: long black runs, white rows between, some
    // rows inked in one column only.
    std::vector<uint8_t> bits(static_cast<size_t>(kStride * kRows), 0);
    auto set = [&](int32_t x, int32_t y) {
      bits[static_cast<size_t>(y * kStride + (x >> 3))] |= 0x80 >> (x & 7);
    };
    for (int32_t y = 0; y < kRows; ++y) {
      const int kind = static_cast<int>(rng() % 4);
      if (kind == 0) continue;
      if (kind == 1) {
        set(static_cast<int32_t>(rng() % kWidth), y);
        continue;
      }
      for (int32_t x = static_cast<int32_t>(rng() % 20); x < kWidth;) {
        const auto run = static_cast<int32_t>(1 + rng() % (kind == 2 ? 9 : 140));
        for (int32_t k = 0; k < run && x + k < kWidth; ++k) set(x + k, y);
        x += run + static_cast<int32_t>(1 + rng() % 12);
      }
    }
    PrepPageImage image{bits.data(), kWidth, kRows, kStride, 300, 300, false, bits.size(), 0};
    for (int box = 0; box < 25; ++box) {
      int32_t left = static_cast<int32_t>(rng() % kWidth), right = static_cast<int32_t>(rng() % kWidth);
      int32_t top = static_cast<int32_t>(rng() % kRows), bottom = static_cast<int32_t>(rng() % kRows);
      if (left > right) std::swap(left, right);
      if (top > bottom) std::swap(top, bottom);
      ZoneTextMeasures want{}, got{};
      const bool inked = NaiveMeasure(bits, kStride, left, top, right, bottom, &want);
      ASSERT_EQ(ZoneTextMeasure(image, left, top, right, bottom, &got), inked)
          << page << ": " << left << "," << top << " " << right << "," << bottom;
      if (!inked) continue;
      EXPECT_EQ(got.lineHeight, want.lineHeight) << page << ": " << left << "," << top;
      EXPECT_EQ(got.lines, want.lines) << page << ": " << left << "," << top;
      EXPECT_EQ(got.stroke, want.stroke) << page << ": " << left << " " << right << " row " << top;
    }
  }
}

// Dust above and below a line of print is no line of its own, however many
// specks there are: the line's height comes from the ink, not the count of
// runs.
TEST(ZoneTextMeasure, DustAroundALineIsNoLine) {
  constexpr int32_t kWidth = 256, kRows = 40, kStride = kWidth / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(kStride * kRows), 0);
  for (int32_t y = 12; y < 30; ++y)
    for (int32_t b = 2; b < 28; b += 2) bits[static_cast<size_t>(y * kStride + b)] = 0x66;
  for (const int32_t y : {2, 3, 6, 33, 34, 35})  // specks of two and three rows
    bits[static_cast<size_t>(y * kStride + 5 + y % 3)] = 0x10;
  PrepPageImage image{bits.data(), kWidth, kRows, kStride, 200, 200, false, bits.size(), 0};
  ZoneTextMeasures m{};
  ASSERT_TRUE(ZoneTextMeasure(image, 0, 0, kWidth - 1, kRows - 1, &m));
  EXPECT_EQ(m.lineHeight, 18);
  EXPECT_EQ(m.lines, 1);
}

TEST(ZoneTextMeasure, BoxOffPageOrBlankHasNoMeasures) {
  std::vector<uint8_t> bits(16 * 8, 0);
  PrepPageImage image{bits.data(), 128, 8, 16, 300, 300, false, bits.size(), 0};
  ZoneTextMeasures m{};
  EXPECT_FALSE(ZoneTextMeasure(image, 0, 0, 127, 7, &m));
  // The lowest bit of byte 5 is x = 5 * 8 + 7 = 47 in row 0, so the box ending at 46 just misses
  // it.
  bits[5] = 0x01;
  EXPECT_FALSE(ZoneTextMeasure(image, 200, 0, 300, 7, &m));
  EXPECT_FALSE(ZoneTextMeasure(image, 0, 0, 46, 7, &m));
  ASSERT_TRUE(ZoneTextMeasure(image, 47, 0, 47, 0, &m));
  EXPECT_EQ(m.lines, 1);
  EXPECT_EQ(m.stroke, 1);
}

}  // namespace
}  // namespace tvk
