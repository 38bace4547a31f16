// tarvisk-layout end to end: a page with two columns of bars for text, its
// zones from a zone file, the printout and the drawing.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/image/pbm.h"

namespace tvk {
namespace {

// Runs the layout tool as a separate process on a drawn page and judges it by its exit status, its
// printout and the image it writes. Each test writes its page and zone file under names from
// TempPath, passes them to RunTool and removes them at the end. The binary comes from the build
// directory named in the environment, or else from the shell's search path.
std::string Tool() {
  const char* build = std::getenv("TVK_BUILD_DIR");
  return build ? std::string(build) + "/tools/layout/tarvisk-layout" : std::string("tarvisk-layout");
}

// The tool's standard output and exit status.
std::string RunTool(const std::string& args, int& status) {
  std::string out;
  FILE* p = popen((Tool() + " " + args + " 2>/dev/null").c_str(), "r");
  // If no process could be started, the status is -1 and the output is empty, so a check for 0
  // fails.
  if (!p) return status = -1, out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // This is the raw wait status, not the exit code; compare it only with 0.
  status = pclose(p);
  return out;
}

// The process id keeps test runs in parallel from overwriting each other's files.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/layout_tool_" + std::to_string(::getpid()) + "_" + name;
}

// A white letter page at 300 dpi.
PbmImage BlankLetterPage() {
  PbmImage page;
  page.width = 2550, page.height = 3300;
  page.bits.assign(page.RowBytes() * page.height, 0);
  return page;
}

// Two columns of 30 text lines (bars 24 pixels high, words 60 wide) on a
// letter page at 300 dpi.
PbmImage TwoColumnPage() {
  PbmImage page = BlankLetterPage();
  for (int col = 0; col < 2; ++col)
    for (int line = 0; line < 30; ++line)
      for (int y = 300 + 80 * line; y < 324 + 80 * line; ++y)
        for (int x = 300 + 1012 * col; x < 1200 + 1012 * col; ++x)
          if (x % 70 < 60) page.bits[y * page.RowBytes() + x / 8] |= 0x80 >> (x % 8);
  return page;
}

TEST(LayoutTool, PrintsKindsAndOrderOfTheZonesAndDrawsThem) {
  std::string error;
  const std::string pagePath = TempPath("page.pbm"), zonePath = TempPath("zones.txt"),
                    png = TempPath("o.png");
  ASSERT_TRUE(PbmWrite(pagePath, TwoColumnPage(), error)) << error;
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool reads it.
  std::ofstream(zonePath) << "300 300 1200 2700\n1312 300 2212 2700\n";
  int status = 0;
  const std::string out = RunTool(pagePath + " --zones " + zonePath + " -o " + png, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("zone 1 (300 300 1200 2700): order 1, kind 1 text"), std::string::npos) << out;
  EXPECT_NE(out.find("zone 2 (1312 300 2212 2700): order 2, kind 1 text"), std::string::npos) << out;
  EXPECT_NE(out.find("lines 30"), std::string::npos) << out;
  std::ifstream drawn(png, std::ios::binary);
  char magic[8] = {};
  drawn.read(magic, 8);
  // A PNG file starts with one non-text byte, followed by these three letters.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  for (const std::string& p : {pagePath, zonePath, png}) std::remove(p.c_str());
}

void Fill(PbmImage& page, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) page.bits[y * page.RowBytes() + x / 8] |= 0x80 >> (x % 8);
}

// Three columns of 60 lines under a running header at the top left and a
// page number at the top right, smaller than the body text. The header's one line has descenders whose
// tails thin to two pixels a row between thicker ends, as a light face's
// do: the rows stay inked, so the line is one line and not four.
PbmImage HeaderOverThreeColumnsPage() {
  PbmImage page = BlankLetterPage();
  for (int col = 0; col < 3; ++col)
    for (int line = 0; line < 60; ++line)
      for (int x = 285 + 506 * col; x < 745 + 506 * col; x += 70)
        Fill(page, x, 285 + 45 * line, x + 60, 309 + 45 * line);
  for (int x = 285; x < 620; x += 70) Fill(page, x, 140, x + 60, 158);
  for (int y = 158; y < 165; ++y) Fill(page, 400, y, 402, y + 1), Fill(page, 500, y, 501, y + 1);
  for (int y : {159, 161, 163}) Fill(page, 396, y, 404, y + 1);
  Fill(page, 2196, 140, 2271, 158);
  return page;
}

TEST(LayoutTool, AOneLineHeaderWithThinDescendersIsMeasuredAsOneLineAndMarked) {
  std::string error;
  const std::string pagePath = TempPath("page3.pbm"), zonePath = TempPath("zones3.txt");
  ASSERT_TRUE(PbmWrite(pagePath, HeaderOverThreeColumnsPage(), error)) << error;
  std::ofstream(zonePath) << "285 285 745 3014\n791 285 1251 3014\n1297 285 1757 3014\n"
                             "285 115 620 184\n2196 115 2271 184\n";
  int status = 0;
  const std::string out = RunTool(pagePath + " --zones " + zonePath, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("lines 1, size"), std::string::npos) << out;
  EXPECT_NE(out.find("zone 4 (285 115 620 184): order 4, kind 5 HL"), std::string::npos) << out;
  EXPECT_NE(out.find("zone 5 (2196 115 2271 184): order 5, kind 7 HR"), std::string::npos) << out;
  for (const std::string& p : {pagePath, zonePath}) std::remove(p.c_str());
}

TEST(LayoutTool, BadZonesAndBadInputAreAnsweredNotCrashedOn) {
  std::string error;
  const std::string pagePath = TempPath("page2.pbm"), zonePath = TempPath("zones2.txt");
  ASSERT_TRUE(PbmWrite(pagePath, TwoColumnPage(), error)) << error;
  // A repeated zone, one without area and one nested in another: the numbering must still reach 4.
  std::ofstream(zonePath) << "300 300 1200 2700\n300 300 1200 2700\n500 500 500 500\n400 400 1000 1000\n";
  int status = 0;
  std::string out = RunTool(pagePath + " --zones " + zonePath, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("order 4"), std::string::npos) << out;
  RunTool(pagePath + " --zones " + TempPath("missing.txt"), status);
  EXPECT_NE(status, 0);
  RunTool(TempPath("missing.pbm"), status);
  EXPECT_NE(status, 0);
  RunTool("", status);
  EXPECT_NE(status, 0);
  for (const std::string& p : {pagePath, zonePath}) std::remove(p.c_str());
}

}  // namespace
}  // namespace tvk
