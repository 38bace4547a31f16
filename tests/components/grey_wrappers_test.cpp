// Grey reduction wrapper: the grey image's layout, cell values against a
// block count, and the bitmap handed back in the order it came in.
#include <gtest/gtest.h>

#include <random>

#include "core/memory.h"
#include "raster/grey_wrappers.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using GreyWrappersTest = rtest::RasterTest;

TEST_F(GreyWrappersTest, ReducesByEachFactorAndLeavesTheBitmapInByteOrder) {
  std::mt19937 rng(21);
  const Grid g = rtest::RandomGrid(100, 50, rng, 0.5);
  for (int32_t factor : {2, 4, 8}) {
    RastImage* r = rtest::ToRast(g, {32, 32, 32, 32});
    int32_t pitch = 0;
    uint8_t *block = nullptr, *origin = nullptr;
    ASSERT_EQ(RastReduceToGrey(r, &pitch, &block, &origin, factor), 0) << factor;
    EXPECT_EQ(pitch, ((128 / factor + 64) / 2 + 3) & ~3) << factor;
    EXPECT_EQ(r->wordOrder, 0u) << factor;
    EXPECT_EQ(rtest::FromRast(r), g) << "factor " << factor << ": bitmap back in byte order";
    for (int32_t cy = 0; cy < 50 / factor; ++cy)
      for (int32_t cx = 0; cx < 100 / factor; ++cx) {
        int32_t white = 0;
        for (int32_t y = 0; y < factor; ++y)
          for (int32_t x = 0; x < factor; ++x) white += !g.at(cx * factor + x, cy * factor + y);
        const uint8_t byte = origin[static_cast<size_t>(cy) * pitch + cx / 2];
        const int32_t cell = cx % 2 ? byte & 15 : byte >> 4;
        ASSERT_EQ(cell, 15 * white / (factor * factor)) << factor << " cell " << cx << "," << cy;
      }
    MemFree(block);
    RastFree(&r);
  }
}

}  // namespace
}  // namespace tvk
