// Layout scores of a zone: text set on lines scores as text, a texture of
// marks of every height and many runs does not, and the stated answers for
// empty zones, zones of specks and a missing resolution.
#include <gtest/gtest.h>

#include <random>

#include "blocks/strip_analyzer.h"
#include "tools/blocks/block_run.h"

namespace tvk {
namespace {

BlockDecompParams Params(int32_t dpi) {
  BlockDecompParams p;
  BlockDecompParamsFill(&p, dpi, dpi);
  return p;
}

void Add(SpanList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t runs) {
  SpanRef r;
  SpanObjectCreate(&r, nullptr, x, y, w, h, static_cast<uint32_t>(w * h / 2), runs, 0, 0, 0);
  list->Append(r);
}

// Lines of letters 20 wide on a common baseline: x-height letters 22 high,
// every third an ascender 30 high, one run a row.
void AddText(SpanList* list, int32_t left, int32_t top, int32_t lines, int32_t letters) {
  for (int32_t l = 0; l < lines; ++l)
    for (int32_t i = 0; i < letters; ++i) {
      const int32_t h = i % 3 == 0 ? 30 : 22;
      const int32_t baseline = top + l * 50 + 30;
      Add(list, left + 26 * i, baseline - h, 20, h, static_cast<uint32_t>(h));
    }
}

struct Scores {
  int first, second;
};

class LayoutScores : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.Started()); }
  Scores Run(int32_t dpi = 300) {
    StripAnalyzer a(Params(dpi), 0, 0, &components_, &set_);
    Scores s{-1, -1};
    a.GetLayoutScores(&s.first, &s.second);
    return s;
  }
  tvkblocks::Engine engine_;
  SpanList components_;
  BlockSet set_;
};

TEST_F(LayoutScores, TextOnLinesPassesTheZoneTestsThresholds) {
  AddText(&components_, 100, 100, 12, 30);
  const Scores s = Run();
  EXPECT_GE(s.first, 76);
  EXPECT_GE(s.second, 51);
  EXPECT_FALSE(set_.blocks.empty()) << "the blocks stay in the caller's set";
}

TEST_F(LayoutScores, ATextureOfMarksOfEveryHeightAndManyRunsIsNotText) {
  std::mt19937 rng(7);
  for (int32_t y = 100; y < 1500; y += 160)
    for (int32_t x = 100; x < 1500; x += 70) {
      const int32_t h = 15 + static_cast<int32_t>(rng() % 150), w = 20 + static_cast<int32_t>(rng() % 40);
      Add(&components_, x, y + static_cast<int32_t>(rng() % 40), w, h, static_cast<uint32_t>(6 * h));
    }
  const Scores s = Run();
  EXPECT_TRUE(s.first < 76 || s.second < 51) << s.first << " " << s.second;
}

TEST_F(LayoutScores, SpecksTheLinesDoNotTakeOnlyLowerTheFirstScore) {
  AddText(&components_, 100, 100, 8, 30);
  const Scores clean = Run();
  SpanList specked;
  BlockSet set;
  AddText(&specked, 100, 100, 8, 30);
  for (int32_t y = 600; y < 700; y += 12)  // specks below the height floor
    for (int32_t x = 100; x < 800; x += 12) Add(&specked, x, y, 6, 6, 6);
  StripAnalyzer a(Params(300), 0, 0, &specked, &set);
  Scores s{};
  a.GetLayoutScores(&s.first, &s.second);
  EXPECT_LT(s.first, clean.first);
  EXPECT_GT(s.first, 0);
}

TEST_F(LayoutScores, EmptyZonesZonesOfSpecksAndNoResolutionHaveTheirFixedAnswers) {
  Scores s = Run();
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.second, 100) << "no components";
  for (int32_t x = 100; x < 2000; x += 12) Add(&components_, x, 100, 8, 8, 8);
  AddText(&components_, 100, 300, 1, 3);
  s = Run();
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.second, 50) << "small components carry more ink than the others";
  StripAnalyzer a(Params(0), 0, 0, &components_, &set_);
  float f = -1, g = -1;
  a.ScoreBlocks(&f, &g);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(g, 0);
  EXPECT_FALSE(CategoryDistanceLess({0, 3}, {8, 3})) << "equal distances are not ordered";
  EXPECT_TRUE(CategoryDistanceLess({8, 2}, {0, 3}));
}

}  // namespace
}  // namespace tvk
