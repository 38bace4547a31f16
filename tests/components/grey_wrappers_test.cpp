// Grey wrappers: the grey image's layout and cell values against a block
// count; run-length maps against naive run lengths and the map comparison
// against the comparison the kernel defines, on both raster code paths,
// with bitmaps handed back in the order they came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/state_vars.h"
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

// A byte map with a 32-element margin over its own storage; margins hold
// a marker value so that reads of them would show.
struct ByteMap {
  std::vector<uint8_t> store;
  Pixmap map{};
  ByteMap(int32_t width, int32_t height, int32_t margin = 32) {
    const int32_t stride = width + 2 * margin + 4;
    store.assign(size_t(stride) * (height + 2 * margin), 0xA5);
    map = {uint16_t(width), uint16_t(height), uint16_t(margin), uint16_t(stride), 1, 0, store.data()};
  }
  // Image element (x, y), in the kernels' order (byte x XOR 3 of its group).
  uint8_t& at(int32_t x, int32_t y) {
    return store[size_t(map.margin + y) * map.stride + map.margin + (x ^ 3)];
  }
};

// The grid as the code path lays a bitmap: byte order on 1, word order on 0.
RastImage* ToPathRast(const Grid& g, int path) {
  RastImage* r = rtest::ToRast(g, {32, 32, 32, 32});
  if (path == 0) RastSwapOrder(r);
  return r;
}

std::vector<uint8_t> BufferOf(const RastImage* r) { return {r->bits, r->bits + size_t(r->rows) * r->stride}; }

// Length of the run of black pixels through (x, y) along (dx, dy), capped at 255.
int32_t NaiveRunLength(const Grid& g, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (!g.at(x, y)) return 0;
  int32_t n = 1;
  for (int32_t s : {-1, 1})
    for (int32_t i = x + s * dx, j = y + s * dy; i >= 0 && j >= 0 && i < g.w && j < g.h && g.at(i, j);
         i += s * dx, j += s * dy)
      ++n;
  return std::min(n, 255);
}

TEST_F(GreyWrappersTest, RunMapsHoldTheRunLengthThroughEveryPixel) {
  std::mt19937 rng(4);
  Grid g = rtest::RandomGrid(301, 262, rng, 0.45);
  for (int32_t x = 0; x < g.w; ++x) g.at(x, 5) = 1;  // a row run past the cap
  for (int32_t y = 0; y < g.h; ++y) g.at(7, y) = 1;  // and a column run
  for (int path : {1, 0}) {
    ASSERT_EQ(StateVarSet(kStateRasterCodePath, path), 0);
    RastImage* r = ToPathRast(g, path);
    const std::vector<uint8_t> before = BufferOf(r);
    ByteMap h(g.w, g.h), v(g.w, g.h);
    ASSERT_EQ(RastRunMapH(r, &h.map), 0);
    ASSERT_EQ(RastRunMapV(r, &v.map), 0);
    EXPECT_EQ(BufferOf(r), before) << "bitmap handed back as it came, path " << path;
    EXPECT_EQ(r->wordOrder, 0u);
    for (int32_t y = 0; y < g.h; ++y)
      for (int32_t x = 0; x < g.w; ++x) {
        ASSERT_EQ(h.at(x, y), NaiveRunLength(g, x, y, 1, 0)) << "H " << x << "," << y << " path " << path;
        ASSERT_EQ(v.at(x, y), NaiveRunLength(g, x, y, 0, 1)) << "V " << x << "," << y << " path " << path;
      }
    RastFree(&r);
  }
}

// T[i] = floor(i s / 65536), s = floor(65536 a / b), in unsigned 32 bits.
uint32_t NaiveScale(uint32_t i, uint32_t a, uint32_t b) {
  const uint32_t s = static_cast<uint32_t>(65536u * a / b);
  return static_cast<uint32_t>(i * s) / 65536u;
}

bool NaiveCompare(uint32_t a, uint32_t b, uint32_t factorA, uint32_t factorB) {
  return factorA < factorB ? b < NaiveScale(a, factorA, factorB) : NaiveScale(b, factorB, factorA) < a;
}

TEST_F(GreyWrappersTest, MapComparisonMatchesTheScaledTest) {
  struct Factors {
    const char* why;
    int32_t a, b;
  };
  const Factors cases[] = {{"equal factors: b < a", 3, 3},
                           {"a's factor smaller: a is scaled down", 1, 2},
                           {"b's factor smaller: b is scaled down", 10, 8},
                           {"a ratio of 2 the other way", 2, 1}};
  std::mt19937 rng(8);
  const int32_t w = 70, h = 23;
  ByteMap a(w, h), b(w, h);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) a.at(x, y) = uint8_t(byte(rng)), b.at(x, y) = uint8_t(byte(rng));
  for (int path : {1, 0}) {
    ASSERT_EQ(StateVarSet(kStateRasterCodePath, path), 0);
    for (const Factors& c : cases) {
      RastImage* r = ToPathRast(rtest::RandomGrid(w, h, rng, 0.5), path);  // overwritten
      ASSERT_EQ(GreyCompareToRast(&a.map, &b.map, c.a, c.b, r), 0) << c.why;
      EXPECT_EQ(r->wordOrder, 0u);
      if (path == 0) RastSwapOrder(r);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(RastGetImagePixel(r, x, y), NaiveCompare(a.at(x, y), b.at(x, y), c.a, c.b))
              << c.why << " at " << x << "," << y << " path " << path;
      RastFree(&r);
    }
  }
}

TEST_F(GreyWrappersTest, BadMapArgumentsAreRefusedWithoutWriting) {
  std::mt19937 rng(6);
  const Grid g = rtest::RandomGrid(40, 20, rng, 0.5);
  RastImage* r = rtest::ToRast(g, {32, 32, 32, 32});
  RastImage* bare = rtest::ToRast(g, {0, 0, 0, 0});
  ByteMap ok(40, 20), narrow(39, 20), thin(40, 20, 31);
  ByteMap wide(40, 20);
  wide.map.type = 2;
  const std::vector<uint8_t> untouched = ok.store;
  struct Case {
    const char* why;
    RastImage* bitmap;
    Pixmap* map;
  };
  const Case cases[] = {{"no bitmap", nullptr, &ok.map},         {"no map", r, nullptr},
                        {"bitmap without frame", bare, &ok.map}, {"size differs", r, &narrow.map},
                        {"margin below 32", r, &thin.map},       {"not a byte map", r, &wide.map}};
  for (const Case& c : cases) {
    EXPECT_EQ(RastRunMapH(c.bitmap, c.map), 2) << c.why;
    EXPECT_EQ(RastRunMapV(c.bitmap, c.map), 2) << c.why;
    EXPECT_EQ(GreyCompareToRast(&ok.map, c.map, 1, 1, c.bitmap), 2) << c.why;
  }
  EXPECT_EQ(GreyCompareToRast(&ok.map, &ok.map, 0, 1, r), 2) << "factor 0";
  EXPECT_EQ(GreyCompareToRast(&ok.map, &ok.map, 1, 65536, r), 2) << "factor above 65535";
  EXPECT_EQ(ok.store, untouched);
  EXPECT_EQ(rtest::FromRast(r), g);
  RastFree(&r), RastFree(&bare);
}

}  // namespace
}  // namespace tvk
