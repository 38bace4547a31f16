// Grey reduction, run-length maps and map comparison against naive
// references written from the definitions, pixel by pixel through the test
// bench's GetBits/SetBits:
// - grey cell = floor(15 x white pixels / f^2) of its f x f block, counted;
// - run map element = length of the run found by walking left/right (up/down)
//   from the pixel while it stays black, capped at 255;
// - comparison bit = B < T[A] or T[B] < A with T[i] = floor(i x s / 65536),
//   s = floor(65536 x small factor / large factor), in 64-bit arithmetic.
// Plus the block values and edge rules the format fixes, and the failures.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/testbench.h"
#include "tvk/ipsgrey.h"

namespace tvk {
namespace {

using testbench::WordImage;
using GreyFn = IpsStatus (*)(IpsContext*, void*, int32_t, int32_t, int32_t, const void*, int32_t,
                             const uint32_t*);
using TableFn = IpsStatus (*)(IpsContext*, uint32_t*, size_t);

// Ties a factor to its reduction and its table builder, so that one loop drives all three sizes
// and a table can't be paired with the wrong reduction.
struct Factor {
  int f;
  GreyFn reduce;
  TableFn table;
};
// BlockValues picks entries by position, so the order 2, 4, 8 must stay.
constexpr Factor kFactors[] = {{2, IpsReduceToGrey2, IpsGreyTable2},
                               {4, IpsReduceToGrey4, IpsGreyTable4},
                               {8, IpsReduceToGrey8, IpsGreyTable8}};

uint32_t NaiveCell(const WordImage& src, int f, int32_t cx, int32_t cy) {
  int white = 0;
  for (int y = 0; y < f; ++y)
    for (int x = 0; x < f; ++x) white += src.Get(f * cx + x, f * cy + y) == 0;
  // Integer division gives the floor: one black pixel in a 2 x 2 block leaves 3 white, and 45 / 4
  // = 11. In an 8 x 8 block it leaves 63, and 945 / 64 = 14, so a single black pixel already costs
  // the top value.
  return static_cast<uint32_t>(15 * white / (f * f));
}

// Reduces src into a noise-filled grey image of cells x rows and checks every
// cell of the rows' words (0 after the inner width) and that nothing else changed.
void CheckGrey(IpsContext* ctx, const Factor& k, const WordImage& src, int32_t cells, int32_t rows,
               const uint32_t* table, std::mt19937& rng) {
  WordImage grey(cells, rows, 4, 32, 8);
  testbench::FillRandom(grey, rng);
  // The noise is kept for comparison: a stray write shows as a changed cell, which a blank image
  // could hide when the value written is 0.
  const WordImage before = grey;
  // The sizes passed include the frame of 32 cells on each side, hence the 64 added.
  ASSERT_EQ(k.reduce(ctx, grey.Bits(), cells + 64, rows + 64, grey.stride, src.Bits(), src.stride, table),
            kIpsOk);
  // A 32-bit word holds 8 cells of 4 bits, and rows are written in whole words. For 12 cells kept
  // is 16: cells 12 to 15 must be 0, and the noise from cell 16 on must survive.
  const int32_t kept = (cells + 7) / 8 * 8;
  for (int32_t y = -32; y < rows + 32; ++y)
    for (int32_t x = -32; x < cells + 32; ++x) {
      const bool written = y >= 0 && y < rows && x >= 0 && x < kept;
      // Three zones in this order: outside the written words the old noise, inside the width the
      // counted value, and between the two the 0 that fills the last word.
      const uint32_t want = !written ? before.Get(x, y) : x < cells ? NaiveCell(src, k.f, x, y) : 0;
      ASSERT_EQ(grey.Get(x, y), want) << "f " << k.f << " cells " << cells << " at " << x << "," << y;
    }
}

TEST(IpsGrey, ReductionMatchesWhiteCountsWithOwnAndGivenTables) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(5);
  for (const Factor& k : kFactors) {
    uint32_t table[256];
    // The size is in bytes: 256 entries of 4 make the 1024 that the builders require.
    ASSERT_EQ(k.table(&ctx, table, sizeof table), kIpsOk);
    // Widths below, at and above the 8 cells of a word, so the last word is met both full and
    // partly used.
    for (int32_t cells : {1, 7, 8, 12, 19, 40}) {
      const int32_t rows = 1 + static_cast<int32_t>(rng() % 5);
      for (double density : {0.1, 0.5, 0.9}) {
        WordImage src(k.f * cells, k.f * rows, 1, 32, 4 * static_cast<int32_t>(rng() % 2));
        testbench::FillRandom(src, rng, density);  // frame too: it must not show
        // With no table given the reduction makes its own; the next call passes the prepared one,
        // and both must give the same cells from the same source.
        CheckGrey(&ctx, k, src, cells, rows, nullptr, rng);
        CheckGrey(&ctx, k, src, cells, rows, table, rng);
      }
    }
  }
}

TEST(IpsGrey, BlockValues) {
  IpsContext ctx = testbench::MallocContext();
  // Worked from floor(15 x white / f^2): with factor 2, two black pixels leave 30 / 4 = 7 and
  // three leave 15 / 4 = 3.
  struct Case {
    int factor, black;
    uint32_t cell;
  } const cases[] = {{2, 0, 15}, {2, 1, 11}, {2, 2, 7},  {2, 3, 3},  {2, 4, 0},
                     {4, 1, 14}, {4, 16, 0}, {8, 1, 14}, {8, 64, 0}, {8, 0, 15}};
  for (const Case& c : cases) {
    const Factor& k = kFactors[c.factor == 2 ? 0 : c.factor == 4 ? 1 : 2];
    WordImage src(k.f, k.f, 1, 32);
    // Fills the block row by row from the top left: with factor 4, i = 5 is column 1 of row 1.
    for (int i = 0; i < c.black; ++i) src.Set(i % k.f, i / k.f, 1);
    WordImage grey(1, 1, 4, 32);
    ASSERT_EQ(k.reduce(&ctx, grey.Bits(), 65, 65, grey.stride, src.Bits(), src.stride, nullptr), kIpsOk);
    EXPECT_EQ(grey.Get(0, 0), c.cell) << "factor " << c.factor << " black " << c.black;
  }
}

TEST(IpsGrey, ReductionFailures) {
  IpsContext ctx = testbench::MallocContext();
  uint32_t table[256];
  for (const Factor& k : kFactors) {
    EXPECT_EQ(k.table(&ctx, nullptr, 1024), kIpsBadArgument);
    // One byte short of the 1024 needed must be refused.
    EXPECT_EQ(k.table(&ctx, table, 1023), kIpsBadArgument);
  }
  size_t size = 0;
  EXPECT_EQ(IpsGreyTableSize(&ctx, &size), kIpsOk);
  EXPECT_EQ(size, 1024u);
  WordImage src(16, 16, 1, 32), grey(8, 8, 4, 32);
  EXPECT_EQ(IpsReduceToGrey2(nullptr, grey.Bits(), 72, 72, grey.stride, src.Bits(), src.stride, nullptr),
            kIpsNoMemory);
  // From here on the context can't allocate, so a reduction given no table can't build one. The
  // table checks above come first and use the caller's buffer.
  ctx.alloc[0] = [](size_t, int, void*) -> void* { return nullptr; };
  const std::vector<uint64_t> before = grey.store;
  EXPECT_EQ(IpsReduceToGrey4(&ctx, grey.Bits(), 72, 72, grey.stride, src.Bits(), src.stride, nullptr),
            kIpsNoMemory);
  EXPECT_EQ(grey.store, before) << "nothing is written on failure";
}

// ---- Run maps ----------------------------------------------------------------

uint32_t NaiveRun(const WordImage& src, int32_t x, int32_t y, bool vertical) {
  // A white pixel belongs to no run.
  if (!src.Get(x, y)) return 0;
  const int32_t dx = vertical ? 0 : 1, dy = vertical ? 1 : 0;
  // The pixel itself counts as 1 and both walks start one step away, so it isn't counted twice.
  // From the middle of a run of 3 that makes 1 + 1 + 1. The walks have no bounds test: they end at
  // the white frame, so the source's frame must stay clear.
  int64_t n = 1;
  for (int32_t i = 1; src.Get(x - i * dx, y - i * dy); ++i) ++n;
  for (int32_t i = 1; src.Get(x + i * dx, y + i * dy); ++i) ++n;
  // Map elements are 8 bits wide, so a run of 300 is held as 255.
  return static_cast<uint32_t>(std::min<int64_t>(n, 255));
}

// Rows of random runs: short ones, and ones longer than 255.
WordImage RunImage(int32_t w, int32_t h, std::mt19937& rng, bool vertical) {
  WordImage src(w, h, 1, 32, 4 * static_cast<int32_t>(rng() % 2));
  const int32_t along = vertical ? h : w, across = vertical ? w : h;
  for (int32_t line = 0; line < across; ++line) {
    // Colours alternate from a random start, so neighbouring runs never merge and a black run
    // keeps the length drawn for it unless the edge cuts it.
    bool black = rng() % 2;
    for (int32_t p = 0; p < along;) {
      // One run in eight is 250 to 309 long, on both sides of the cap at 255; the rest are 1 to 9.
      const int32_t len =
          rng() % 8 == 0 ? 250 + static_cast<int32_t>(rng() % 60) : 1 + static_cast<int32_t>(rng() % 9);
      // Cut at the image edge, which keeps the frame white for NaiveRun.
      for (int32_t i = p; i < std::min(along, p + len); ++i)
        if (black) vertical ? src.Set(line, i, 1) : src.Set(i, line, 1);
      p += len;
      black = !black;
    }
  }
  return src;
}

TEST(IpsRunMap, EveryElementHoldsItsRunLength) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(9);
  for (bool vertical : {false, true}) {
    // Widths 31, 32 and 33 lie around a source word, 3 and 4 around the four elements of a map
    // word, and the sides of 290 and more leave room for runs over the cap.
    for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {4, 300}, {31, 7}, {32, 2}, {33, 290}, {301, 3}, {700, 9}}) {
      const WordImage src = RunImage(w, h, rng, vertical);
      // Filled with 0xAB below so that an element the call skips is caught, even one whose right
      // value is 0.
      WordImage map(w, h, 8, 32);
      for (int32_t y = 0; y < h; ++y)  // garbage inside; the frame holds 0
        for (int32_t x = 0; x < w; ++x) map.Set(x, y, 0xAB);
      const auto run = vertical ? IpsRunMapV : IpsRunMapH;
      ASSERT_EQ(run(&ctx, src.Bits(), src.stride, w + 64, h + 64, map.Bits(), map.stride), kIpsOk);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(map.Get(x, y), NaiveRun(src, x, y, vertical))
              << (vertical ? "V " : "H ") << w << "x" << h << " at " << x << "," << y;
      for (int32_t x = -32; x < w + 32; ++x) ASSERT_EQ(map.Get(x, h), 0u) << "frame row below";
    }
  }
}

TEST(IpsRunMap, FixedRuns) {
  IpsContext ctx = testbench::MallocContext();
  WordImage src(320, 8, 1, 32), map(320, 8, 8, 32);
  for (int32_t x = 10; x < 310; ++x) src.Set(x, 0, 1);  // 300 long
  for (int32_t x = 5; x < 8; ++x) src.Set(x, 1, 1);     // 3 long
  ASSERT_EQ(IpsRunMapH(&ctx, src.Bits(), src.stride, 384, 72, map.Bits(), map.stride), kIpsOk);
  // Both ends of the run hold the capped value: each element gets the length of the whole run, not
  // the distance from its start.
  EXPECT_EQ(map.Get(10, 0), 255u);
  EXPECT_EQ(map.Get(309, 0), 255u);
  EXPECT_EQ(map.Get(9, 0), 0u);
  EXPECT_EQ(map.Get(5, 1), 3u);
  EXPECT_EQ(map.Get(7, 1), 3u);
  WordImage col(4, 8, 1, 32), vmap(4, 8, 8, 32);
  for (int32_t y = 4; y < 8; ++y) col.Set(0, y, 1);  // ends at the last inner row
  col.Set(2, 3, 1);                                  // alone
  ASSERT_EQ(IpsRunMapV(&ctx, col.Bits(), col.stride, 68, 72, vmap.Bits(), vmap.stride), kIpsOk);
  // The run ends at the last inner row, so the map must be complete without a white inner row to
  // close it.
  for (int32_t y = 4; y < 8; ++y) EXPECT_EQ(vmap.Get(0, y), 4u);
  EXPECT_EQ(vmap.Get(2, 3), 1u);
  EXPECT_EQ(vmap.Get(2, 4), 0u);
  // No inner rows: nothing happens.
  EXPECT_EQ(IpsRunMapV(&ctx, col.Bits(), col.stride, 68, 64, nullptr, 0), kIpsOk);
  // A full height of 64 is all frame, so the null map is never touched.
  EXPECT_EQ(IpsRunMapH(&ctx, col.Bits(), col.stride, 68, 64, nullptr, 0), kIpsOk);
}

// ---- Comparison ----------------------------------------------------------------

uint32_t NaiveCompare(uint32_t a, uint32_t b, int64_t fa, int64_t fb) {
  // The value with the smaller factor is scaled down, so s is at most 65536; equal factors take
  // the other branch with s = 65536, which leaves B as it is.
  const bool scaleA = fa < fb;
  // The ratio is floored before the product is, and the reference must keep both steps. For
  // factors 3 and 7, s = 28086, and A = 7 gives 196602 / 65536 = 2, where 7 x 3 / 7 would give 3.
  const int64_t s = 65536 * (scaleA ? fa : fb) / (scaleA ? fb : fa);
  return scaleA ? b < a * s / 65536 : b * s / 65536 < a;
}

TEST(IpsGreyCompare, BitsFollowTheScaledTest) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(3);
  // The last two pairs are extremes. With 1 and 65535, s is 1 and each 8-bit A scales to 0, so no
  // bit is set; with 65535 and 2, s is 2 and B scales to 0, so the bit is set wherever A is above
  // 0.
  struct Case {
    int32_t fa, fb;
  } const cases[] = {{1, 1}, {5, 5}, {1, 2}, {2, 1}, {3, 7}, {7, 3}, {1, 65535}, {65535, 2}};
  for (const Case& c : cases) {
    for (int32_t w : {1, 31, 32, 40, 97}) {
      const int32_t h = 3;
      WordImage a(w, h, 8, 32, 8), b(w, h, 8, 32), out(w, h, 1, 32);
      testbench::FillRandom(a, rng);
      testbench::FillRandom(b, rng);
      testbench::FillRandom(out, rng);
      const WordImage before = out;
      ASSERT_EQ(IpsGreyCompare(&ctx, a.Bits(), a.stride, c.fa, b.Bits(), b.stride, c.fb, w + 64, h + 64, 8,
                               out.Bits(), out.stride),
                kIpsOk);
      // Output rows are written in whole words of 32 bits: at width 40, bits 40 to 63 must be 0
      // and those beyond keep their noise.
      const int32_t kept = (w + 31) / 32 * 32;
      for (int32_t y = -32; y < h + 32; ++y)
        for (int32_t x = -32; x < w + 32; ++x) {
          const bool written = y >= 0 && y < h && x >= 0 && x < kept;
          const uint32_t want = !written ? before.Get(x, y)
                                : x < w  ? NaiveCompare(a.Get(x, y), b.Get(x, y), c.fa, c.fb)
                                         : 0;
          ASSERT_EQ(out.Get(x, y), want) << c.fa << ":" << c.fb << " width " << w << " at " << x << "," << y;
        }
    }
  }
}

TEST(IpsGreyCompare, FixedRulesAndFailures) {
  IpsContext ctx = testbench::MallocContext();
  WordImage a(4, 1, 8, 32), b(4, 1, 8, 32), out(4, 1, 1, 32);
  const uint32_t av[] = {10, 10, 11, 200}, bv[] = {4, 5, 5, 99};
  for (int32_t x = 0; x < 4; ++x) a.Set(x, 0, av[x]), b.Set(x, 0, bv[x]);
  // Factors 1 and 2: B < floor(A / 2), so 4 < 5, 5 < 5 no, 5 < 5 no, 99 < 100.
  ASSERT_EQ(
      IpsGreyCompare(&ctx, a.Bits(), a.stride, 1, b.Bits(), b.stride, 2, 68, 65, 8, out.Bits(), out.stride),
      kIpsOk);
  EXPECT_EQ(out.Get(0, 0), 1u);
  EXPECT_EQ(out.Get(1, 0), 0u);
  // Shows the floor at work: 11 halves to 5.5, which becomes 5, and 5 is not below 5.
  EXPECT_EQ(out.Get(2, 0), 0u);
  EXPECT_EQ(out.Get(3, 0), 1u);
  // Equal factors: B < A.
  ASSERT_EQ(
      IpsGreyCompare(&ctx, a.Bits(), a.stride, 3, b.Bits(), b.stride, 3, 68, 65, 8, out.Bits(), out.stride),
      kIpsOk);
  // With nothing scaled, all four bits come out 1, so the two zeros of the first comparison must
  // be overwritten.
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(out.Get(x, 0), bv[x] < av[x] ? 1u : 0u);
  const std::vector<uint64_t> before = out.store;
  // A depth of 4 is refused although the grey reductions above produce 4-bit cells.
  EXPECT_EQ(
      IpsGreyCompare(&ctx, a.Bits(), a.stride, 1, b.Bits(), b.stride, 1, 68, 65, 4, out.Bits(), out.stride),
      kIpsBadDepth);
  EXPECT_EQ(
      IpsGreyCompare(&ctx, a.Bits(), a.stride, 0, b.Bits(), b.stride, 1, 68, 65, 8, out.Bits(), out.stride),
      kIpsBadArgument);
  // One above 65535, the largest factor accepted in the test above.
  EXPECT_EQ(IpsGreyCompare(&ctx, a.Bits(), a.stride, 1, b.Bits(), b.stride, 65536, 68, 65, 8, out.Bits(),
                           out.stride),
            kIpsBadArgument);
  EXPECT_EQ(out.store, before);
}

}  // namespace
}  // namespace tvk
