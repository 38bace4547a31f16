// Reductions by 2, 4, 8 and 16 against the naive stage-by-stage reference,
// at every threshold combination, on both paths (MMX flag on and off, and
// misaligned copies that force the plain path), with the edge rules: partial
// blocks never contribute, tails are cleared and nothing past the
// destination's words is written.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using testbench::WordImage;

uint8_t* Inner(WordImage& im) { return im.Bits() + im.frame * im.stride + im.frame / 8; }

// Runs the reduction by 2^thresholds.size() from src (inner area) into a
// fresh destination filled with noise, checking that only its words change.
WordImage Reduce(IpsContext* ctx, WordImage& src, int32_t dw, int32_t dh, const std::vector<int>& t,
                 int32_t dstFrame, std::mt19937& rng) {
  WordImage dst(dw, dh, 1, dstFrame, dstFrame == 32 ? 4 : 0);
  testbench::FillRandom(dst, rng);
  const std::vector<uint64_t> before = dst.store;
  uint8_t* d = Inner(dst);
  const uint8_t* s = Inner(src);
  IpsStatus st = kIpsOk;
  switch (t.size()) {
    case 1: st = IpsReduce2(ctx, d, dw, dh, dst.stride, s, src.width, src.stride, t[0]); break;
    case 2:
      st = IpsReduce4(ctx, d, dw, dh, dst.stride, s, src.width, src.height, src.stride, t[0], t[1]);
      break;
    case 3:
      st = IpsReduce8(ctx, d, dw, dh, dst.stride, s, src.width, src.height, src.stride, t[0], t[1], t[2]);
      break;
    default:
      st = IpsReduce16(ctx, d, dw, dh, dst.stride, s, src.width, src.height, src.stride, t[0], t[1], t[2],
                       t[3]);
  }
  EXPECT_EQ(st, kIpsOk);
  // Bytes outside the destination rows' words are untouched.
  const auto* b0 = reinterpret_cast<const uint8_t*>(before.data());
  const int32_t words = (dw + 31) / 32;
  for (int64_t i = 0; i < static_cast<int64_t>(before.size() * 8); ++i) {
    const int64_t row = i / dst.stride - dstFrame, col = i % dst.stride - dstFrame / 8;
    const bool inside = row >= 0 && row < dh && col >= 0 && col < 4 * words;
    if (!inside && b0[i] != dst.Bits()[i]) {
      ADD_FAILURE() << "byte " << i << " outside the destination words changed";
      break;
    }
  }
  // Bits after the width in the last word are clear.
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = dw; x < 32 * words; ++x)
      if (dst.Get(x, y)) {
        ADD_FAILURE() << "tail bit " << x << "," << y << " set";
        return dst;
      }
  return dst;
}

void ExpectSame(const WordImage& got, const WordImage& want, const std::string& what) {
  for (int32_t y = 0; y < want.height; ++y)
    for (int32_t x = 0; x < want.width; ++x)
      ASSERT_EQ(got.Get(x, y), want.Get(x, y)) << what << " at " << x << "," << y;
}

std::string Name(const std::vector<int>& t, int32_t w, int32_t h, bool mmx, int frame) {
  std::string s = "t=";
  for (int v : t) s += std::to_string(v);
  return s + " src " + std::to_string(w) + "x" + std::to_string(h) + (mmx ? " mmx" : " plain") + " frame " +
         std::to_string(frame);
}

// Every threshold combination (0 and 5 included for the factor 2) on random
// sources; widths on and off multiples of 64, aligned (frame 64) and
// misaligned (frame 32, stride not a multiple of 8) images.
TEST(IpsReduce, EveryThresholdCombinationMatchesTheStageReference) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(7);
  for (int stages = 1; stages <= 4; ++stages) {
    const int f = 1 << stages;
    int combos = 1;
    const int values = stages == 1 ? 6 : 4;  // factor 2: thresholds 0..5
    for (int i = 0; i < stages; ++i) combos *= values;
    for (int c = 0; c < combos; ++c) {
      std::vector<int> t;
      for (int i = 0, v = c; i < stages; ++i, v /= values) t.push_back(stages == 1 ? v : v % 4 + 1);
      const int32_t span = stages == 4 ? 200 : 35 * f + 40;
      const int32_t w = (c % 3 == 0) ? 64 * (stages == 4 ? 4 : f) : 1 + static_cast<int32_t>(rng() % span);
      const int32_t h = f + static_cast<int32_t>(rng() % (stages == 4 ? f : 3 * f));
      for (int frame : {64, 32}) {
        WordImage src(w, h, 1, frame, frame == 32 ? 4 : 0);
        testbench::FillRandom(src, rng, stages > 2 ? 0.9 : 0.5);
        const WordImage want = testbench::NaiveReduce(src, w / f, h / f, t);
        for (bool mmx : {true, false}) {
          IpsSetMmx(&ctx, mmx);
          ExpectSame(Reduce(&ctx, src, w / f, h / f, t, frame, rng), want, Name(t, w, h, mmx, frame));
        }
      }
    }
  }
  IpsSetMmx(&ctx, 1);
}

// Rendered text pages at three sizes: both paths give the same bits as the reference.
TEST(IpsReduce, RenderedPagesBothPaths) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(3);
  const PbmImage pbm = testbench::RenderTextPage(640, 200, 18, 5);
  WordImage src = testbench::FromPbm(pbm, 64);
  for (const std::vector<int>& t : {std::vector<int>{1},
                                    {2},
                                    {1, 1},
                                    {4, 4},
                                    {1, 2},
                                    {1, 1, 1},
                                    {4, 4, 4},
                                    {1, 2, 3},
                                    {1, 1, 1, 1},
                                    {1, 1, 4, 4}}) {
    const int f = 1 << t.size();
    const WordImage want = testbench::NaiveReduce(src, src.width / f, src.height / f, t);
    for (bool mmx : {true, false}) {
      IpsSetMmx(&ctx, mmx);
      ExpectSame(Reduce(&ctx, src, src.width / f, src.height / f, t, 64, rng), want,
                 Name(t, src.width, src.height, mmx, 64));
    }
  }
}

TEST(IpsReduce, PartialBlocksAndUnreadRowsNeverContribute) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(1);
  // Width 7, height 5: column 6 and row 4 are outside every block.
  WordImage src(7, 5, 1, 64);
  for (int32_t x = 0; x < 7; ++x) src.Set(x, 4, 1);
  for (int32_t y = 0; y < 5; ++y) src.Set(6, y, 1);
  const WordImage out = Reduce(&ctx, src, 3, 2, {1}, 64, rng);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(out.Get(x, y), 0u) << x << "," << y;
  // A diagonal pair: set for thresholds 1 and 2, clear for 3 and 4.
  WordImage diag(2, 2, 1, 64);
  diag.Set(0, 0, 1);
  diag.Set(1, 1, 1);
  for (int t = 1; t <= 4; ++t)
    EXPECT_EQ(Reduce(&ctx, diag, 1, 1, {t}, 64, rng).Get(0, 0), t <= 2 ? 1u : 0u) << "t " << t;
}

TEST(IpsReduce, ZeroWidthWritesNothingAndCascadeNeedsMemory) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(2);
  WordImage src(64, 64, 1, 64);
  testbench::FillRandom(src, rng);
  WordImage dst(16, 16, 1, 64);
  std::vector<uint64_t> before = dst.store;
  EXPECT_EQ(IpsReduce2(&ctx, Inner(dst), 0, 16, dst.stride, Inner(src), 64, src.stride, 1), kIpsOk);
  EXPECT_EQ(IpsReduce4(&ctx, Inner(dst), 0, 16, dst.stride, Inner(src), 64, 64, src.stride, 1, 1), kIpsOk);
  EXPECT_EQ(dst.store, before);
  IpsContext failing = ctx;
  failing.alloc[0] = [](size_t, int, void*) -> void* { return nullptr; };
  failing.calloc[0] = [](size_t, size_t, int, void*) -> void* { return nullptr; };
  IpsSetMmx(&failing, 0);  // the plain path needs its table
  EXPECT_EQ(IpsReduce2(&failing, Inner(dst), 32, 32, dst.stride, Inner(src), 64, src.stride, 1),
            kIpsNoMemory);
  EXPECT_EQ(IpsReduce4(&failing, Inner(dst), 16, 16, dst.stride, Inner(src), 64, 64, src.stride, 1, 2),
            kIpsNoMemory);
  EXPECT_EQ(IpsReduce16(&failing, Inner(dst), 4, 4, dst.stride, Inner(src), 64, 64, src.stride, 1, 1, 2, 2),
            kIpsNoMemory);
  EXPECT_EQ(dst.store, before);
  EXPECT_EQ(IpsReduce4(nullptr, Inner(dst), 16, 16, dst.stride, Inner(src), 64, 64, src.stride, 1, 2),
            kIpsNoMemory);
}

TEST(IpsReduce, TableSizes) {
  size_t size = 7;
  EXPECT_EQ(IpsReduceTableSize(nullptr, 3, 1, 0, &size), kIpsBadArgument);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(IpsReduceTableSize(nullptr, 8, 4, 0, &size), kIpsOk);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(IpsReduceTableSize(nullptr, 4, 2, 0, &size), kIpsOk);
  EXPECT_EQ(size, 1024u);
}

}  // namespace
}  // namespace tvk
