// The columns the labelling of a region leaves out under the page's
// picture mask (cells 8 x 8 page pixels): a row under the mask leaves out
// the page columns of the mask's runs, a row beside it none.
#include <gtest/gtest.h>

#include <vector>

#include "blocks/picture_exclusion.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using PictureExclusionTest = testbench::StartedEngineTest;

TEST_F(PictureExclusionTest, RowsUnderTheMaskLeaveItsColumnsOut) {
  RastImage* mask = RastCreate(40, 20, RastMargins{32, 32, 32, 32});
  ASSERT_NE(mask, nullptr);
  for (int32_t y = 5; y < 10; ++y)
    for (int32_t x : {2, 3, 4, 20, 21}) RastSetPixel(mask, x + 32, y + 32, 1);
  const PictureExclusion left(nullptr, mask, 3, 3);
  EXPECT_TRUE(left.Any());
  EXPECT_FALSE(left.PictureLeftOut());
  struct Case {
    int32_t row;
    std::vector<int32_t> pairs;
  };
  const Case cases[] = {{39, {}},  {40, {16, 39, 160, 175}}, {79, {16, 39, 160, 175}}, {80, {}}, {-1, {}},
                        {1000, {}}};
  for (const Case& c : cases) {
    const int32_t* pairs = nullptr;
    const int32_t n = left.ExcludedRanges(c.row, &pairs);
    EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 2 * n), c.pairs) << "row " << c.row;
  }
  EXPECT_TRUE(left.PictureLeftOut()) << "rows under the mask were asked for";
  // A box touching the mask within a pixel was cut out of the picture.
  // (SpanRect is top, bottom, left, right.)
  EXPECT_TRUE(left.TouchesPicture(SpanRect{30, 39, 16, 30})) << "the row above the mask";
  EXPECT_TRUE(left.TouchesPicture(SpanRect{40, 79, 40, 150})) << "the column beside it";
  EXPECT_FALSE(left.TouchesPicture(SpanRect{20, 30, 16, 30}));
  EXPECT_FALSE(left.TouchesPicture(SpanRect{40, 79, 41, 150}));
  EXPECT_FALSE(PictureExclusion(nullptr, nullptr, 3, 3).Any());
  RastFree(&mask);
}

}  // namespace
}  // namespace tvk
