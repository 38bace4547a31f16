// tarvisk-image reduce, expand, skew and deskew: on a small rendered page
// each subcommand's output must equal the library's result on the same
// pixels (called here directly through the test bench), and bad usage or
// bad input must fail with the right exit code and a message.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/testbench.h"
#include "tests/support/tool_fixture.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;
using testbench::Shell;
using testbench::ShellResult;
using testbench::WordImage;

// Runs the command-line tool on a tilted text page and compares the PBM it writes, bit for bit,
// with a direct library call on the same pixels. The fixture saves that page as in.pbm and keeps
// it in page_, so both roads start from equal input, and ExpectOutput does the run and the
// compare. Reductions take addresses inside the frame, which Inner finds, while skew, rotation and
// expansion take the full framed image. The last test feeds in bad arguments and files and checks
// the exit status, the message and that no output appears.
uint8_t* Inner(WordImage& im) { return im.Bits() + im.frame * im.stride + im.frame / 8; }

class ImageCli : public testbench::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // A fatal assertion in the base set-up returns only from that function, so without this check
    // the code below would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    // A page of text tilted by the library's own rotation, so skew and deskew have work.
    WordImage page = testbench::FromPbm(testbench::RenderTextPage(600, 420, 18, 4));
    // Angles count 16384 units to 180 degrees, so 120 is about 1.32 degrees. The rotation works in
    // place: page itself holds the tilted pixels afterwards.
    ASSERT_EQ(IpsDeskewRotate(&ctx_, page.Bits(), page.FullWidth(), page.FullHeight(), page.stride, 120, 1, 0,
                              0, 0),
              kIpsOk);
    page_ = testbench::ToPbm(page);
    std::string error;
    ASSERT_TRUE(PbmWrite(Path("in.pbm"), page_, error)) << error;
  }
  // Runs the tool into out.pbm and checks that it equals `want`.
  void ExpectOutput(const std::string& args, const WordImage& want) {
    // The arguments must name out.pbm as the output, since that path is read back below. A failed
    // ASSERT here leaves only this helper, not the calling test.
    const ShellResult r = Run(args);
    ASSERT_EQ(r.status, 0) << args << ": " << r.out;
    PbmImage got;
    std::string error;
    ASSERT_TRUE(PbmRead(Path("out.pbm"), got, error)) << error;
    const PbmImage ref = testbench::ToPbm(want);
    EXPECT_EQ(got.width, ref.width) << args;
    EXPECT_EQ(got.height, ref.height) << args;
    EXPECT_TRUE(got.bits == ref.bits) << args;
  }

  IpsContext ctx_ = testbench::MallocContext();
  PbmImage page_;
};

TEST_F(ImageCli, ReduceEqualsTheLibrary) {
  struct Case {
    int f;
    std::vector<int> t;
    // Empty leaves the option off, and t then holds what the tool must use by default: threshold 1
    // at each step.
    std::string levels;
  } const cases[] = {{2, {1}, ""},           {2, {3}, "3"},
                     {4, {1, 2}, "1,2"},     {8, {4, 4, 4}, "4,4,4"},
                     {16, {1, 1, 1, 1}, ""}, {16, {2, 1, 3, 4}, "2,1,3,4"}};
  for (const Case& c : cases) {
    WordImage src = testbench::FromPbm(page_);
    // Integer division drops leftover columns and rows: a 600 by 420 page at factor 16 gives 37 by
    // 26.
    const int32_t dw = src.width / c.f, dh = src.height / c.f;
    WordImage dst(dw, dh, 1, 32);
    // There is one threshold per halving, so factor 8 has three, and each branch below reads only
    // the entries its factor has.
    const auto& t = c.t;
    IpsStatus s = kIpsOk;
    if (c.f == 2)
      s = IpsReduce2(&ctx_, Inner(dst), dw, dh, dst.stride, Inner(src), src.width, src.stride, t[0]);
    if (c.f == 4)
      s = IpsReduce4(&ctx_, Inner(dst), dw, dh, dst.stride, Inner(src), src.width, src.height, src.stride,
                     t[0], t[1]);
    if (c.f == 8)
      s = IpsReduce8(&ctx_, Inner(dst), dw, dh, dst.stride, Inner(src), src.width, src.height, src.stride,
                     t[0], t[1], t[2]);
    if (c.f == 16)
      s = IpsReduce16(&ctx_, Inner(dst), dw, dh, dst.stride, Inner(src), src.width, src.height, src.stride,
                      t[0], t[1], t[2], t[3]);
    ASSERT_EQ(s, kIpsOk);
    const std::string levels = c.levels.empty() ? "" : " --levels " + c.levels;
    ExpectOutput(
        "reduce " + std::to_string(c.f) + levels + " '" + Path("in.pbm") + "' '" + Path("out.pbm") + "'",
        dst);
  }
}

TEST_F(ImageCli, ExpandEqualsTheLibrary) {
  using ExpandFn =
      IpsStatus (*)(IpsContext*, void*, int32_t, const void*, int32_t, int32_t, int32_t, int32_t);
  const std::pair<int, ExpandFn> cases[] = {{2, IpsExpand2}, {4, IpsExpand4}};
  for (const auto& [f, expand] : cases) {
    WordImage src = testbench::FromPbm(page_);
    WordImage dst(f * src.width, f * src.height, 1, 32);
    ASSERT_EQ(
        expand(&ctx_, dst.Bits(), dst.stride, src.Bits(), src.FullWidth(), src.FullHeight(), 1, src.stride),
        kIpsOk);
    ExpectOutput("expand " + std::to_string(f) + " '" + Path("in.pbm") + "' '" + Path("out.pbm") + "'", dst);
  }
}

TEST_F(ImageCli, SkewAndDeskewEqualTheLibrary) {
  WordImage page = testbench::FromPbm(page_);
  int32_t angle = 0, confidence = 0;
  ASSERT_EQ(IpsSkewDetect(&ctx_, page.Bits(), page.FullWidth(), page.FullHeight(), page.stride, 4, &angle,
                          &confidence, 0, 0),
            kIpsOk);
  // With an angle of 0 the deskew compare below would pass without any real turning.
  ASSERT_NE(angle, 0);
  const ShellResult r = Run("skew '" + Path("in.pbm") + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  char want[128];
  // The tool's whole output must match this text, final newline included. An angle of 120 would
  // print as degrees 1.318.
  std::snprintf(want, sizeof want, "angle %d degrees %.3f confidence %d\n", angle, angle * 180.0 / 16384.0,
                confidence);
  EXPECT_EQ(r.out, want);

  // The turn is limited to 910 units, just under 10 degrees (910 * 180 / 16384 = 9.998), and the
  // tool must apply the same limit to match.
  ASSERT_EQ(IpsDeskewRotate(&ctx_, page.Bits(), page.FullWidth(), page.FullHeight(), page.stride,
                            std::clamp(angle, -910, 910), 1, 0, 0, 0),
            kIpsOk);
  ExpectOutput("deskew '" + Path("in.pbm") + "' '" + Path("out.pbm") + "'", page);
}

TEST_F(ImageCli, BadUsageAndInput) {
  // The header promises 100 rows of 13 bytes, 1300 in all, but only two bytes follow. The
  // temporary stream closes at the end of the statement, so the file is complete before the tool
  // runs.
  std::ofstream(dir_ / "short.pbm", std::ios::binary) << "P4\n100 100\n\x01\x02";
  std::ofstream(dir_ / "text.txt") << "hello";
  // The leading space lets this follow a subcommand directly, and its two paths also give skew one
  // file too many.
  const std::string in = " '" + Path("in.pbm") + "' '" + Path("o.pbm") + "'";
  struct Case {
    const char* why;
    std::string args;
    // Status 2 stands for a wrong number of arguments, 1 for a bad value, option or file.
    int status;
    const char* message;
  } const cases[] = {
      {"reduce without arguments", "reduce", 2, "usage"},
      {"deskew without output", "deskew '" + Path("in.pbm") + "'", 2, "usage"},
      {"skew with two files", "skew" + in, 2, "usage"},
      {"factor 3", "reduce 3" + in, 1, "FACTOR must be 2, 4, 8 or 16"},
      {"threshold 5", "reduce 4 --levels 1,5" + in, 1, "--levels needs 2 thresholds"},
      {"too few thresholds", "reduce 8 --levels 1,2" + in, 1, "--levels needs 3 thresholds"},
      {"unknown option", "reduce 4 --level 1,2" + in, 1, "unknown option"},
      {"expand factor 5", "expand 5" + in, 1, "FACTOR must be 2, 4, 8 or 16"},
      {"missing file", "skew '" + Path("none.pbm") + "'", 1, "cannot open"},
      {"truncated raster", "deskew '" + Path("short.pbm") + "' '" + Path("o.pbm") + "'", 1, "truncated"},
      {"not a PBM", "expand 2 '" + Path("text.txt") + "' '" + Path("o.pbm") + "'", 1, "not a PBM"},
  };
  for (const Case& c : cases) {
    const ShellResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.why << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.why << ": " << r.out;
  }
  EXPECT_FALSE(fs::exists(dir_ / "o.pbm")) << "no output is written on failure";
}

}  // namespace
}  // namespace tvk
