// tarvisk-blocks on a rendered page written as PBM: one numbered line per
// printed line with and without a page-size zone file, the overlay written
// (the page's ink plus boxes and baselines), and clear refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/blocks/page_fixture.h"
#include "tests/support/shell.h"
#include "tools/image/pbm.h"

namespace tvk {
namespace {

// Runs the tarvisk-blocks program through the shell and judges it by its exit status, its printed
// lines and the overlay bitmap it leaves behind. TVK_BUILD_DIR must be set, because a null result
// of getenv cannot be made into a string. Each test writes its input files first and removes them
// at the end.
std::string Tool() { return std::string(std::getenv("TVK_BUILD_DIR")) + "/tools/blocks/tarvisk-blocks"; }

std::string Temp(const std::string& name) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // files.
  return ::testing::TempDir() + "/blocks_tool_" + std::to_string(::getpid()) + "_" + name;
}

TEST(BlocksTool, PrintsOneNumberedLinePerBlockAndDrawsTheOverlay) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSans.ttf", 11, 300, 1});
  PbmImage pbm;
  pbm.width = r.page.width, pbm.height = r.page.rows, pbm.bits = r.page.bits;
  std::string error;
  const std::string page = Temp("page.pbm"), zones = Temp("zones.txt"), overlay = Temp("overlay.pbm");
  ASSERT_TRUE(PbmWrite(page, pbm, error)) << error;
  // Zone edges are inclusive, hence the minus 1. The stream is a temporary, so the file is flushed
  // and closed before the tool reads it.
  std::ofstream(zones) << "# the whole page\n0 0 " << r.page.width - 1 << " " << r.page.rows - 1 << "\n";
  for (const std::string& extra : {std::string(), " --zones " + zones}) {
    const testbench::ShellResult run =
        testbench::Shell(Tool() + " " + page + extra + " --overlay " + overlay);
    ASSERT_EQ(run.status, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
      ++n;
      // rfind from position 0 can match only at the start of the line, so this is a prefix test;
      // the numbering must run from 1 without gaps.
      EXPECT_EQ(line.rfind(std::to_string(n) + " zone 1 box ", 0), 0u) << line;
      EXPECT_NE(line.find(" baseline " + std::to_string(r.baselines[0][static_cast<size_t>(n - 1)])),
                std::string::npos)
          << line;
    }
    EXPECT_EQ(n, static_cast<int>(r.baselines[0].size())) << extra;
    PbmImage drawn;
    ASSERT_TRUE(PbmRead(overlay, drawn, error)) << error;
    size_t ink = 0, more = 0;
    for (size_t i = 0; i < drawn.bits.size(); ++i) {
      // Counts the bytes in which every black bit of the page survives; a single lost pixel leaves
      // the sum short of the byte count.
      ink += (drawn.bits[i] & pbm.bits[i]) == pbm.bits[i];
      more += __builtin_popcount(drawn.bits[i] & ~pbm.bits[i]);
    }
    EXPECT_EQ(ink, pbm.bits.size()) << "the page's ink stays";
    EXPECT_GT(more, 0u) << "boxes and baselines are drawn";
  }
  std::remove(page.c_str()), std::remove(zones.c_str()), std::remove(overlay.c_str());
}

TEST(BlocksTool, RefusesBadInput) {
  const std::string zones = Temp("bad_zones.txt");
  // Left 10 lies beyond right 5, and top 10 beyond bottom 5.
  std::ofstream(zones) << "10 10 5 5\n";
  const std::string page = Temp("tiny.pbm");
  // A well-formed 2 by 2 page in PBM's plain text form, so the zone and option cases are not
  // refused for want of a page.
  std::ofstream(page) << "P1\n2 2\n1 0 0 1\n";
  struct Case {
    const char* why;
    std::string arguments;
  } cases[] = {{"no page", ""},
               {"a missing page", Temp("missing.pbm")},
               {"an inverted zone", page + " --zones " + zones},
               {"an unknown option", page + " --frobnicate"}};
  for (const Case& c : cases) {
    const testbench::ShellResult run = testbench::Shell(Tool() + " " + c.arguments);
    EXPECT_NE(run.status, 0) << c.why;
    // The status alone is not enough: the output must also name the tool, so a silent failure does
    // not pass.
    EXPECT_NE(run.out.find("tarvisk-blocks"), std::string::npos) << c.why << ": " << run.out;
  }
  std::remove(zones.c_str()), std::remove(page.c_str());
}

}  // namespace
}  // namespace tvk
