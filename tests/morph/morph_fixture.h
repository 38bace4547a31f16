// Fixture of the bitmap-level morphology tests: the structuring-element
// fixture plus raster code path 1 and the generic slots, and conversions
// between RastImage bitmaps and the reference images of morph_reference.h.
#pragma once

#include <gtest/gtest.h>

#include <random>

#include "core/state_vars.h"
#include "raster/morph.h"
#include "raster/rast_image.h"
#include "tests/morph/strel_fixture.h"
#include "tests/support/testbench.h"

namespace tvk {

class MorphTest : public StrelTest {
 protected:
  void SetUp() override {
    StrelTest::SetUp();
    ASSERT_EQ(StateVarsInit(), 0);
    ASSERT_EQ(StateVarSet(kStateRasterCodePath, 1), 0);
    ASSERT_EQ(MorphSelectImpl(), 0);
  }
};

inline constexpr RastMargins kWide{32, 32, 32, 32};
inline constexpr RastMargins kNarrow{0, 0, 0, 0};

// The image pixels of a bitmap at rest as a reference image.
inline testbench::WordImage ToWord(const RastImage* r) {
  testbench::WordImage w(r->width, r->height, 1, 32);
  for (int32_t y = 0; y < r->height; ++y)
    for (int32_t x = 0; x < r->width; ++x) w.Set(x, y, RastGetImagePixel(r, x, y));
  return w;
}

inline RastImage* ToRast(const testbench::WordImage& w, const RastMargins& m) {
  RastImage* r = RastCreate(w.width, w.height, m);
  for (int32_t y = 0; y < w.height; ++y)
    for (int32_t x = 0; x < w.width; ++x)
      if (w.Get(x, y)) RastSetPixel(r, x + r->marginLeft, y + r->marginTop, 1);
  return r;
}

// True when every buffer pixel outside the image area (row padding too) is white.
inline bool OutsideWhite(const RastImage* r) {
  for (int32_t y = 0; y < r->rows; ++y)
    for (int32_t x = 0; x < r->stride * 8; ++x) {
      const bool inside = y >= r->marginTop && y < r->marginTop + r->height && x >= r->marginLeft &&
                          x < r->marginLeft + r->width;
      if (!inside && RastGetPixel(r, x, y)) return false;
    }
  return true;
}

inline testbench::WordImage RandomImage(int32_t w, int32_t h, uint32_t seed, double density = 0.5) {
  std::mt19937 rng(seed);
  testbench::WordImage image(w, h, 1, 32);
  testbench::FillRandom(image, rng, density);
  testbench::ClearFrame(image);
  return image;
}

}  // namespace tvk
