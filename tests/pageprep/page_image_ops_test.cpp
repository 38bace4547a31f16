// The page doublings and the mask XOR against pixel-by-pixel references:
// rows 0, 0, 1, 1 after doubling the height, each pixel twice after
// doubling the width (nothing beyond the width doubled in), the mask
// scaled up and XORed within the page; a buffer too small refuses.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pageprep/page_image_ops.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;

struct Page {
  int32_t stride;
  std::vector<uint8_t> bits;
  PrepPageImage image;
  Page(const Grid& g, int32_t stride, size_t capacityRows) : stride(stride), bits(capacityRows * stride, 0) {
    for (int32_t y = 0; y < g.h; ++y)
      for (int32_t x = 0; x < g.w; ++x)
        if (g.at(x, y))
          bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    image = PrepPageImage{bits.data(), g.w, g.h, stride, 300, 300, false, bits.size(), 0};
  }
  // Every pixel of the rows' bytes, beyond the width too.
  Grid All() const {
    Grid g(stride * 8, image.rows);
    for (int32_t y = 0; y < g.h; ++y)
      for (int32_t x = 0; x < g.w; ++x)
        g.at(x, y) = (bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
    return g;
  }
};

class PageImageOps : public rtest::RasterTest {};

TEST_F(PageImageOps, DoublingsRepeatRowsAndPixels) {
  std::mt19937 rng(1);
  Grid two = rtest::RandomGrid(40, 2, rng, 0.5);
  Page tall(two, 8, 4);
  ASSERT_EQ(PageDoubleHeight(tall.image), 1);
  EXPECT_EQ(tall.image.rows, 4);
  const Grid got = tall.All();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(got.at(x, y), two.at(x, y / 2)) << x << "," << y;
  Page tight(two, 8, 3);
  EXPECT_EQ(PageDoubleHeight(tight.image), 0) << "three rows of buffer cannot hold four";
  EXPECT_EQ(tight.image.rows, 2);

  // An odd width with ink in the row padding, which must not be doubled in.
  Grid g = rtest::RandomGrid(45, 5, rng, 0.5);
  Page wide(g, 12, 5);
  for (int32_t y = 0; y < 5; ++y) wide.bits[static_cast<size_t>(y) * 12 + 5] |= 0x07;  // pixels 45 .. 47
  ASSERT_EQ(PageDoubleWidth(wide.image), 1);
  EXPECT_EQ(wide.image.width, 90);
  const Grid doubled = wide.All();
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 96; ++x)
      EXPECT_EQ(doubled.at(x, y), x < 90 ? g.at(x / 2, y) : 0) << x << "," << y;
  Page narrow(g, 8, 5);
  EXPECT_EQ(PageDoubleWidth(narrow.image), 0) << "64 bits per row cannot hold 90 pixels";
}

TEST_F(PageImageOps, MaskXorScalesTheMaskAndStaysInThePage) {
  std::mt19937 rng(2);
  const Grid page = rtest::RandomGrid(77, 23, rng, 0.4);
  const Grid mask = rtest::RandomGrid(21, 13, rng, 0.5);  // reaches past the page at both shifts
  for (const auto& [xs, ys] : {std::pair{2, 1}, std::pair{0, 0}, std::pair{3, 2}}) {
    Page p(page, 12, 23);
    RastImage* m = rtest::ToRast(mask, RastMargins{32, 32, 32, 32});
    PageXorMask(p.image, m, xs, ys);
    RastFree(&m);
    const Grid got = p.All();
    for (int32_t y = 0; y < 23; ++y)
      for (int32_t x = 0; x < 96; ++x) {
        const bool inMask = (x >> xs) < mask.w && (y >> ys) < mask.h && mask.at(x >> xs, y >> ys);
        const int want = x < 77 ? page.at(x, y) ^ (inMask ? 1 : 0) : 0;
        ASSERT_EQ(got.at(x, y), want) << xs << "," << ys << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace tvk
