// Skew detection against an independent rotator: pages rendered by the test
// bench are rotated by ImageMagick (convert -rotate, clockwise for positive
// degrees, so lines fall to the right and the measured angle is negative;
// it enlarges the canvas to hold the turned page, which moves the text but
// leaves its slope) by known angles at 200, 300 and 400 dpi and measured;
// deskewing then measuring again gives about 0. Also the blank page, the cancel callback
// (work arrays freed, status 14), and the rotation's own rules.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;
using testbench::WordImage;

double Degrees(int32_t units) { return units * 180.0 / 16384.0; }

IpsStatus Detect(IpsContext* ctx, WordImage& page, int32_t& angle, int32_t& confidence,
                 int32_t sampling = 4) {
  return IpsSkewDetect(ctx, page.Bits(), page.FullWidth(), page.FullHeight(), page.stride, sampling, &angle,
                       &confidence, 0, 0);
}

// The page rotated by ImageMagick, thresholded back to 1 bit.
WordImage Rotated(const PbmImage& page, double degrees) {
  const fs::path dir = fs::temp_directory_path() / ("tvk-skew-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error;
  EXPECT_TRUE(PbmWrite((dir / "in.pbm").string(), page, error)) << error;
  char command[512];
  std::snprintf(command, sizeof command,
                "convert '%s' -background white -rotate %.2f -threshold 50%% '%s' 2>&1",
                (dir / "in.pbm").c_str(), degrees, (dir / "out.pbm").c_str());
  EXPECT_EQ(std::system(command), 0) << command;
  PbmImage out;
  EXPECT_TRUE(PbmRead((dir / "out.pbm").string(), out, error)) << error;
  fs::remove_all(dir);
  return testbench::FromPbm(out, 32);
}

TEST(IpsSkew, RotatedPagesAreMeasuredAndStraightened) {
  ASSERT_EQ(std::system("convert -version 2>/dev/null | grep -q ImageMagick"), 0)
      << "ImageMagick's convert is the reference rotator: install it with scripts/setup.sh";
  IpsContext ctx = testbench::MallocContext();
  struct Case {
    int dpi;
    double degrees;
  };
  // Letter pages of 11-point text (about 40 lines). One slope unit is about
  // 0.056 degree. The measure compares rows two apart along each sampled
  // line, so the sampled lines must come close enough to hit the thin edge
  // bands of the type: every fourth row at 300 dpi and above, every second
  // at 200 dpi (every fourth there leaves the maximum up to 0.12 degree off).
  const Case cases[] = {{200, -9.5}, {200, -8.5}, {200, -5.3}, {200, 2.1},  {200, 3.7},
                        {200, 9.5},  {300, 9.5},  {300, -4.4}, {400, -9.5}, {400, 0.3}};
  int lastDpi = 0;
  PbmImage page;
  for (const Case c : cases) {
    if (c.dpi != lastDpi) page = testbench::RenderTextPage(17 * c.dpi / 2, 11 * c.dpi, 11 * c.dpi / 72, 3);
    lastDpi = c.dpi;
    WordImage img = Rotated(page, c.degrees);
    int32_t angle = 0, confidence = 0;
    const int32_t sampling = c.dpi < 300 ? 2 : 4;
    ASSERT_EQ(Detect(&ctx, img, angle, confidence, sampling), kIpsOk);
    EXPECT_NEAR(Degrees(angle), -c.degrees, 0.1) << c.dpi << " dpi, " << c.degrees << " degrees";
    EXPECT_GT(confidence, 0);
    ASSERT_EQ(
        IpsDeskewRotate(&ctx, img.Bits(), img.FullWidth(), img.FullHeight(), img.stride, angle, 1, 0, 0, 0),
        kIpsOk);
    ASSERT_EQ(Detect(&ctx, img, angle, confidence, sampling), kIpsOk);
    // The rotation's vertical shear is the sine of the angle, not its
    // tangent, which leaves lines up to 0.13 degree at 9.5 degrees; with the
    // measuring error this allows 0.25.
    EXPECT_NEAR(Degrees(angle), 0.0, 0.25) << "after deskew: " << c.dpi << " dpi, " << c.degrees;
  }
}

// Bars 12 rows thick whose edges step one row every 100 (or 50) columns: the
// coarse slope from the tracked edges within two units, and the refined angle,
// against the exact slope (1/1024 row per pixel) and its arctangent.
TEST(IpsSkew, SteppedBarsGiveTheirSlope) {
  IpsContext ctx = testbench::MallocContext();
  for (const int32_t run : {0, 100, -100, 50, -50}) {
    WordImage page(1400, 1000, 1, 32);
    for (int32_t base = 150; base < 850; base += 40)
      for (int32_t x = 0; x < 1400; ++x) {
        const int32_t y0 = base + (run == 0 ? 0 : x / run);
        for (int32_t y = y0; y < y0 + 12; ++y) page.Set(x, y, 1);
      }
    const double slope = run == 0 ? 0.0 : 1024.0 / run;
    int32_t coarse = 0;
    ASSERT_EQ(IpsSkewCoarse(&ctx, page.Bits(), page.width, page.height, page.stride, 10, &coarse), kIpsOk);
    EXPECT_NEAR(coarse, slope, 2.0) << "one row every " << run << " columns";
    int32_t angle = 0, confidence = 0;
    ASSERT_EQ(Detect(&ctx, page, angle, confidence), kIpsOk);
    EXPECT_NEAR(angle, -std::atan(slope / 1024) * 16384 / M_PI, 6.0) << "one row every " << run << " columns";
    EXPECT_GT(confidence, 0);
  }
}

TEST(IpsSkew, BlankPageGivesZeroAngleAndConfidence) {
  IpsContext ctx = testbench::MallocContext();
  WordImage blank(1200, 900, 1, 32);
  int32_t angle = 5, confidence = 5;
  EXPECT_EQ(Detect(&ctx, blank, angle, confidence), kIpsOk);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(confidence, 0);
  EXPECT_EQ(IpsSkewDetect(&ctx, blank.Bits(), blank.FullWidth(), blank.FullHeight(), blank.stride, 4, &angle,
                          &confidence, 300, 0),
            kIpsBadArgument);
}

// The refinement's cancel: status 14, angle and confidence 0, and (checked
// by the leak sanitizer and the counting allocator) its arrays freed.
TEST(IpsSkew, CancelledRefinementFreesItsArraysAndAnswers14) {
  static int live = 0;
  IpsContext ctx = testbench::MallocContext();
  ctx.alloc[0] = [](size_t n, int, void*) -> void* {
    ++live;
    return std::malloc(n);
  };
  ctx.calloc[0] = [](size_t n, size_t s, int, void*) -> void* {
    ++live;
    return std::calloc(n, s);
  };
  ctx.free[0] = [](void* p, int, void*) {
    if (p) --live;
    std::free(p);
  };
  ctx.progress = [](void*) { return 7; };
  WordImage page = testbench::FromPbm(testbench::RenderTextPage(1200, 900, 46, 1), 32);
  int32_t angle = 9, confidence = 9;
  EXPECT_EQ(IpsSkewRefine(&ctx, page.Bits(), page.width, page.height, page.stride, 4, -32, 32, &angle,
                          &confidence, 0, 0),
            kIpsCancelled);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(confidence, 0);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(Detect(&ctx, page, angle, confidence), kIpsCancelled);
  EXPECT_EQ(
      IpsDeskewRotate(&ctx, page.Bits(), page.FullWidth(), page.FullHeight(), page.stride, 300, 1, 0, 0, 0),
      kIpsCancelled);
  EXPECT_EQ(live, 0);
}

TEST(IpsDeskew, AngleRangeTinyAnglesAndTheCentre) {
  IpsContext ctx = testbench::MallocContext();
  WordImage img(301, 201, 1, 32);
  img.Set(150, 100, 1);
  const auto before = img.store;
  EXPECT_EQ(IpsDeskewRotate(&ctx, img.Bits(), img.FullWidth(), img.FullHeight(), img.stride, 911, 1, 0, 0, 0),
            kIpsDeskewAngle);
  EXPECT_EQ(
      IpsDeskewRotate(&ctx, img.Bits(), img.FullWidth(), img.FullHeight(), img.stride, -911, 1, 0, 0, 0),
      kIpsDeskewAngle);
  EXPECT_EQ(IpsDeskewRotate(&ctx, img.Bits(), img.FullWidth(), img.FullHeight(), img.stride, 0, 16, 0, 0, 0),
            kIpsBadDepth);
  EXPECT_EQ(IpsDeskewRotate(&ctx, img.Bits(), img.FullWidth(), img.FullHeight(), img.stride, 0, 1, 0, 0, 0),
            kIpsOk);
  EXPECT_EQ(img.store, before) << "a doubled sine below 3 leaves the image alone";
  for (int32_t angle : {910, -910, 300, -45}) {
    WordImage one(301, 201, 1, 32);
    one.Set(150, 100, 1);
    ASSERT_EQ(
        IpsDeskewRotate(&ctx, one.Bits(), one.FullWidth(), one.FullHeight(), one.stride, angle, 1, 0, 0, 0),
        kIpsOk);
    int found = 0;
    for (int32_t y = 99; y <= 101; ++y)
      for (int32_t x = 149; x <= 151; ++x) found += static_cast<int>(one.Get(x, y));
    EXPECT_EQ(found, 1) << "angle " << angle << ": the centre pixel stays within one pixel";
  }
  // Positive angles move the right half down; white enters at depth 8 as all ones.
  WordImage bar(200, 60, 1, 32);
  for (int32_t x = 0; x < 200; ++x) bar.Set(x, 30, 1);
  ASSERT_EQ(IpsDeskewRotate(&ctx, bar.Bits(), bar.FullWidth(), bar.FullHeight(), bar.stride, 500, 1, 0, 0, 0),
            kIpsOk);
  int32_t leftRow = -1, rightRow = -1;
  for (int32_t y = 0; y < 60; ++y) {
    if (bar.Get(5, y)) leftRow = y;
    if (bar.Get(194, y)) rightRow = y;
  }
  EXPECT_LT(leftRow, rightRow);
  WordImage grey(64, 64, 8, 32);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) grey.Set(x, y, 200);
  ASSERT_EQ(
      IpsDeskewRotate(&ctx, grey.Bits(), grey.FullWidth(), grey.FullHeight(), grey.stride, 800, 8, 0, 0, 0),
      kIpsOk);
  EXPECT_EQ(grey.Get(63, 0), 255u) << "the top right corner comes from outside the image";
  EXPECT_EQ(grey.Get(32, 32), 200u);
}

// Rotation written pixel by pixel from the mapping: output (x, y) reads the
// source at (x + h(i), row of segment j(x)), i the row's index in processing
// order (from the bottom for negative angles). In the stroke-keeping mode a
// piece (a segment's columns within one 32-pixel output word) is read one
// pixel further left when one of its pixels and a neighbour are ink in their
// source row and the source row before it but white in the previous output
// row. The page is 1-bit; pixelsPerWord gives the words of a deeper image.
WordImage NaiveDeskew(IpsContext* ctx, const WordImage& src, int32_t angle, bool keep,
                      int32_t pixelsPerWord = 32) {
  const int32_t w = src.width, h = src.height;
  int32_t sine = 0;
  IpsSinFx(ctx, angle, &sine);
  const int64_t a = 2 * int64_t{std::abs(sine)};
  const int64_t q = (int64_t{1} << 28) / a, n = q >> 12, f = q % 4096;
  std::vector<int32_t> segment(w);
  for (int64_t x = 0, j = 0, e = 0; x < w; ++j) {
    const int64_t len = e < 0 ? n + 1 : n;
    e += e < 0 ? 4096 - f : -f;
    for (int64_t k = 0; k < len && x < w; ++k) segment[x++] = static_cast<int32_t>(j);
  }
  const int64_t bigB = (w / 2 * a + 32768) >> 16, h0 = -((h / 2 * a + 32768) >> 16);
  const int32_t dir = angle < 0 ? -1 : 1;
  auto at = [&](const WordImage& img, int64_t x, int64_t y) {
    return x >= 0 && x < w && y >= 0 && y < h &&
           img.Get(static_cast<int32_t>(x), static_cast<int32_t>(y)) != 0;
  };
  WordImage out(w, h, 1, src.frame);
  for (int32_t i = 0; i < h; ++i) {
    const int32_t y = dir > 0 ? i : h - 1 - i;
    const int64_t shift = h0 + ((int64_t{i} * a) >> 16);
    auto sourceRow = [&](int32_t x) { return y + dir * (bigB - segment[x]); };
    for (int32_t x0 = 0; x0 < w;) {
      int32_t x1 = x0;  // the piece: same segment, same output word
      while (x1 + 1 < w && segment[x1 + 1] == segment[x0] && (x1 + 1) % pixelsPerWord != 0) ++x1;
      const int64_t sr = sourceRow(x0);
      auto broken = [&](int64_t x) {
        return at(src, x + shift, sr) && at(src, x + shift, sr - dir) && !at(out, x, y - dir);
      };
      bool left = false;
      for (int32_t x = x0; keep && i > 0 && x <= x1 && !left; ++x)
        left = broken(x) && (broken(x - 1) || broken(x + 1));
      for (int32_t x = x0; x <= x1; ++x) out.Set(x, y, at(src, x + shift - (left ? 1 : 0), sr));
      x0 = x1 + 1;
    }
  }
  return out;
}

TEST(IpsDeskew, BothModesFollowThePixelMapping) {
  IpsContext ctx = testbench::MallocContext();
  const WordImage page = testbench::FromPbm(testbench::RenderTextPage(700, 500, 22, 5), 32);
  for (int32_t angle : {260, -260, 910, -55}) {
    WordImage plain;
    for (int32_t mode : {0, 1}) {
      WordImage img = page;
      ASSERT_EQ(IpsDeskewRotate(&ctx, img.Bits(), img.FullWidth(), img.FullHeight(), img.stride, angle, 1,
                                mode, 0, 0),
                kIpsOk);
      const WordImage want = NaiveDeskew(&ctx, page, angle, mode != 0);
      int32_t wrong = 0;
      for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) wrong += img.Get(x, y) != want.Get(x, y);
      EXPECT_EQ(wrong, 0) << "mode " << mode << ", angle " << angle;
      if (mode == 0) plain = img;
      else EXPECT_NE(img.store, plain.store) << "angle " << angle << ": keeping strokes moves some pieces";
    }
  }
}

// Grey rotations follow the same mapping: ink (a clear top bit) where the
// mapped 1-bit page is black, pieces cut at the grey image's words.
TEST(IpsDeskew, GreyDepthsFollowThePixelMapping) {
  IpsContext ctx = testbench::MallocContext();
  const WordImage page = testbench::FromPbm(testbench::RenderTextPage(400, 300, 18, 7), 32);
  for (int32_t mode : {0, 1}) {
    for (int32_t depth : {2, 4, 8}) {
      const WordImage bitmap = NaiveDeskew(&ctx, page, -400, mode != 0, 32 / depth);
      WordImage grey(page.width, page.height, depth, 32);
      const uint32_t white = (1u << depth) - 1;
      for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) grey.Set(x, y, page.Get(x, y) ? white >> 1 : white);
      ASSERT_EQ(IpsDeskewRotate(&ctx, grey.Bits(), grey.FullWidth(), grey.FullHeight(), grey.stride, -400,
                                depth, mode, 0, 0),
                kIpsOk);
      int32_t wrong = 0;
      for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x)
          wrong += (grey.Get(x, y) == white >> 1) != (bitmap.Get(x, y) != 0);
      EXPECT_EQ(wrong, 0) << "depth " << depth << ", mode " << mode;
    }
  }
}

// A cancel during the rotation answers 14 and leaves the rows written so far
// rotated and the others as they were (negative angles write from the bottom).
TEST(IpsDeskew, CancelLeavesTheRowsWrittenSoFar) {
  IpsContext ctx = testbench::MallocContext();
  const WordImage page = testbench::FromPbm(testbench::RenderTextPage(600, 800, 20, 2), 32);
  for (int32_t angle : {300, -300}) {
    WordImage whole = page;
    ASSERT_EQ(IpsDeskewRotate(&ctx, whole.Bits(), whole.FullWidth(), whole.FullHeight(), whole.stride, angle,
                              1, 0, 0, 0),
              kIpsOk);
    static int calls;
    calls = 0;
    ctx.progress = [](void*) { return ++calls == 4 ? 1 : 0; };  // the table, rows 0, 256, then 512
    WordImage part = page;
    EXPECT_EQ(IpsDeskewRotate(&ctx, part.Bits(), part.FullWidth(), part.FullHeight(), part.stride, angle, 1,
                              0, 0, 0),
              kIpsCancelled);
    ctx.progress = nullptr;
    int32_t wrong = 0;
    for (int32_t i = 0; i < page.height; ++i) {
      const int32_t y = angle > 0 ? i : page.height - 1 - i;
      const WordImage& want = i < 512 ? whole : page;
      for (int32_t x = 0; x < page.width; ++x) wrong += part.Get(x, y) != want.Get(x, y);
    }
    EXPECT_EQ(wrong, 0) << "angle " << angle;
  }
}

}  // namespace
}  // namespace tvk
