// tarvisk-image morph against the naive references: erosion and dilation by
// a brick and by predefined elements of both sets, opening, a closing that
// keeps a shape touching the page edge, and the refused arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

#include "tests/morph/morph_reference.h"
#include "tests/support/testbench.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;
using morphref::Template;
using testbench::WordImage;

class MorphCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("TVK_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "TVK_BUILD_DIR must name the build tree";
    tool_ = std::string(build) + "/tools/image/tarvisk-image";
    dir_ = fs::temp_directory_path() / ("tvk_morph_cmd_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::mt19937 rng(3);
    page_ = testbench::FromPbm(testbench::RenderTextPage(180, 100, 16, 7));
    for (int y = 40; y < 60; y += 2)  // horizontal bars touching the left edge, 1-pixel gaps
      for (int x = 0; x < 30; ++x) page_.Set(x, y, 1);
    std::string error;
    ASSERT_TRUE(PbmWrite((dir_ / "in.pbm").string(), testbench::ToPbm(page_), error)) << error;
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Run(const std::string& op, const std::string& element) {
    const std::string cmd = tool_ + " morph " + op + " " + element + " " + (dir_ / "in.pbm").string() + " " +
                            (dir_ / "out.pbm").string() + " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  WordImage Output() {
    PbmImage pbm;
    std::string error;
    EXPECT_TRUE(PbmRead((dir_ / "out.pbm").string(), pbm, error)) << error;
    return testbench::FromPbm(pbm);
  }

  std::string tool_;
  fs::path dir_;
  WordImage page_;
};

TEST_F(MorphCommandTest, ErodeAndDilateMatchReference) {
  const Template brick{5, 3, 2, 1, std::vector<uint8_t>(15, 1)};
  const Template plus{3, 3, 1, 1, {0, 1, 0, 1, 1, 1, 0, 1, 0}};
  const Template set6{3, 3, 1, 1, {1, 1, 1, 0, 0, 0, 0, 2, 0}};
  const Template right3{5, 1, 4, 0, {1, 0, 0, 0, 1}};
  struct Case { const char* element; const Template* t; };
  for (const Case& c : {Case{"brick:5x3", &brick}, Case{"plus", &plus}, Case{"set:6", &set6}, Case{"right:3", &right3}}) {
    ASSERT_EQ(Run("erode", c.element), 0) << c.element;
    EXPECT_TRUE(morphref::InnerEqual(Output(), morphref::NaiveErode(page_, *c.t))) << c.element;
    ASSERT_EQ(Run("dilate", c.element), 0) << c.element;
    EXPECT_TRUE(morphref::InnerEqual(Output(), morphref::NaiveDilate(page_, *c.t))) << c.element;
  }
  ASSERT_EQ(Run("open", "brick:4x4"), 0);
  const Template b4{4, 4, 2, 2, std::vector<uint8_t>(16, 1)};
  EXPECT_TRUE(morphref::InnerEqual(Output(), morphref::NaiveDilate(morphref::NaiveErode(page_, b4), b4)));
}

TEST_F(MorphCommandTest, ClosingKeepsShapesAtThePageEdge) {
  ASSERT_EQ(Run("close", "brick:1x3"), 0);
  const WordImage closed = Output();
  for (int y = 40; y < 59; ++y) EXPECT_EQ(closed.Get(0, y), 1u) << "the gaps close up to the edge, row " << y;
  // A closing is extensive: every black pixel stays black.
  for (int y = 0; y < page_.height; ++y)
    for (int x = 0; x < page_.width; ++x) ASSERT_LE(page_.Get(x, y), closed.Get(x, y));
}

TEST_F(MorphCommandTest, RefusedArguments) {
  EXPECT_EQ(Run("thin", "plus"), 1);
  EXPECT_EQ(Run("erode", "brick:0x3"), 1);
  EXPECT_EQ(Run("erode", "line:22"), 1) << "no line of 22 pixels";
  EXPECT_EQ(Run("erode", "set:49"), 1);
  EXPECT_EQ(Run("erode", "bogus"), 1);
}

}  // namespace
}  // namespace tvk
