/*
 * Checks the stroke histogram and the thin or thick class drawn from it against pages painted bit
 * by bit. The histogram is shared state, so each page runs the same order: reset with a
 * resolution, add the page as one band, then read the bins or set the class. Page packs its pixels
 * most significant bit first, the layout the band call reads, and NaiveHist recounts the same runs
 * pixel by pixel.
 */
#include "pageprep/stroke_class.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/state_vars.h"

namespace tvk {
namespace {

struct Page {
  int width, rows, stride;
  std::vector<uint8_t> bits;
  Page(int w, int h) : width(w), rows(h), stride((w + 7) / 8), bits(static_cast<size_t>(stride) * h) {}
  void Set(int x, int y) {
    bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  bool Get(int x, int y) const { return (bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1; }
};

// Naive reference: runs of every third row, longer runs folded into bin n.
std::vector<uint32_t> NaiveHist(const Page& p, int n) {
  std::vector<uint32_t> h(n + 1, 0);
  for (int y = 0; y < p.rows; y += 3) {
    int run = 0;
    // The loop goes one step past the last column so that a run touching the right edge is closed
    // and counted too.
    for (int x = 0; x <= p.width; ++x) {
      if (x < p.width && p.Get(x, y)) {
        ++run;
      } else if (run > 0) {
        ++h[std::min(run, n)];
        run = 0;
      }
    }
  }
  return h;
}

TEST(StrokeClass, BinsFollowTheResolution) {
  // The cases fit dpi / 100 + 2 with a ceiling of 21: 600 gives 8, 1900 gives 21, and 4000 stays
  // at 21.
  const struct { int dpi, bins; } cases[] = {{100, 3}, {200, 4}, {300, 5}, {600, 8}, {1900, 21}, {4000, 21}};
  for (const auto& c : cases) EXPECT_EQ(StrokeHistBins(c.dpi), c.bins) << c.dpi;
}

TEST(StrokeClass, HistogramMatchesANaiveCountOnRandomRows) {
  std::mt19937 rng(5);
  for (int width : {1, 7, 8, 9, 63, 200}) {
    Page p(width, 31);
    for (int y = 0; y < p.rows; ++y)
      for (int x = 0; x < width; ++x)
        if (rng() % 3 == 0) p.Set(x, y);
    StrokeHistReset(300);
    StrokeHistAddBand(p.bits.data(), p.stride, p.width, p.rows);
    const std::vector<uint32_t> want = NaiveHist(p, 5);
    for (int k = 0; k <= 5; ++k) EXPECT_EQ(StrokeHist()[k], want[k]) << "width " << width << " bin " << k;
  }
}

TEST(StrokeClass, ThinStrokesGiveClassOneAndThickStrokesClassTwo) {
  // Vertical stems of the given width every 20 pixels.
  const struct { int stem, want; } cases[] = {{2, 1}, {4, 1}, {5, 2}, {9, 2}};
  for (const auto& c : cases) {
    Page p(400, 30);
    for (int y = 0; y < p.rows; ++y)
      for (int x0 = 0; x0 + c.stem < p.width; x0 += 20)
        for (int x = x0; x < x0 + c.stem; ++x) p.Set(x, y);
    StrokeHistReset(300);
    StrokeHistAddBand(p.bits.data(), p.stride, p.width, p.rows);
    EXPECT_EQ(StrokeClassSet(), c.want) << c.stem;
    EXPECT_EQ(StateVarGet(kStateStrokeClass), c.want);
  }
}

TEST(StrokeClass, AnEmptyPageIsThin) {
  Page p(64, 9);
  StrokeHistReset(300);
  StrokeHistAddBand(p.bits.data(), p.stride, p.width, p.rows);
  EXPECT_EQ(StrokeClassSet(), 1);
}

}  // namespace
}  // namespace tvk
