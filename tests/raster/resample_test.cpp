// Library resampling wrappers against naive per-pixel reduction and
// enlargement, with the wrapper's own conversion and with the caller's.
#include <gtest/gtest.h>

#include <random>

#include "raster/resample.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using ResampleTest = rtest::RasterTest;

// Random images go through the reducing and enlarging wrappers, and the results are compared with
// arithmetic done pixel by pixel. A reduction by 2, 4, 8 or 16 is modelled as one to four halvings
// in a row, each with its own threshold. The last wrapper argument says who changes the word
// order: with 1 the wrapper does it, with 0 the test converts the source beforehand and both
// images afterwards. Destinations of the wrong size or with too little margin must be refused with
// an error code.
constexpr RastMargins kWide{32, 32, 32, 32};

// One 2 x 2 stage: black when at least t of the four are (t outside 1..3 means 4).
Grid NaiveHalve(const Grid& g, int32_t t) {
  // A threshold of 1 acts as OR of the four pixels and 4 as AND. The value 0, which the trials
  // below also use, falls back to 4.
  const int32_t need = t >= 1 && t <= 3 ? t : 4;
  // An odd last column or row is dropped, so 211 x 97 becomes 105 x 48.
  Grid out(g.w / 2, g.h / 2);
  for (int32_t y = 0; y < out.h; ++y)
    for (int32_t x = 0; x < out.w; ++x)
      out.at(x, y) =
          g.at(2 * x, 2 * y) + g.at(2 * x + 1, 2 * y) + g.at(2 * x, 2 * y + 1) + g.at(2 * x + 1, 2 * y + 1) >=
          need;
  return out;
}

TEST_F(ResampleTest, ReductionsAgreeWithNaiveStages) {
  std::mt19937 rng(1);
  const Grid g = rtest::RandomGrid(211, 97, rng, 0.45);
  for (int convert : {1, 0})
    for (int trial = 0; trial < 12; ++trial) {
      // The first threshold steps through 0 to 4, so the fallback value is met even with a single
      // stage.
      const int32_t t[4] = {trial % 5, int32_t(rng() % 5), int32_t(rng() % 5), int32_t(rng() % 5)};
      for (int32_t stages = 1; stages <= 4; ++stages) {
        SCOPED_TRACE(std::to_string(stages) + " stages, convert " + std::to_string(convert));
        Grid expect = g;
        // The thresholds apply in order, each to the output of the stage before. After four stages
        // the image is 13 x 6.
        for (int32_t s = 0; s < stages; ++s) expect = NaiveHalve(expect, t[s]);
        RastImage* source = rtest::ToRast(g, kWide);
        RastImage* dest = RastCreate(expect.w, expect.h, {0, 0, 0, 0});
        // Without conversion in the wrapper the source must already be in word order when it is
        // passed.
        if (convert == 0) RastToAsmOrder(source);
        int result = 0;
        switch (stages) {
          case 1: result = RastReduce2(source, dest, t[0], convert); break;
          case 2: result = RastReduce4(source, dest, t[0], t[1], convert); break;
          case 3: result = RastReduce8(source, dest, t[0], t[1], t[2], convert); break;
          default: result = RastReduce16(source, dest, t[0], t[1], t[2], t[3], convert); break;
        }
        ASSERT_EQ(result, 0);
        if (convert == 0) {
          RastToCOrder(source);
          // The result was written in word order, so the flag is set by hand to say so before the
          // conversion back; FromRast needs byte order.
          dest->wordOrder = 1;
          RastToCOrder(dest);
        }
        EXPECT_TRUE(rtest::FromRast(dest) == expect);
        EXPECT_EQ(rtest::FromRast(source), g);
        RastFree(&source);
        RastFree(&dest);
      }
    }
  RastImage* source = rtest::ToRast(g, kWide);
  // Half of 211 is 105, so a destination of 106 is one pixel too wide.
  RastImage* tooWide = RastCreate(106, 10, kWide);
  EXPECT_EQ(RastReduce2(source, tooWide, 1, 1), -3);
  EXPECT_EQ(RastReduce16(source, tooWide, 1, 1, 1, 1, 1), -3);
  RastFree(&source);
  RastFree(&tooWide);
}

TEST_F(ResampleTest, EnlargementsAgreeWithPixelReplication) {
  std::mt19937 rng(2);
  const Grid g = rtest::RandomGrid(37, 11, rng, 0.5);
  using Expand = int (*)(RastImage*, RastImage*, int);
  const std::pair<int32_t, Expand> factors[] = {
      {2, RastExpand2}, {4, RastExpand4}, {8, RastExpand8}, {16, RastExpand16}};
  for (const auto& [f, expand] : factors) {
    SCOPED_TRACE(f);
    RastImage* source = rtest::ToRast(g, kWide);
    RastImage* dest = RastCreate(f * g.w, f * g.h + 3, kWide);
    // Buffer coordinates include the margins, so this is image pixel (0, f * g.h + 1). For f = 2
    // that is row 23, the second row below the 22 enlarged ones.
    RastSetPixel(dest, 32, 32 + f * g.h + 1, 1);  // below the enlarged rows: left as it is
    ASSERT_EQ(expand(source, dest, 1), 0);
    for (int32_t y = 0; y < f * g.h; ++y)
      for (int32_t x = 0; x < f * g.w; ++x) ASSERT_EQ(RastGetImagePixel(dest, x, y), g.at(x / f, y / f));
    EXPECT_EQ(RastGetImagePixel(dest, 0, f * g.h + 1), 1);
    EXPECT_EQ(rtest::FromRast(source), g);
    // One column short is enough to be refused.
    RastImage* small = RastCreate(f * g.w - 1, f * g.h, kWide);
    EXPECT_EQ(expand(source, small, 1), -3);
    // The size fits here, so the different code -1 is due to the missing margins alone.
    RastImage* narrowMargins = RastCreate(f * g.w, f * g.h, {0, 0, 0, 0});
    EXPECT_EQ(expand(source, narrowMargins, 1), -1);
    for (RastImage* r : {source, dest, small, narrowMargins}) RastFree(&r);
  }
}

}  // namespace
}  // namespace tvk
