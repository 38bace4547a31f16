// Component selection on a rendered page: a halftone photograph in place of
// the second column yields no line fragment inside it, and the first
// column's lines come out as they do with the photograph's place blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/blocks/page_fixture.h"

namespace tvk {
namespace {

// Compares the lines found on two variants of a rendered two-column page: one with the second
// column wiped, the other with a dithered picture drawn into the wiped place. Clear and Halftone
// edit the page bits in place, in rows of (width + 7) / 8 bytes with the leftmost pixel in the
// high bit and with inclusive box edges. One engine runs the blank variant first, and its
// baselines are the reference for the pictured one.
void Clear(tvkblocks::Page& p, const tvkblocks::ZoneBox& b) {
  const int32_t rowBytes = (p.width + 7) / 8;
  for (int32_t y = b.top; y <= b.bottom; ++y)
    for (int32_t x = b.left; x <= b.right; ++x)
      p.bits[static_cast<size_t>(y) * rowBytes + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

// Error-diffused grey field over the box.
void Halftone(tvkblocks::Page& p, const tvkblocks::ZoneBox& b) {
  const int32_t rowBytes = (p.width + 7) / 8, w = b.right - b.left + 1;
  // Pixel i keeps its carried error at i + 1; the two spare entries let its neighbours at i and i
  // + 2 be written without edge tests.
  std::vector<double> err(w + 2, 0.0), next(w + 2, 0.0);
  for (int32_t y = b.top; y <= b.bottom; ++y) {
    std::fill(next.begin(), next.end(), 0.0);
    for (int32_t i = 0; i < w; ++i) {
      const int32_t x = b.left + i;
      // Before the carried error is added, the grey stays between 0.15 and 0.85, so the field has
      // no solid black or white areas.
      const double v = 0.5 + 0.35 * std::sin(x / 90.0) * std::cos(y / 70.0) + err[i + 1];
      const bool black = v < 0.5;
      if (black) p.bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
      // Black stands for 0 and white for 1: a value of 0.4 prints black and passes on 0.4, 0.7
      // prints white and passes on -0.3.
      const double e = v - (black ? 0.0 : 1.0);
      err[i + 2] += e * 7 / 16, next[i] += e * 3 / 16, next[i + 1] += e * 5 / 16, next[i + 2] += e / 16;
    }
    err.swap(next);
  }
}

// Keeps the order of the run's lines, so comparing two results also checks their number and order.
std::vector<int32_t> Baselines(const tvkblocks::RunResult& run) {
  std::vector<int32_t> b;
  for (const tvkblocks::LineRecord& l : run.lines) b.push_back(l.baseline);
  return b;
}

TEST(ComponentSelection, AHalftoneYieldsNoFragmentsAndTheTextBesideItReadsAsBefore) {
  blocktest::RenderedPage r = blocktest::Render({"DejaVuSerif.ttf", 10, 300, 2});
  ASSERT_EQ(r.columns.size(), 2u);
  tvkblocks::ZoneBox photo = r.columns[1];
  // The whole column is wiped but the picture starts 40 pixels further right, which leaves a blank
  // strip beside the text.
  photo.left += 40;
  photo.bottom = std::min(photo.bottom, r.page.rows - 1);
  tvkblocks::Page blank = r.page;
  Clear(blank, r.columns[1]);
  tvkblocks::Page pictured = blank;
  Halftone(pictured, photo);

  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  const tvkblocks::RunResult reference = engine.Run(blank, {});
  const tvkblocks::RunResult run = engine.Run(pictured, {});
  ASSERT_EQ(run.status, 0);
  for (const tvkblocks::LineRecord& l : run.lines)
    for (const tvkblocks::FragmentRecord& f : l.fragments) {
      // Only a fragment wholly within the picture counts; one that crosses its edge is not
      // reported.
      const bool inside = f.box.left >= photo.left && f.box.right <= photo.right && f.box.top >= photo.top &&
                          f.box.bottom <= photo.bottom;
      EXPECT_FALSE(inside) << "a fragment at " << f.box.left << "," << f.box.top << " in the photograph";
    }
  EXPECT_EQ(Baselines(run), Baselines(reference)) << "the column beside the photograph keeps its lines";
}

}  // namespace
}  // namespace tvk
