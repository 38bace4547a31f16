// Shared by the raster-layer tests: the engine set-up a test needs (memory
// pools, lifetime pools, state variables with raster code path 1), a plain
// pixel grid with conversions to and from RastImage, and breadth-first
// references for reconstruction and hole filling.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/state_vars.h"
#include "raster/rast_image.h"
#include "tools/image/pbm.h"

namespace tvk::rtest {

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit(6963200, 51200);
    PPCreatePools();
    StateVarsInit();
    StateVarSet(kStateRasterCodePath, 1);
  }
  void TearDown() override {
    PPDestroyPools();
    PoolsDestroyAll();
  }
};

// One byte per pixel, 1 black.
struct Grid {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> p;
  Grid() = default;
  Grid(int32_t width, int32_t height) : w(width), h(height), p(size_t(width) * height) {}
  uint8_t& at(int32_t x, int32_t y) { return p[size_t(y) * w + x]; }
  uint8_t at(int32_t x, int32_t y) const { return p[size_t(y) * w + x]; }
  bool operator==(const Grid&) const = default;
};

inline Grid RandomGrid(int32_t w, int32_t h, std::mt19937& rng, double density) {
  Grid g(w, h);
  std::bernoulli_distribution black(density);
  for (auto& v : g.p) v = black(rng);
  return g;
}

inline Grid FromPbm(const PbmImage& pbm) {
  Grid g(pbm.width, pbm.height);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) g.at(x, y) = (pbm.bits[y * pbm.RowBytes() + x / 8] >> (7 - x % 8)) & 1;
  return g;
}

// Image pixels of a bitmap at rest in byte order.
inline Grid FromRast(const RastImage* r) {
  Grid g(r->width, r->height);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) g.at(x, y) = static_cast<uint8_t>(RastGetImagePixel(r, x, y));
  return g;
}

inline RastImage* ToRast(const Grid& g, const RastMargins& m) {
  RastImage* r = RastCreate(g.w, g.h, m);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x)
      if (g.at(x, y)) RastSetPixel(r, x + r->marginLeft, y + r->marginTop, 1);
  return r;
}

// Black mask pixels connected to black pixels of seed AND mask.
inline Grid BfsReconstruct(const Grid& seed, const Grid& mask, bool eight) {
  Grid out(mask.w, mask.h);
  std::deque<std::pair<int32_t, int32_t>> queue;
  for (int32_t y = 0; y < mask.h; ++y)
    for (int32_t x = 0; x < mask.w; ++x)
      if (seed.at(x, y) && mask.at(x, y)) {
        out.at(x, y) = 1;
        queue.emplace_back(x, y);
      }
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
        const int32_t nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= mask.w || ny >= mask.h) continue;
        if (mask.at(nx, ny) && !out.at(nx, ny)) {
          out.at(nx, ny) = 1;
          queue.emplace_back(nx, ny);
        }
      }
  }
  return out;
}

// The image with every white region not reaching the border filled; holes
// are fourConnectedHoles 4-connected (the background then 8-connected).
inline Grid BfsFillHoles(const Grid& image, bool fourConnectedHoles) {
  Grid background(image.w, image.h), border(image.w, image.h);
  for (size_t i = 0; i < image.p.size(); ++i) background.p[i] = !image.p[i];
  for (int32_t y = 0; y < image.h; ++y)
    for (int32_t x = 0; x < image.w; ++x)
      border.at(x, y) = x == 0 || y == 0 || x == image.w - 1 || y == image.h - 1;
  const Grid reached = BfsReconstruct(border, background, fourConnectedHoles);
  Grid out(image.w, image.h);
  for (size_t i = 0; i < image.p.size(); ++i) out.p[i] = !reached.p[i];
  return out;
}

// Black walls of a square spiral with a one-pixel white corridor that opens
// to the border at (1, 2) and winds inwards to the centre: following it
// needs about one propagation pass per turn.
inline Grid SpiralWalls(int32_t size) {
  Grid g(size, size);
  int32_t x = 1, y = 1, length = size - 3;
  const int32_t dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
  for (int32_t turn = 0; length >= 1; ++turn) {
    for (int32_t i = 0; i < length; ++i) {
      g.at(x, y) = 1;
      x += dx[turn % 4];
      y += dy[turn % 4];
    }
    g.at(x, y) = 1;
    if (turn % 2 == 0 && turn > 0) length -= 2;
  }
  return g;
}

}  // namespace tvk::rtest
