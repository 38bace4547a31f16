// tarvisk-image against netpbm: quarter turns of rendered pages must give
// byte-identical PBM files to pamflip's, and the black pixel count must
// match pamsumm's sum of white samples; bad input fails with a message.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "tests/support/shell.h"
#include "tests/support/testbench.h"
#include "tests/support/tool_fixture.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;
using testbench::Shell;
using testbench::ShellResult;

// Returns the raw bytes; a file that cannot be opened reads as an empty string, not an error.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TarviskImage : public testbench::ToolTest {
 protected:
  void SetUp() override {
    // A fatal failure here returns before the base set-up, and gtest then skips the test body.
    ASSERT_EQ(Shell("command -v pamflip pamsumm").status, 0)
        << "netpbm (pamflip, pamsumm) is the reference: install it with scripts/setup.sh";
    ToolTest::SetUp();
  }
};

TEST_F(TarviskImage, QuarterTurnsMatchPamflip) {
  struct Page {
    // Packed PBM rows are padded to whole bytes. 640 and 480 divide by 8, so no turn needs
    // padding; 517 and 333 both leave 5 bits in the last byte, 1275 leaves 3 and 1650 leaves 2, so
    // the byte comparison covers the padding in either direction.
    int32_t w, h;
    int size;
  } pages[] = {{640, 480, 20}, {517, 333, 15}, {1275, 1650, 36}};
  // Degrees count clockwise, so 270 pairs with a counter-clockwise quarter turn.
  const std::pair<const char*, const char*> turns[] = {{"90", "-cw"}, {"180", "-r180"}, {"270", "-ccw"}};
  for (const auto& pg : pages) {
    std::string error;
    ASSERT_TRUE(
        PbmWrite((dir_ / "in.pbm").string(), testbench::RenderTextPage(pg.w, pg.h, pg.size, pg.w), error))
        << error;
    for (const auto& [deg, flag] : turns) {
      ASSERT_EQ(Shell(Tool() + " rotate " + deg + " " + At("in.pbm") + " " + At("ours.pbm")).status, 0);
      ASSERT_EQ(Shell(std::string("pamflip ") + flag + " " + At("in.pbm") + " > " + At("ref.pbm")).status, 0);
      const std::string ours = Slurp(dir_ / "ours.pbm"), ref = Slurp(dir_ / "ref.pbm");
      // Two unreadable files would compare equal, so an empty reference must stop the test.
      ASSERT_FALSE(ref.empty());
      EXPECT_TRUE(ours == ref) << pg.w << "x" << pg.h << " rotate " << deg;
    }
  }
}

TEST_F(TarviskImage, CountMatchesPamsumm) {
  std::string error;
  const PbmImage page = testbench::RenderTextPage(700, 500, 22, 3);
  ASSERT_TRUE(PbmWrite((dir_ / "in.pbm").string(), page, error, /*plain=*/true)) << error;
  const ShellResult ours = Shell(Tool() + " count " + At("in.pbm"));
  ASSERT_EQ(ours.status, 0) << ours.out;
  // pamsumm adds the samples, and a PBM sample is 1 for white.
  const ShellResult white = Shell("pamsumm -sum -brief " + At("in.pbm"));
  ASSERT_EQ(white.status, 0) << white.out;
  // Black is what white leaves of the 350000 pixels: a white sum of 340000 would require a count
  // of 10000.
  EXPECT_EQ(std::stoll(ours.out), 700LL * 500 - std::stoll(white.out));
}

TEST_F(TarviskImage, BadInputFailsWithAMessage) {
  // A 100-pixel row takes 13 bytes, so the raster needs 1300 and gets 2. The temporary stream
  // closes at the end of the statement, so the file is complete before the tool runs.
  std::ofstream(dir_ / "short.pbm", std::ios::binary) << "P4\n100 100\n\x01\x02";
  std::ofstream(dir_ / "text.txt") << "hello";
  struct Case {
    const char* why;
    // Starts with a space because it is appended directly to the tool's command.
    std::string args;
    const char* message;
  } cases[] = {
      {"truncated raster", " count " + At("short.pbm"), "truncated"},
      {"not a PBM", " count " + At("text.txt"), "not a PBM"},
      {"missing file", " count " + At("none.pbm"), "cannot open"},
      {"bad angle", " rotate 45 " + At("short.pbm") + " " + At("o.pbm"), "DEG must be"},
      {"usage", " turn", "usage"},
  };
  // The bad angle case also names the truncated file, yet must report the angle.
  for (const auto& c : cases) {
    const ShellResult r = Shell(Tool() + c.args);
    EXPECT_NE(r.status, 0) << c.why;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.why << ": " << r.out;
  }
}

}  // namespace
}  // namespace tvk
