// Quarter turns against the naive pixel mapping at every depth, the round
// trip, the frame rules, the cancel callback and the refused depth.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using testbench::WordImage;

IpsStatus Turn(IpsContext* ctx, WordImage& dst, const WordImage& src, bool clockwise) {
  auto* fn = clockwise ? IpsRotate90Cw : IpsRotate90Ccw;
  return fn(ctx, dst.Bits(), src.Bits(), src.FullWidth(), src.FullHeight(), src.stride, dst.stride,
            src.depth);
}

void ExpectInnerEqual(const WordImage& a, const WordImage& b, const std::string& what) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      ASSERT_EQ(a.Get(x, y), b.Get(x, y)) << what << " at " << x << "," << y;
}

TEST(IpsRotate, BothDirectionsAgreeWithPixelMappingAtEveryDepth) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(21);
  for (int iter = 0; iter < 80; ++iter) {
    const int d = 1 << (rng() % 4);
    WordImage src(1 + static_cast<int32_t>(rng() % 90), 1 + static_cast<int32_t>(rng() % 90), d, 32,
                  4 * static_cast<int32_t>(rng() % 2));
    testbench::FillRandom(src, rng);  // frame too: frame pixels must not reach the inner area
    for (bool cw : {true, false}) {
      WordImage dst(src.height, src.width, d, 32);
      ASSERT_EQ(Turn(&ctx, dst, src, cw), kIpsOk);
      ExpectInnerEqual(
          dst, testbench::NaiveRotate(src, cw),
          "iter " + std::to_string(iter) + " depth " + std::to_string(d) + (cw ? " cw" : " ccw"));
      // Only the frame sides the source frame may reach change: the left
      // frame always stays, and the top (clockwise) or bottom one.
      for (int32_t y = -32; y < dst.height + 32; ++y) ASSERT_EQ(dst.Get(-1, y), 0u) << "left frame";
      const int32_t keptRow = cw ? -1 : dst.height;
      for (int32_t x = -32; x < dst.width + 32; ++x) ASSERT_EQ(dst.Get(x, keptRow), 0u) << "frame row";
    }
  }
}

TEST(IpsRotate, ClockwiseThenCounterClockwiseIsIdentity) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(4);
  for (int d : {1, 2, 4, 8}) {
    WordImage src(77, 45, d, 32);
    testbench::FillRandom(src, rng);
    WordImage mid(45, 77, d, 32), back(77, 45, d, 32);
    ASSERT_EQ(Turn(&ctx, mid, src, true), kIpsOk);
    ASSERT_EQ(Turn(&ctx, back, mid, false), kIpsOk);
    ExpectInnerEqual(back, src, "depth " + std::to_string(d));
  }
}

TEST(IpsRotate, OnePixelAndPartialLastColumn) {
  IpsContext ctx = testbench::MallocContext();
  WordImage one(1, 1, 1, 32), out(1, 1, 1, 32);
  one.Set(0, 0, 1);
  ASSERT_EQ(Turn(&ctx, out, one, true), kIpsOk);
  uint32_t w;
  std::memcpy(&w, out.Bits() + 32 * out.stride + 4, 4);
  EXPECT_EQ(w, 0x80000000u) << "the pixel lands in the top bit of the first inner word";

  // Height 40: the last destination word column has 8 image pixels, the
  // other 24 come from the source's top frame (clockwise), here all black.
  WordImage tall(5, 40, 1, 32), turned(40, 5, 1, 32);
  for (int32_t y = -32; y < 0; ++y)
    for (int32_t x = 0; x < 5; ++x) tall.Set(x, y, 1);
  ASSERT_EQ(Turn(&ctx, turned, tall, true), kIpsOk);
  for (int32_t x = 32; x < 40; ++x) EXPECT_EQ(turned.Get(x, 0), 0u);
  for (int32_t x = 40; x < 64; ++x) EXPECT_EQ(turned.Get(x, 0), 1u) << "frame pixel " << x;
}

TEST(IpsRotate, RefusesDepth3AndStopsOnCancel) {
  IpsContext ctx = testbench::MallocContext();
  WordImage src(70, 100, 1, 32), dst(100, 70, 1, 32);
  std::mt19937 rng(8);
  testbench::FillRandom(src, rng);
  const WordImage untouched = dst;
  EXPECT_EQ(IpsRotate90Cw(&ctx, dst.Bits(), src.Bits(), src.FullWidth(), src.FullHeight(), src.stride,
                          dst.stride, 3),
            kIpsBadDepth);
  EXPECT_EQ(dst.store, untouched.store);

  int calls = 0;
  IpsSetProgress(
      &ctx, 0, [](void* arg) { return ++*static_cast<int*>(arg) >= 1 ? 1 : 0; }, &calls);
  for (bool cw : {true, false}) {
    WordImage out(100, 70, 1, 32);
    calls = 0;
    ASSERT_EQ(Turn(&ctx, out, src, cw), kIpsCancelled);
    EXPECT_EQ(calls, 1);
    // Exactly one destination word column written: the first (clockwise) or
    // the last (counter-clockwise, which starts from the source's last strip).
    const int32_t column = cw ? 0 : 3;
    const WordImage want = testbench::NaiveRotate(src, cw);
    for (int32_t y = 0; y < out.height; ++y)
      for (int32_t x = 0; x < out.width; ++x)
        ASSERT_EQ(out.Get(x, y), x / 32 == column ? want.Get(x, y) : 0u) << x << "," << y;
  }
}

}  // namespace
}  // namespace tvk
