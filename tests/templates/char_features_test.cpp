// Feature vector, accent cut, slant correction and density grid on small
// drawn glyphs whose answers follow from the definitions.
#include <gtest/gtest.h>

#include <algorithm>

#include "lang/char_features.h"
#include "lang/char_net_inputs.h"
#include "templates_fixture.h"

namespace tvk {
namespace {

using CharFeaturesTest = TemplatesTest;

int DirectionByte(const uint8_t* f, int rowCell, int columnCell, int direction) {
  return f[(rowCell * 3 + columnCell) * 8 + direction];
}

TEST_F(CharFeaturesTest, DirectionCodesFollowTheSigns) {
  struct Case {
    int dx, dy, code;
  };
  for (Case c : {Case{1, 0, 0},
                 {1, -1, 1},
                 {0, -1, 2},
                 {-1, -1, 3},
                 {-1, 0, 4},
                 {-1, 1, 5},
                 {0, 1, 6},
                 {1, 1, 7},
                 {0, 0, 10},
                 {2, 2, 7}})
    EXPECT_EQ(FeatDirectionCode(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
}

TEST_F(CharFeaturesTest, SolidRectangleCountsOnlyInBorderCellsAndHasNoDepth) {
  uint8_t f[kCharFeatureCount];
  ASSERT_EQ(CharFeatures(Solid(20, 30), f), 1);
  for (int d = 0; d < 8; ++d) EXPECT_EQ(DirectionByte(f, 1, 1, d), 0) << "centre cell, direction " << d;
  EXPECT_EQ(*std::max_element(f, f + kFeatDirectionBytes), 255);
  for (int i = kFeatDepthFirst; i < kCharFeatureCount; ++i) EXPECT_EQ(f[i], 0) << i;
  // About 2 * (20 + 30) contour points over twice the height.
  EXPECT_NEAR(f[kFeatLengthByte], 51.0 * 96 / 60, 2);
}

TEST_F(CharFeaturesTest, OnePixelIsEnlargedThreeTimes) {
  CharLabelImage* dot = Draw({"#"});
  uint8_t f[kCharFeatureCount];
  ASSERT_EQ(CharFeatures(dot, f), 1);
  // The 3 x 3 square traces 8 points: 8 / (2 * 3) of the height.
  EXPECT_EQ(f[kFeatLengthByte], static_cast<int>(51.0 * (8.0f / 6.0f) + 0.5));
}

TEST_F(CharFeaturesTest, LengthByteSaturatesAtTenHeights) {
  uint8_t f[kCharFeatureCount];
  ASSERT_EQ(CharFeatures(Solid(100, 10), f), 1);
  EXPECT_EQ(f[kFeatLengthByte], 255);
  ASSERT_EQ(CharFeatures(Solid(30, 10), f), 1);
  EXPECT_LT(f[kFeatLengthByte], 255);
}

TEST_F(CharFeaturesTest, DirectionCountersSaturateOnLongEdges) {
  // The long edges of a 4 x 1500 bar give several hundred vertical steps
  // per cell; counters that wrapped would leave them far below the maximum.
  uint8_t f[kCharFeatureCount];
  ASSERT_EQ(CharFeatures(Solid(4, 1500), f), 1);
  int up = 0, down = 0;
  for (int column = 0; column < 3; ++column) {
    up = std::max(up, DirectionByte(f, 1, column, 2));
    down = std::max(down, DirectionByte(f, 1, column, 6));
  }
  EXPECT_EQ(up, 255);
  EXPECT_EQ(down, 255);
}

TEST_F(CharFeaturesTest, MoreThanTwentyFourContoursFail) {
  for (int blobs : {24, 25}) {
    CharLabelImage* im = NewImage(20, 20);
    for (int b = 0; b < blobs; ++b)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) im->pixels[((b / 5) * 4 + y) * 20 + (b % 5) * 4 + x] = 1;
    uint8_t f[kCharFeatureCount];
    EXPECT_EQ(CharFeatures(im, f), blobs <= kFeatMaxContours ? 1 : 0) << blobs;
    if (blobs > kFeatMaxContours) {
      EXPECT_EQ(*std::max_element(f, f + kCharFeatureCount), 0);
    }
  }
}

TEST_F(CharFeaturesTest, ConcavityGivesDepth) {
  // A 'U': the open top is a deep concavity of the second half-walk.
  std::vector<std::string> rows(20, "####......####");
  for (int y = 16; y < 20; ++y) rows[y] = "##############";
  uint8_t f[kCharFeatureCount];
  ASSERT_EQ(CharFeatures(Draw(rows), f), 1);
  int depthA = 0, depthB = 0;
  for (int i = 0; i < 9; ++i) {
    depthA += f[kFeatDepthFirst + i];
    depthB += f[kFeatDepthFirst + 9 + i];
  }
  EXPECT_EQ(depthA, 0);
  EXPECT_GT(depthB, 0);
}

TEST_F(CharFeaturesTest, AccentAboveABlankRowIsCutThere) {
  std::vector<std::string> rows = {"....##....", "...##.....", "..........", ".########."};
  for (int y = 0; y < 15; ++y) rows.push_back(".##....##.");
  rows.push_back(".########.");
  // 20 rows: the blank row 2 lies at 12 % of the height and below 50 %.
  CharLabelImage* im = Draw(rows);
  EXPECT_EQ(AccentCutRow(im), 2);
  CharLabelImage* part = CharImgAccentPart(im);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(Rows(part), (std::vector<std::string>{".##", "##."}));
  CharImgFree(&part);
  // The same blank row above 12 % of the height is not a cut.
  rows.insert(rows.end(), 10, ".##....##.");
  EXPECT_EQ(AccentCutRow(Draw(rows)), 0);
}

TEST_F(CharFeaturesTest, DeslantShearsAGlyphLeaningRightOnBothSides) {
  // A bar 8 wide whose edges move 4 pixels left from the top quarter to the
  // bottom quarter.
  std::vector<std::string> leaning;
  for (int y = 0; y < 24; ++y) {
    const int left = 4 - y * 4 / 23;
    std::string r(12, '.');
    for (int x = left; x < left + 8; ++x) r[x] = '#';
    leaning.push_back(r);
  }
  CharLabelImage* im = Draw(leaning);
  ASSERT_EQ(CharImgDeslant(im), 0);
  int minLeft = im->width, maxLeft = 0;
  for (const std::string& r : Rows(im)) {
    const int left = static_cast<int>(r.find('#'));
    minLeft = std::min(minLeft, left);
    maxLeft = std::max(maxLeft, left);
  }
  EXPECT_LE(maxLeft - minLeft, 1) << "still leaning";
  EXPECT_LT(im->width, 12);

  // Only the left edge moves: left as it is.
  std::vector<std::string> oneSided;
  for (int y = 0; y < 24; ++y) {
    const int left = 4 - y * 4 / 23;
    std::string r(12, '.');
    for (int x = left; x < 12; ++x) r[x] = '#';
    oneSided.push_back(r);
  }
  CharLabelImage* im2 = Draw(oneSided);
  ASSERT_EQ(CharImgDeslant(im2), 0);
  EXPECT_EQ(Rows(im2), oneSided);
}

TEST_F(CharFeaturesTest, DensityGridIsRelativeToTheDensestCell) {
  int32_t in[kAccentInputs];
  NetAccentInputs(Solid(27, 18), in);
  EXPECT_TRUE(std::all_of(in, in + kAccentInputs, [](int32_t v) { return v == 512; }));
  // 18 x 18: each cell 2 x 2. Cell 0 full, cell 10 one pixel of four.
  CharLabelImage* im = NewImage(18, 18);
  im->pixels[0] = im->pixels[1] = im->pixels[18] = im->pixels[19] = 1;
  im->pixels[2 * 18 + 2] = 1;
  NetAccentInputs(im, in);
  EXPECT_EQ(in[0], 512);
  EXPECT_EQ(in[10], 128);
  EXPECT_EQ(std::count(in, in + kAccentInputs, 0), kAccentInputs - 2);
  // One pixel of four everywhere normalises to 512.
  CharLabelImage* sparse = NewImage(18, 18);
  for (int y = 0; y < 18; y += 2)
    for (int x = 0; x < 18; x += 2) sparse->pixels[y * 18 + x] = 1;
  NetAccentInputs(sparse, in);
  EXPECT_TRUE(std::all_of(in, in + kAccentInputs, [](int32_t v) { return v == 512; }));
}

}  // namespace
}  // namespace tvk
