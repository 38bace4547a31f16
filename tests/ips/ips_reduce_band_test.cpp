// Reductions whose thresholds run as a cascade over pages tall enough to be
// made in several bands of intermediate rows: every band boundary must give
// the same bits as the naive stage-by-stage reference, on both paths.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using testbench::WordImage;

// Reduces tall random pages by 4, 8 and 16 and compares the result with testbench::NaiveReduce,
// for several threshold lists, two frame widths and the MMX flag on and off. The length of a list
// sets the factor, which in turn picks the entry point. A second test installs a failing
// allocator, then passes no context, and expects a cascade to report kIpsNoMemory both times.
TEST(IpsReduceBands, TallCascadesMatchTheStageReference) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(17);
  const std::vector<std::vector<int>> cases = {{1, 2},    {2, 2},       {1, 3, 1},
                                               {1, 1, 2}, {2, 1, 3, 4}, {1, 1, 1, 2}};
  for (const auto& t : cases) {
    const int f = 1 << t.size();
    for (int frame : {64, 32}) {
      // 2000 is a multiple of each factor, so f - 1 rows are left over and must not contribute: at
      // f 16, 2015 / 16 gives 125 rows and leaves 15.
      WordImage src(640 + 8 * frame / 32, 2000 + f - 1, 1, frame, frame == 32 ? 4 : 0);
      testbench::FillRandom(src, rng, t.size() > 2 ? 0.85 : 0.5);
      const int32_t dw = src.width / f, dh = src.height / f;
      const WordImage want = testbench::NaiveReduce(src, dw, dh, t);
      for (bool mmx : {true, false}) {
        IpsSetMmx(&ctx, mmx);
        WordImage dst(dw, dh, 1, 0);
        // Steps over the frame to the first inner pixel; at one bit per pixel that is 8 bytes into
        // a row for frame 64 and 4 for frame 32.
        uint8_t* s = src.Bits() + frame * src.stride + frame / 8;
        IpsStatus st = kIpsOk;
        if (f == 4)
          st = IpsReduce4(&ctx, dst.Bits(), dw, dh, dst.stride, s, src.width, src.height, src.stride, t[0],
                          t[1]);
        if (f == 8)
          st = IpsReduce8(&ctx, dst.Bits(), dw, dh, dst.stride, s, src.width, src.height, src.stride, t[0],
                          t[1], t[2]);
        if (f == 16)
          st = IpsReduce16(&ctx, dst.Bits(), dw, dh, dst.stride, s, src.width, src.height, src.stride, t[0],
                           t[1], t[2], t[3]);
        ASSERT_EQ(st, kIpsOk);
        // x runs on to the end of the last word: with dw 164, bits 164 to 191 must be clear.
        for (int32_t y = 0; y < dh; ++y)
          for (int32_t x = 0; x < (dw + 31) / 32 * 32; ++x)
            ASSERT_EQ(dst.Get(x, y), x < dw ? want.Get(x, y) : 0u)
                << "f " << f << " t0 " << t[0] << " t1 " << t[1] << (mmx ? " mmx" : " plain") << " frame "
                << frame << " at " << x << "," << y;
      }
    }
  }
  IpsSetMmx(&ctx, 1);
}

TEST(IpsReduceBands, CascadeWithoutMemory) {
  IpsContext ctx = testbench::MallocContext();
  ctx.alloc[0] = [](size_t, int, void*) -> void* { return nullptr; };
  WordImage src(64, 64, 1, 0), dst(16, 16, 1, 0);
  EXPECT_EQ(IpsReduce4(&ctx, dst.Bits(), 16, 16, dst.stride, src.Bits(), 64, 64, src.stride, 1, 2),
            kIpsNoMemory);
  EXPECT_EQ(IpsReduce4(nullptr, dst.Bits(), 16, 16, dst.stride, src.Bits(), 64, 64, src.stride, 1, 2),
            kIpsNoMemory);
}

}  // namespace
}  // namespace tvk
