// Row subsampling by 2, 4, 8, 16 and 32 against the definition (pixel x of
// a row is the OR of source pixels f*x .. f*x + f - 1 of the same row), on
// both paths and misaligned copies; only the first width pixels of a row
// are compared, as the result is defined. Plus the plain path's exact
// words and the factors and widths that write nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using testbench::WordImage;

uint8_t* Inner(WordImage& im) { return im.Bits() + im.frame * im.stride + im.frame / 8; }

TEST(IpsSubsample, MatchesTheRowOrDefinitionOnBothPaths) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(5);
  const PbmImage page = testbench::RenderTextPage(1024, 40, 14, 2);
  for (int f : {2, 4, 8, 16, 32}) {
    for (int iter = 0; iter < 12; ++iter) {
      const int frame = iter % 2 ? 32 : 64;  // 32: the first pixel is not 8-byte aligned
      const int32_t dw = iter < 2 ? 64 * (1 + iter) : 1 + static_cast<int32_t>(rng() % (1024 / f + 30));
      const int32_t h = 1 + static_cast<int32_t>(rng() % 6);
      WordImage src(f * dw, h, 1, frame, frame == 32 ? 4 : 0);
      testbench::FillRandom(src, rng, iter % 3 == 0 ? 0.02 : 0.3);
      if (iter == 2)
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < src.width; ++x)
            src.Set(x, y, x < page.width && ((page.bits[y * page.RowBytes() + x / 8] >> (7 - x % 8)) & 1));
      for (bool mmx : {true, false}) {
        IpsSetMmx(&ctx, mmx);
        WordImage dst(dw, h, 1, frame);
        ASSERT_EQ(IpsSubsample(&ctx, Inner(dst), dw, h, dst.stride, Inner(src), src.stride, f), kIpsOk);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < dw; ++x) {
            uint32_t want = 0;
            for (int k = 0; k < f; ++k) want |= src.Get(f * x + k, y);
            ASSERT_EQ(dst.Get(x, y), want) << "f " << f << " width " << dw << (mmx ? " mmx" : " plain")
                                           << " frame " << frame << " at " << x << "," << y;
          }
      }
    }
  }
  IpsSetMmx(&ctx, 1);
}

TEST(IpsSubsample, PlainPathWordsAndUnitMasks) {
  IpsContext ctx = testbench::MallocContext();
  IpsSetMmx(&ctx, 0);
  WordImage src(64 * 4, 1, 1, 0), dst(64, 1, 1, 0);
  for (int32_t x = 0; x < 64 * 4; ++x) src.Set(x, 0, 1);
  // Width 17 at factor 2: two units, the second keeps only its first pixel.
  ASSERT_EQ(IpsSubsample(&ctx, dst.Bits(), 17, 1, dst.stride, src.Bits(), src.stride, 2), kIpsOk);
  uint32_t w;
  std::memcpy(&w, dst.Bits(), 4);
  EXPECT_EQ(w, 0xFFFF8000u);
  // Factor 4, width 9: pixel 8 from source pixels 32..35, the rest of the word 0.
  WordImage one(64, 1, 1, 0);
  one.Set(34, 0, 1);
  ASSERT_EQ(IpsSubsample(&ctx, dst.Bits(), 9, 1, dst.stride, one.Bits(), one.stride, 4), kIpsOk);
  std::memcpy(&w, dst.Bits(), 4);
  EXPECT_EQ(w, 0x00800000u);
}

TEST(IpsSubsample, OtherFactorsAndZeroWidthWriteNothing) {
  IpsContext ctx = testbench::MallocContext();
  WordImage src(256, 2, 1, 0), dst(64, 2, 1, 0);
  for (int32_t x = 0; x < 256; ++x) src.Set(x, 0, 1);
  const auto before = dst.store;
  for (int f : {3, 64, 1, 0})
    EXPECT_EQ(IpsSubsample(&ctx, dst.Bits(), 32, 2, dst.stride, src.Bits(), src.stride, f), kIpsOk);
  EXPECT_EQ(IpsSubsample(&ctx, dst.Bits(), 0, 2, dst.stride, src.Bits(), src.stride, 2), kIpsOk);
  EXPECT_EQ(dst.store, before);
  IpsContext failing = ctx;
  failing.calloc[0] = [](size_t, size_t, int, void*) -> void* { return nullptr; };
  for (int mmx : {0, 1}) {
    IpsSetMmx(&failing, mmx);
    EXPECT_EQ(IpsSubsample(&failing, dst.Bits(), 8, 2, dst.stride, src.Bits(), src.stride, mmx ? 16 : 2),
              kIpsNoMemory);
  }
  EXPECT_EQ(dst.store, before);
}

}  // namespace
}  // namespace tvk
