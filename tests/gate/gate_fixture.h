// A dictionary context at a chosen resolution and chunks drawn from small
// bit patterns, for the adaptive-dictionary and grid-matcher tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/memory.h"
#include "core/state_vars.h"
#include "lang/char_image.h"
#include "lang/grid_match.h"
#include "lang/mpd_dictionary.h"

namespace tvk::test {

// A chunk whose label image is a block pattern scaled by `scale` pixels.
struct TestChunk {
  Schunk chunk{};
  CharLabelImage image{};
  std::vector<uint8_t> pixels;
  Guess guess{};

  TestChunk(const std::vector<std::string>& rows, int scale, const char* text, int conf, int left = 100) {
    const int h = int(rows.size()) * scale, w = int(rows[0].size()) * scale;
    pixels.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = rows[y / scale][x / scale] == '#';
    image.width = uint16_t(w);
    image.height = uint16_t(h);
    image.pixels = pixels.data();
    chunk.box = {10, int16_t(10 + h - 1), int16_t(left), int16_t(left + w - 1)};
    chunk.image = &image;
    chunk.firstGuess = &guess;
    std::strncpy(guess.text, text, 5);
    guess.confidence = uint16_t(conf);
  }
  ~TestChunk() { GridTemplateFree(static_cast<GridTemplate*>(chunk.gridTemplate)); }
  // A fresh reading of the same glyph (the previous match forgotten).
  Guess& Fresh(const char* text, int conf) {
    guess = Guess{};
    std::strncpy(guess.text, text, 5);
    guess.confidence = uint16_t(conf);
    GridTemplateFree(static_cast<GridTemplate*>(chunk.gridTemplate));
    chunk.gridTemplate = nullptr;
    return guess;
  }
};

class GateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(64 << 20, 51200), 0);
    ASSERT_EQ(ArenaInit(), 0);
    ASSERT_EQ(StateVarsInit(), 0);
    Select(300);
  }
  void TearDown() override {
    MpdReset();
    StateVarsFree();
    PoolsDestroyAll();
    ArenaRelease();
  }
  void Select(int dpi) {
    MpdReset();
    MpdCreatePools();
    MpdContext* c = &MpdContextTable()[0];
    c->xResolution = c->yResolution = dpi;
    c->selected = true;
    MpdCurrentSet(c);
    GridMatchCellsInit();
    GridMatchInit();
  }
};

inline const std::vector<std::string> kGlyphA = {"..##..", ".#..#.", "#....#", "######", "#....#", "#....#"};
inline const std::vector<std::string> kGlyphL = {"#.....", "#.....", "#.....", "#.....", "#.....", "######"};

}  // namespace tvk::test
