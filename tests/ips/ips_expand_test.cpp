// Enlargement by 2, 4, 8 and 16 at every depth against the pixel mapping
// dst(x, y) = src(x / f, y / f), including the last output word of a row,
// which holds the expansion of the source margin after the row; the table
// entries the format fixes, and the failures.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using testbench::WordImage;
using ExpandFn = IpsStatus (*)(IpsContext*, void*, int32_t, const void*, int32_t, int32_t, int32_t, int32_t);
// Ordered by factor: entry fi enlarges by 2 << fi, which the test below relies on.
constexpr ExpandFn kExpand[] = {IpsExpand2, IpsExpand4, IpsExpand8, IpsExpand16};

TEST(IpsExpand, ReplicatesEveryPixelAtEveryFactorAndDepth) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(11);
  for (int fi = 0; fi < 4; ++fi) {
    const int f = 2 << fi;
    for (int d : {1, 2, 4, 8}) {
      for (int iter = 0; iter < 4; ++iter) {
        // The first round's 64 pixels make every output row end on a whole word; the other widths,
        // 1 to 70, may end inside one.
        const int32_t w = iter == 0 ? 64 : 1 + static_cast<int32_t>(rng() % 70);
        const int32_t h = 1 + static_cast<int32_t>(rng() % 9);
        WordImage src(w, h, d, 32, 4 * static_cast<int32_t>(rng() % 2));
        testbench::FillRandom(src, rng);  // margin too: it shows in the last output word
        WordImage dst(f * w, f * h, d, 32);
        ASSERT_EQ(kExpand[fi](&ctx, dst.Bits(), dst.stride, src.Bits(), src.FullWidth(), src.FullHeight(), d,
                              src.stride),
                  kIpsOk);
        // Rows are written in whole 32-bit words, so the check runs to the end of the last one.
        // With f = 2, w = 5 and d = 1 a row needs 10 bits, hence 1 word or 32 pixels, and output
        // pixels 10 to 31 must repeat source pixels 5 to 15, which lie in the margin.
        const int32_t words = static_cast<int32_t>((int64_t{f} * w * d + 31) / 32);
        const int32_t pixels = words * 32 / d;
        for (int32_t y = 0; y < f * h; ++y)
          for (int32_t x = 0; x < pixels; ++x)
            ASSERT_EQ(dst.Get(x, y), src.Get(x / f, y / f))
                << "f " << f << " depth " << d << " " << w << "x" << h << " at " << x << "," << y;
        for (int32_t x = -32; x < dst.width + 32; ++x) ASSERT_EQ(dst.Get(x, f * h), 0u) << "row below";
      }
    }
  }
}

TEST(IpsExpand, TableEntriesAndSizes) {
  IpsContext ctx = testbench::MallocContext();
  void* t = nullptr;
  ASSERT_EQ(IpsExpandTable2(&ctx, 1, &t), kIpsOk);
  // One set pixel and seven clear ones: doubled, the first gives two ones at the top of the 16-bit
  // entry.
  EXPECT_EQ(static_cast<uint16_t*>(t)[0x80], 0xC000);
  ctx.free[0](t, 0, nullptr);
  // A table passed in is reused, so the freed pointer must be cleared before the next call.
  t = nullptr;
  ASSERT_EQ(IpsExpandTable4(&ctx, 2, &t), kIpsOk);
  ASSERT_EQ(IpsExpandTable4(&ctx, 1, &t), kIpsOk) << "an existing table is cleared and refilled";
  // The refill is at depth 1: the first and last pixels each become four ones. Entries left from
  // depth 2 would give 0xAA000055 here.
  EXPECT_EQ(static_cast<uint32_t*>(t)[0x81], 0xF000000Fu);
  ctx.free[0](t, 0, nullptr);
  t = nullptr;
  ASSERT_EQ(IpsExpandTable8(&ctx, 8, &t), kIpsOk);
  // At depth 8 a byte is one pixel; its eight copies fill two words, kept 256 entries apart.
  EXPECT_EQ(static_cast<uint32_t*>(t)[256 + 0xA5], 0xA5A5A5A5u) << "high block: first pixels";
  EXPECT_EQ(IpsExpandTable8(&ctx, 16, &t), kIpsBadDepth);
  EXPECT_EQ(t, nullptr) << "a bad depth frees the table";
  size_t size = 0;
  // At depth 1 a byte's 8 pixels become 8 x f bits, or f bytes, for each of 256 byte values: 256 x
  // 2 = 512.
  for (auto [f, want] : {std::pair{2, 512}, {4, 1024}, {8, 2048}, {16, 4096}}) {
    ASSERT_EQ(IpsExpandTableSize(&ctx, f, 1, &size), kIpsOk);
    EXPECT_EQ(size, static_cast<size_t>(want));
  }
  EXPECT_EQ(IpsExpandTableSize(&ctx, 3, 1, &size), kIpsBadArgument);
}

TEST(IpsExpand, OnePixelToA16Block) {
  IpsContext ctx = testbench::MallocContext();
  WordImage src(1, 1, 1, 32), dst(16, 16, 1, 32);
  src.Set(0, 0, 1);
  ASSERT_EQ(IpsExpand16(&ctx, dst.Bits(), dst.stride, src.Bits(), 65, 65, 1, src.stride), kIpsOk);
  // Counts the frame as well, so a pixel set outside the block raises the total above 16 x 16.
  int64_t black = 0;
  for (int32_t y = -32; y < 48; ++y)
    for (int32_t x = -32; x < 48; ++x) black += dst.Get(x, y);
  EXPECT_EQ(black, 256);
  for (int32_t y = 0; y < 16; ++y) EXPECT_EQ(dst.Get(15, y), 1u);
}

TEST(IpsExpand, FailuresLeaveTheDestinationAlone) {
  IpsContext ctx = testbench::MallocContext();
  WordImage src(8, 8, 1, 32), dst(16, 16, 1, 32);
  // A set pixel, so that an expansion done in spite of the error would change the destination.
  src.Set(1, 1, 1);
  const auto before = dst.store;
  // A full width of 64 is the 32-pixel frame on both sides with no inner pixel between.
  EXPECT_EQ(IpsExpand2(&ctx, dst.Bits(), dst.stride, src.Bits(), 64, 72, 1, src.stride), kIpsBadArgument);
  EXPECT_EQ(IpsExpand2(&ctx, dst.Bits(), dst.stride, src.Bits(), 72, 72, 16, src.stride), kIpsBadDepth);
  IpsContext failing = ctx;
  failing.calloc[0] = [](size_t, size_t, int, void*) -> void* { return nullptr; };
  EXPECT_EQ(IpsExpand2(&failing, dst.Bits(), dst.stride, src.Bits(), 72, 72, 1, src.stride), kIpsNoMemory);
  EXPECT_EQ(dst.store, before);
}

}  // namespace
}  // namespace tvk
