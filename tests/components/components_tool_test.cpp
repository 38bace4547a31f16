// tarvisk-image components on rendered pages: the printed components agree
// with the breadth-first labeller and with Leptonica's pixConnComp, for both
// connectivities; bad usage and unreadable input fail with a message.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/components/reference.h"
#include "tests/support/shell.h"
#include "tests/support/testbench.h"
#include "tests/support/tool_fixture.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;
using reference::Component;
using testbench::Shell;
using testbench::ShellResult;

// The path in single quotes for the shell.
std::string Quoted(const fs::path& p) {
  std::string q(1, '\'');
  q.append(p.string()).push_back('\'');
  return q;
}

// The first number is the component count, followed by five numbers for each component, so "1 4 2
// 6 3 5" is one box from (4,2) to (6,3) with 5 pixels. Text that starts with no number leaves
// count at 0 and the stream failed, which the check below reports. Sorting frees the comparison
// from the order of printing.
std::vector<Component> Parse(const std::string& text) {
  std::istringstream in(text);
  size_t count = 0;
  in >> count;
  std::vector<Component> out(count);
  for (Component& c : out) in >> c.x0 >> c.y0 >> c.x1 >> c.y1 >> c.pixels;
  EXPECT_FALSE(in.fail()) << "malformed output";
  std::sort(out.begin(), out.end());
  return out;
}

// Leptonica's components of the same page: boxes and pixel counts.
std::vector<Component> Leptonica(const PbmImage& pbm, int connectivity) {
  PIX* pix = pixCreate(pbm.width, pbm.height, 1);
  const size_t rb = pbm.RowBytes();
  // PBM packs eight pixels to a byte, leftmost in the top bit: x = 10 is byte 1 under mask 0x80 >>
  // 2 = 0x20.
  for (int32_t y = 0; y < pbm.height; ++y)
    for (int32_t x = 0; x < pbm.width; ++x)
      if (pbm.bits[y * rb + x / 8] & (0x80 >> (x % 8))) pixSetPixel(pix, x, y, 1);
  PIXA* pixa = nullptr;
  BOXA* boxa = pixConnComp(pix, &pixa, connectivity);
  std::vector<Component> out;
  for (l_int32 i = 0; i < boxaGetCount(boxa); ++i) {
    l_int32 x, y, w, h, n = 0;
    boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
    // A clone shares the image and adds a reference, so the pixDestroy below drops that reference
    // alone and pixa keeps its own.
    PIX* part = pixaGetPix(pixa, i, L_CLONE);
    pixCountPixels(part, &n, nullptr);
    pixDestroy(&part);
    // Component holds inclusive corners: x = 5 with w = 3 ends at 7.
    out.push_back({x, y, x + w - 1, y + h - 1, n});
  }
  boxaDestroy(&boxa);
  pixaDestroy(&pixa);
  pixDestroy(&pix);
  std::sort(out.begin(), out.end());
  return out;
}

using ComponentsTool = testbench::ToolTest;

TEST_F(ComponentsTool, AgreesWithBreadthFirstAndLeptonica) {
  for (int dpi : {200, 300, 400}) {
    const PbmImage pbm =
        testbench::RenderTextPage(17 * dpi / 2, 3 * dpi / 2, 10 * dpi / 72, static_cast<uint32_t>(dpi + 1));
    const std::string path = (dir_ / "page.pbm").string();
    std::string error;
    ASSERT_TRUE(PbmWrite(path, pbm, error)) << error;
    // Frame 0 keeps the reference coordinates equal to the page coordinates the tool prints.
    const testbench::WordImage img = testbench::FromPbm(pbm, 0);
    for (int connectivity : {4, 8}) {
      const ShellResult r =
          Shell(Tool() + " components --connectivity " + std::to_string(connectivity) + " " + Quoted(path));
      ASSERT_EQ(r.status, 0) << r.out;
      const auto got = Parse(r.out);
      const std::string what = std::to_string(dpi) + " dpi, " + std::to_string(connectivity);
      EXPECT_EQ(got, reference::BreadthFirst(img, connectivity == 8)) << what;
      EXPECT_EQ(got, Leptonica(pbm, connectivity)) << what;
    }
  }
}

TEST_F(ComponentsTool, BadUsageAndInput) {
  const std::string missing = Quoted(dir_ / "missing.pbm");
  // The file is missing here too, so status 2 instead of 1 shows that the connectivity is rejected
  // before the input's failure counts.
  EXPECT_EQ(Shell(Tool() + " components --connectivity 6 " + missing).status, 2);
  const ShellResult r = Shell(Tool() + " components " + missing);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("tarvisk-image:"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tvk
