// Line degradations on a synthetic line: two full stems joined by a thin
// hairline, like the shoulder of an "n" at 200 dpi. Broken print breaks the
// hairline in most draws and keeps the stems in most (thinning a blurred
// stem may wear it away); clean print keeps both in every draw.
#include <gtest/gtest.h>

#include <random>

#include "tools/glyphgen/degrade.h"

namespace tvkglyph {
namespace {

constexpr int kWidth = 40, kHeight = 20;
constexpr int kHairRow = 10, kStemA = 5, kStemB = 31, kStemWidth = 4;  // a regular stem at 300 dpi
constexpr float kHairCoverage = 0.7f;                                  // a stroke thinner than a pixel

GreyLine StemsAndHairline() {
  GreyLine g;
  g.width = kWidth;
  g.height = kHeight;
  g.ink.assign(kWidth * kHeight, 0.0f);
  g.owner.assign(kWidth * kHeight, 0);
  for (int y = 2; y < kHeight - 2; ++y)
    for (int x : {kStemA, kStemB})
      for (int k = 0; k < kStemWidth; ++k) g.ink[y * kWidth + x + k] = 1.0f;
  for (int x = kStemA + kStemWidth; x < kStemB; ++x) g.ink[kHairRow * kWidth + x] = kHairCoverage;
  return g;
}

// Whether some column between the stems has no ink near the hairline.
bool HairlineBroken(const BinaryLine& b) {
  for (int x = kStemA + kStemWidth + 1; x < kStemB - 1; ++x) {
    bool ink = false;
    for (int y = kHairRow - 2; y <= kHairRow + 2; ++y) ink |= b.ink[y * b.width + x] != 0;
    if (!ink) return true;
  }
  return false;
}

bool StemsKept(const BinaryLine& b) {
  for (int x : {kStemA + 1, kStemB + 1}) {
    int rows = 0;
    for (int y = 0; y < b.height; ++y) rows += b.ink[y * b.width + x] != 0;
    if (rows < kHeight / 2) return false;
  }
  return true;
}

TEST(Degrade, BrokenPrintBreaksHairlinesAndKeepsStemsCleanKeepsBoth) {
  const GreyLine line = StemsAndHairline();
  std::mt19937 rng(11);
  constexpr int kDraws = 60;
  for (int dpi : {200, 300}) {
    int broken = 0, stemsKept = 0, cleanBroken = 0;
    for (int i = 0; i < kDraws; ++i) {
      const BinaryLine b = Degrade(line, DrawDegradation(Profile::kBroken, dpi, rng), rng);
      stemsKept += StemsKept(b);
      broken += HairlineBroken(b);
      const BinaryLine c = Degrade(line, DrawDegradation(Profile::kClean, dpi, rng), rng);
      EXPECT_TRUE(StemsKept(c)) << dpi;
      cleanBroken += HairlineBroken(c);
    }
    EXPECT_GE(broken, kDraws * 8 / 10) << dpi;
    EXPECT_GE(stemsKept, kDraws * 8 / 10) << dpi;
    EXPECT_EQ(cleanBroken, 0) << dpi;
  }
}

}  // namespace
}  // namespace tvkglyph
