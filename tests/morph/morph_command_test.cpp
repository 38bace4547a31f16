// tarvisk-image morph against the naive references: erosion and dilation by
// a brick and by predefined elements of both sets, opening, a closing that
// keeps a shape touching the page edge, and the refused arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/morph/morph_reference.h"
#include "tests/support/testbench.h"
#include "tests/support/tool_fixture.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;
using morphref::Template;
using testbench::WordImage;

class MorphCommandTest : public testbench::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (HasFatalFailure()) return;
    std::mt19937 rng(3);
    page_ = testbench::FromPbm(testbench::RenderTextPage(180, 100, 16, 7));
    for (int y = 40; y < 60; y += 2)  // horizontal bars touching the left edge, 1-pixel gaps
      for (int x = 0; x < 30; ++x) page_.Set(x, y, 1);
    std::string error;
    ASSERT_TRUE(PbmWrite(Path("in.pbm"), testbench::ToPbm(page_), error)) << error;
  }

  // The morph subcommand from in.pbm to out.pbm: its exit status.
  int Morph(const std::string& op, const std::string& element) {
    return Run("morph " + op + " " + element + " " + At("in.pbm") + " " + At("out.pbm")).status;
  }
  WordImage Output() {
    PbmImage pbm;
    std::string error;
    EXPECT_TRUE(PbmRead(Path("out.pbm"), pbm, error)) << error;
    return testbench::FromPbm(pbm);
  }

  WordImage page_;
};

TEST_F(MorphCommandTest, ErodeAndDilateMatchReference) {
  const Template brick{5, 3, 2, 1, std::vector<uint8_t>(15, 1)};
  const Template plus{3, 3, 1, 1, {0, 1, 0, 1, 1, 1, 0, 1, 0}};
  const Template set6{3, 3, 1, 1, {1, 1, 1, 0, 0, 0, 0, 2, 0}};
  const Template right3{5, 1, 4, 0, {1, 0, 0, 0, 1}};
  struct Case {
    const char* element;
    const Template* t;
  };
  for (const Case& c :
       {Case{"brick:5x3", &brick}, Case{"plus", &plus}, Case{"set:6", &set6}, Case{"right:3", &right3}}) {
    ASSERT_EQ(Morph("erode", c.element), 0) << c.element;
    EXPECT_TRUE(morphref::InnerEqual(Output(), morphref::NaiveErode(page_, *c.t))) << c.element;
    ASSERT_EQ(Morph("dilate", c.element), 0) << c.element;
    EXPECT_TRUE(morphref::InnerEqual(Output(), morphref::NaiveDilate(page_, *c.t))) << c.element;
  }
  ASSERT_EQ(Morph("open", "brick:4x4"), 0);
  const Template b4{4, 4, 2, 2, std::vector<uint8_t>(16, 1)};
  EXPECT_TRUE(morphref::InnerEqual(Output(), morphref::NaiveDilate(morphref::NaiveErode(page_, b4), b4)));
}

TEST_F(MorphCommandTest, ClosingKeepsShapesAtThePageEdge) {
  ASSERT_EQ(Morph("close", "brick:1x3"), 0);
  const WordImage closed = Output();
  for (int y = 40; y < 59; ++y) EXPECT_EQ(closed.Get(0, y), 1u) << "the gaps close up to the edge, row " << y;
  // A closing is extensive: every black pixel stays black.
  for (int y = 0; y < page_.height; ++y)
    for (int x = 0; x < page_.width; ++x) ASSERT_LE(page_.Get(x, y), closed.Get(x, y));
}

TEST_F(MorphCommandTest, RefusedArguments) {
  EXPECT_EQ(Morph("thin", "plus"), 1);
  EXPECT_EQ(Morph("erode", "brick:0x3"), 1);
  EXPECT_EQ(Morph("erode", "line:22"), 1) << "no line of 22 pixels";
  EXPECT_EQ(Morph("erode", "set:49"), 1);
  EXPECT_EQ(Morph("erode", "bogus"), 1);
}

}  // namespace
}  // namespace tvk
