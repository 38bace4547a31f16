// The block pattern score table against a cell-by-cell count, in both
// storage orders, and the glyph-scaling context's threshold tables.
#include "lang/glyph_scale.h"
#include "tests/lang/lang_fixture.h"

namespace tvk::langtest {
namespace {

constexpr int kStateRasterPath = 17;

// Set cells, vertical pairs and horizontal pairs of a 4 x 4 block, counted
// cell by cell (row r, column c at bit 15 - 4r - c).
int NaiveScore(unsigned v) {
  auto cell = [v](int r, int c) { return (v >> (15 - 4 * r - c)) & 1; };
  int score = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      score += cell(r, c);
      if (r < 3) score += cell(r, c) && cell(r + 1, c);
      if (c < 3) score += cell(r, c) && cell(r, c + 1);
    }
  return score;
}

class GlyphScale : public LangTest {};

TEST_F(GlyphScale, PatternScoresInBothStorageOrders) {
  for (int path : {1, 0}) {
    StateVarSet(kStateRasterPath, path);
    ASSERT_EQ(PatternTableBuild(), 0);
    const uint8_t* t = PatternTable();
    for (unsigned v = 0; v < 65536; ++v) {
      // A lookup by the block's two stored bytes read little-endian.
      const unsigned index = path == 1 ? (v & 0xFF) << 8 | v >> 8 : v;
      ASSERT_EQ(t[index], NaiveScore(v)) << "path " << path << " block " << v;
    }
  }
  EXPECT_EQ(PatternScoreOf(0xFFFF), 16 + 12 + 12);
  PatternTableFree();
  EXPECT_EQ(PatternTable(), nullptr);
}

TEST_F(GlyphScale, ThresholdTablesAndCapacities) {
  ASSERT_EQ(GlyphScaleCtxCreate(), 0);
  const GlyphScaleCtx* ctx = GlyphScaleContext();
  ASSERT_NE(ctx, nullptr);
  const std::pair<int, int> a[] = {{0, 25},   {39, 200}, {40, 360}, {59, 531},
                                   {60, 590}, {70, 680}, {71, 834}, {99, 946}};
  for (auto [k, v] : a) EXPECT_EQ(ctx->thresholdA[k], v) << "A[" << k << "]";
  const std::pair<int, int> b[] = {{0, 5}, {25, 30}, {26, 44}, {50, 500}, {70, 600}, {90, 800}, {99, 971}};
  for (auto [k, v] : b) EXPECT_EQ(ctx->thresholdB[k], v) << "B[" << k << "]";
  EXPECT_EQ(ctx->targetCapacity, 24);
  const size_t initialWork = ctx->workBytes;
  GlyphScaleCtx* grown = GlyphScaleContext();
  ASSERT_EQ(GlyphScaleCtxReserve(grown, 30, initialWork + 450), 0);
  EXPECT_EQ(grown->workBytes, initialWork + 450);
  EXPECT_EQ(grown->targetCapacity, 30);
  grown->work[initialWork + 449] = 1;
  grown->spansY[30].last = 1;
  ASSERT_EQ(GlyphScaleCtxReserve(grown, 10, 1), 0) << "reserving less keeps the arrays";
  EXPECT_EQ(grown->workBytes, initialWork + 450);
  EXPECT_EQ(grown->targetCapacity, 30);
  ASSERT_EQ(GlyphScaleCtxCreate(), 0) << "a new context replaces the old one";
  EXPECT_EQ(GlyphScaleContext()->targetCapacity, 24);
  EXPECT_EQ(GlyphScaleContext()->workBytes, initialWork);
}

}  // namespace
}  // namespace tvk::langtest
