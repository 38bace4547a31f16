// Structuring elements: the registry and the build cycle, the facts of the
// predefined sets that morphology relies on, and every predefined element's
// erosion and dilation by the imaging library's per-cell path against the
// naive reference on random images and a rendered page.
#include <gtest/gtest.h>

#include <random>

#include "tests/morph/strel_fixture.h"
#include "tests/support/testbench.h"
#include "tvk/ipsmorph.h"

namespace tvk {
namespace {

using testbench::WordImage;

TEST_F(StrelTest, RegistryHolds162AndRebuildsTheSame) {
  EXPECT_EQ(StrelRegisteredCount(), 162);
  StrelQuit();
  EXPECT_EQ(StrelRegisteredCount(), 0);
  EXPECT_EQ(StrelGetStd(1), nullptr);
  ASSERT_EQ(StrelBuildAll(), 0);
  EXPECT_EQ(StrelRegisteredCount(), 162);
  for (int k = 162; k < kStrelRegistryCapacity; ++k) EXPECT_EQ(StrelRegister(StrelGetStd(0), 1, 1), k);
  EXPECT_EQ(StrelRegister(StrelGetStd(0), 1, 1), -1) << "the 201st registration";
  // A rebuild compiles what the registry asks for and keeps compileWanted of
  // the elements it compiled; a release empties the slots.
  EXPECT_EQ(StrelRecompileAll(), 0);
  EXPECT_NE(StrelGetStd(1)->erodeCode, nullptr);
  EXPECT_EQ(StrelGetStd(1)->compileWanted, 1u);
  EXPECT_EQ(StrelGetStd(5)->compileWanted, 1u) << "registered without flags, never tried";
  EXPECT_EQ(StrelFreeCodeAll(), 0);
  EXPECT_EQ(StrelGetStd(1)->erodeCode, nullptr);
  Strel* none = nullptr;
  StrelFree(&none);
}

TEST_F(StrelTest, PredefinedSetFacts) {
  EXPECT_EQ(StrelGetStd(17), nullptr);
  EXPECT_EQ(StrelGetStd(-1), nullptr);
  const Strel* six = StrelGetStd(6);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->columns * 10 + six->rows, 21);
  EXPECT_EQ(six->anchorX, 1);
  const Strel* right30 = StrelGetTwoPoint(30, 2);
  ASSERT_NE(right30, nullptr);
  EXPECT_EQ(right30->columns, 32);
  EXPECT_EQ(right30->anchorX, 31);
  EXPECT_EQ(right30->cells[0][0] + right30->cells[0][31] + right30->cells[0][15], 2);
  EXPECT_EQ(StrelGetTwoPoint(4, 1)->anchorX, 0);
  EXPECT_EQ(StrelGetLine(22), nullptr);
  EXPECT_EQ(StrelGetLine(0), nullptr);
  ASSERT_NE(StrelGetLine(39), nullptr);
  EXPECT_EQ(StrelGetLine(39)->rows, 39);
  EXPECT_EQ(StrelGetLine(39)->anchorY, 19);
  EXPECT_EQ(StrelGetStd(3)->separable, 1);
  EXPECT_EQ(StrelGetNamed("plus")->separable, 0);
  // The hit-or-miss fill's elements: 3 x 3, anchored and ignored at the centre.
  for (int k : {4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16, 17, 19, 20, 21, 22}) {
    const Strel* s = StrelSetGet(k);
    ASSERT_NE(s, nullptr) << k;
    EXPECT_TRUE(s->columns == 3 && s->rows == 3 && s->anchorX == 1 && s->anchorY == 1) << k;
    EXPECT_EQ(s->cells[1][1], 0) << k;
  }
  // Element 41: four white and four black cells on a diagonal staircase.
  const Strel* d = StrelSetGet(41);
  EXPECT_EQ(d->cells[0][3] * 10 + d->cells[0][5], 21);
  EXPECT_EQ(d->cells[12][0] * 10 + d->cells[12][2], 21);
  EXPECT_EQ(StrelSetGet(43)->anchorX + StrelSetGet(43)->anchorY, 0);
  EXPECT_EQ(StrelSetGet(49), nullptr);
}

// Erosion and dilation of every predefined element by the per-cell path.
TEST_F(StrelTest, EveryPredefinedElementPerCellMatchesReference) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(105);
  WordImage random(97, 70);
  testbench::FillRandom(random, rng, 0.6);
  testbench::ClearFrame(random);
  const WordImage page = testbench::FromPbm(testbench::RenderTextPage(160, 90, 16, 3));
  for (const auto& [name, s] : AllPredefined()) {
    ASSERT_NE(s, nullptr) << name;
    const morphref::Template t = TemplateOf(*s);
    for (const WordImage* src : std::initializer_list<const WordImage*>{&random, &page})
      for (bool erode : {true, false}) {
        WordImage dst(src->width, src->height);
        auto* fn = erode ? IpsErode : IpsDilate;
        ASSERT_EQ(fn(&ctx, dst.Bits(), src->Bits(), nullptr, nullptr, src->FullWidth(), src->FullHeight(),
                     src->stride, dst.stride, 4, 0, t.columns, t.rows, t.anchorX, t.anchorY, t.cells.data()),
                  kIpsOk);
        // A 1 x 1 template with an ignored cell keeps the destination; every
        // predefined 1 x 1 element is a hit.
        const WordImage want = erode ? morphref::NaiveErode(*src, t) : morphref::NaiveDilate(*src, t);
        ASSERT_TRUE(morphref::InnerEqual(dst, want)) << name << (erode ? " erode" : " dilate");
      }
  }
}

}  // namespace
}  // namespace tvk
