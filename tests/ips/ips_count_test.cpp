// Pixel counts and run-length histograms against the naive references, on
// random images and rendered pages, with every mode and flag; plus the
// stated small cases.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using testbench::WordImage;

// Holds the library's pixel counter and run-length histograms against slow reference versions from
// the test bench, and against short rows whose answers can be worked out by hand. Row turns a
// string into a one-line image and HistH runs the horizontal histogram over it, which keeps the
// stated cases readable. The random tests draw image, rectangle and options from a fixed seed and
// give the same values to both sides. Other cases cover refused options and a failing allocator.
TEST(IpsCountPixels, RandomRectanglesAgreeWithReference) {
  std::mt19937 rng(1);
  for (int iter = 0; iter < 400; ++iter) {
    const int d = 1 << (rng() % 5);
    WordImage img(1 + static_cast<int32_t>(rng() % 300) / d, 8, d, 0, 4 * static_cast<int32_t>(rng() % 2));
    testbench::FillRandom(img, rng, (rng() % 10) / 10.0);
    const int32_t x = static_cast<int32_t>(rng() % img.width);
    // The width may be 0 but never passes the right edge, and the height below is bounded the same
    // way by the 8 rows.
    const int32_t w = static_cast<int32_t>(rng() % (img.width - x + 1));
    const int32_t y = static_cast<int32_t>(rng() % 8), h = static_cast<int32_t>(rng() % (9 - y));
    int64_t got = -1;
    ASSERT_EQ(IpsCountPixels(nullptr, img.Bits(), x, y, w, h, d, img.stride, &got), kIpsOk);
    ASSERT_EQ(got, testbench::NaiveCount(img.Bits(), x, y, w, h, d, img.stride))
        << "iter " << iter << " depth " << d << " x " << x << " w " << w;
  }
}

TEST(IpsCountPixels, StatedCases) {
  WordImage img(8, 1, 8, 0);
  img.Set(2, 0, 3);
  int64_t n = -1;
  ASSERT_EQ(IpsCountPixels(nullptr, img.Bits(), 2, 0, 1, 1, 8, img.stride, &n), kIpsOk);
  // The count is of set bits, not of pixels that differ from 0: value 3 is binary 11 and gives 2.
  EXPECT_EQ(n, 2) << "one depth-8 pixel of value 3";
  // n still holds 2 from the call before, so the check also shows that an empty rectangle writes
  // its 0.
  ASSERT_EQ(IpsCountPixels(nullptr, img.Bits(), 2, 0, 0, 1, 8, img.stride, &n), kIpsOk);
  EXPECT_EQ(n, 0) << "width 0";
}

// Writes a row of pixels given as a string of '0' and '1'.
WordImage Row(const std::string& pixels) {
  WordImage img(static_cast<int32_t>(pixels.size()), 1, 1, 0);
  for (size_t i = 0; i < pixels.size(); ++i) img.Set(static_cast<int32_t>(i), 0, pixels[i] == '1');
  return img;
}

std::vector<uint32_t> HistH(WordImage& img, int mode, int edge, int len = 16, int fold = 0, int weight = 0) {
  IpsContext ctx = testbench::MallocContext();
  std::vector<uint32_t> hist(len, 0);
  // EXPECT is needed here because ASSERT works only in functions that return void. The caller
  // therefore gets the histogram even after a failure.
  EXPECT_EQ(IpsRunHistH(&ctx, img.Bits(), img.stride, 0, 0, img.width, img.height, hist.data(), len, 1, mode,
                        edge, fold, weight),
            kIpsOk);
  return hist;
}

TEST(IpsRunHist, StatedCases) {
  WordImage row = Row("01110011");
  // Mode 1 counts runs of 1 pixels by length. With edge 0, runs that touch the border of the
  // rectangle are left out, as their true length is unknown; with edge 1 they count too.
  auto h = HistH(row, 1, 0);
  EXPECT_EQ(h[3], 1u);
  EXPECT_EQ(h[2], 0u) << "the run of 2 touches the right edge";
  h = HistH(row, 1, 1);
  EXPECT_EQ(h[3], 1u);
  EXPECT_EQ(h[2], 1u);

  WordImage starts = Row("00110001101100");
  // Mode 2 measures from the start of one black run to the start of the next: 7 - 2 = 5 and 10 - 7
  // = 3. Three starts therefore give two entries.
  h = HistH(starts, 2, 0);
  EXPECT_EQ(h[5], 1u);
  EXPECT_EQ(h[3], 1u);
  EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0u), 2u) << "starts at 2, 7, 10";

  WordImage runs = Row("0111011111011111111100");  // black runs of 3, 5, 9
  // With fold on, lengths past the last bin go into it, so with 4 bins the runs of 3, 5 and 9 all
  // land in bin 3. The weight flag then adds each run's length instead of 1, for a total of 17.
  h = HistH(runs, 1, 0, 4, 1, 0);
  EXPECT_EQ(h[3], 3u);
  h = HistH(runs, 1, 0, 4, 1, 1);
  EXPECT_EQ(h[3], 3u + 5u + 9u);

  WordImage white = Row("0000000000");
  // Mode 0 counts the white runs. The length of 10 would fit the 16 bins, so the empty result
  // comes from the edge rule alone.
  h = HistH(white, 0, 0);
  EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0u), 0u) << "one run touching both edges";

  IpsContext ctx = testbench::MallocContext();
  std::vector<uint32_t> hist(8, 0);
  // Mode 2 does not go with the edge flag, and the next call fails because there is no mode 3.
  EXPECT_EQ(IpsRunHistH(&ctx, row.Bits(), row.stride, 0, 0, 8, 1, hist.data(), 8, 1, 2, 1, 0, 0),
            kIpsBadArgument);
  EXPECT_EQ(IpsRunHistV(&ctx, row.Bits(), row.stride, 0, 0, 8, 1, hist.data(), 8, 1, 3, 0, 0, 0),
            kIpsBadArgument);
  // A null context is reported as lack of memory here, not as kIpsNoContext.
  EXPECT_EQ(IpsRunHistH(nullptr, row.Bits(), row.stride, 0, 0, 8, 1, hist.data(), 8, 1, 1, 0, 0, 0),
            kIpsNoMemory);
}

void* FailingCalloc(size_t, size_t, int, void*) { return nullptr; }

TEST(IpsRunHist, OutOfMemoryLeavesHistogramUntouched) {
  IpsContext ctx = testbench::MallocContext();
  // The histograms take their working memory from allocator class 0, so replacing this one entry
  // makes both directions fail.
  ctx.calloc[0] = FailingCalloc;
  WordImage img = Row("0110");
  std::vector<uint32_t> hist(8, 9);
  EXPECT_EQ(IpsRunHistH(&ctx, img.Bits(), img.stride, 0, 0, 4, 1, hist.data(), 8, 1, 1, 1, 0, 0),
            kIpsNoMemory);
  EXPECT_EQ(IpsRunHistV(&ctx, img.Bits(), img.stride, 0, 0, 4, 1, hist.data(), 8, 1, 1, 1, 0, 0),
            kIpsNoMemory);
  // The bins start at 9, so either clearing them or adding to them before the failed allocation
  // would show.
  EXPECT_EQ(hist, std::vector<uint32_t>(8, 9));
}

// Every mode and flag, both directions, random rectangles and steps.
TEST(IpsRunHist, RandomImagesAgreeWithReference) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(7);
  for (int iter = 0; iter < 300; ++iter) {
    WordImage img(40 + static_cast<int32_t>(rng() % 200), 20 + static_cast<int32_t>(rng() % 90), 1, 0);
    // Long runs need low or high densities.
    testbench::FillRandom(img, rng, std::vector<double>{0.05, 0.5, 0.9}[rng() % 3]);
    const bool vertical = rng() % 2;
    const int mode = static_cast<int>(rng() % 3);
    // The edge flag stays 0 in mode 2 because the library refuses that pair, as the stated cases
    // show.
    const int edge = mode == 2 ? 0 : static_cast<int>(rng() % 2);
    const int fold = static_cast<int>(rng() % 2), weight = static_cast<int>(rng() % 2);
    const int len = 1 + static_cast<int>(rng() % 40);
    const int step = 1 + static_cast<int>(rng() % 3);
    const int32_t x = static_cast<int32_t>(rng() % img.width), y = static_cast<int32_t>(rng() % img.height);
    // Unlike in the pixel count test, the rectangle has at least one column and one row.
    const int32_t w = 1 + static_cast<int32_t>(rng() % (img.width - x));
    const int32_t h = 1 + static_cast<int32_t>(rng() % (img.height - y));
    // Both sides start from 1 in each bin, so a routine that clears the histogram and one that
    // adds to it would not agree.
    std::vector<uint32_t> got(len, 1), want(len, 1);
    auto* fn = vertical ? IpsRunHistV : IpsRunHistH;
    ASSERT_EQ(fn(&ctx, img.Bits(), img.stride, x, y, w, h, got.data(), len, step, mode, edge, fold, weight),
              kIpsOk);
    testbench::NaiveRunHist(vertical, img.Bits(), img.stride, x, y, w, h, want, step, mode, edge, fold,
                            weight);
    ASSERT_EQ(got, want) << "iter " << iter << (vertical ? " V" : " H") << " mode " << mode << " edge "
                         << edge << " step " << step;
  }
}

TEST(IpsRunHist, RenderedPageAgreesWithReference) {
  IpsContext ctx = testbench::MallocContext();
  WordImage page = testbench::FromPbm(testbench::RenderTextPage(600, 400, 24, 11), 0);
  for (bool vertical : {false, true}) {
    for (int mode = 0; mode < 3; ++mode) {
      std::vector<uint32_t> got(64, 0), want(64, 0);
      auto* fn = vertical ? IpsRunHistV : IpsRunHistH;
      // The rectangle starts at column 3, inside a byte, and ends at column 593 and row 395, short
      // of the page's borders. Fold is on, so runs of 63 pixels or more share the last of the 64
      // bins.
      ASSERT_EQ(fn(&ctx, page.Bits(), page.stride, 3, 5, 590, 390, got.data(), 64, 1, mode, 0, 1, 0), kIpsOk);
      testbench::NaiveRunHist(vertical, page.Bits(), page.stride, 3, 5, 590, 390, want, 1, mode, false, true,
                              false);
      EXPECT_EQ(got, want) << (vertical ? "V" : "H") << " mode " << mode;
    }
  }
}

}  // namespace
}  // namespace tvk
