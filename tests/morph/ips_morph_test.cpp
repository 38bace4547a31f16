// The imaging library's template erosion and dilation and its run-length
// filters against the naive references, on random images with white
// margins and on a rendered page; the 1 x 1 rules, the compiled-code path's
// strip and tail handling, and the refused arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/morph/morph_reference.h"
#include "tests/support/testbench.h"
#include "tvk/ipsmorph.h"

namespace tvk {
namespace {

using morphref::Template;
using testbench::WordImage;

// Runs the erosion, dilation and run-length filter kernels on framed bitmaps and compares them
// pixel by pixel with slow reference versions or hand-worked rows. Two thin wrappers, one for the
// template kernels and one for the filters, turn images into the long raw argument lists, so a
// test states just what it varies. Random inputs come from fixed seeds, and frames are cleared
// before a kernel runs, because the references and the frame checks count on white surroundings.
// Tests of refused arguments or caller-owned buffers call the library directly.
IpsStatus Apply(IpsContext* ctx, bool erode, WordImage& dst, const WordImage& src, const Template& t,
                IpsStrelRoutine code = nullptr) {
  auto* fn = erode ? IpsErode : IpsDilate;
  return fn(ctx, dst.Bits(), src.Bits(), code, nullptr, src.FullWidth(), src.FullHeight(), src.stride,
            dst.stride, 4, 0, t.columns, t.rows, t.anchorX, t.anchorY, t.cells.data());
}

// Cell values are 0 for ignore, 1 for hit and 2 for miss. Misses are drawn for erosion only. The
// anchor lies inside the template, since it is taken modulo the size just drawn.
Template RandomTemplate(std::mt19937& rng, bool withMisses) {
  Template t;
  t.columns = 1 + static_cast<int32_t>(rng() % 7);
  t.rows = 1 + static_cast<int32_t>(rng() % 7);
  t.anchorX = static_cast<int32_t>(rng() % t.columns);
  t.anchorY = static_cast<int32_t>(rng() % t.rows);
  for (int i = 0; i < t.columns * t.rows; ++i)
    t.cells.push_back(static_cast<uint8_t>(rng() % (withMisses ? 3 : 2)));
  // A single cell of 0 or 2 follows special rules that the naive references are not compared with
  // here, so a 1 x 1 template is forced to a hit; OneByOneTemplates covers the rest.
  if (t.columns * t.rows == 1) t.cells[0] = 1;
  return t;
}

TEST(IpsMorph, PerCellPathAgreesWithNaiveReferenceOnRandomImages) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(107);
  for (int iter = 0; iter < 300; ++iter) {
    WordImage src(1 + static_cast<int32_t>(rng() % 120), 1 + static_cast<int32_t>(rng() % 60));
    testbench::FillRandom(src, rng, 0.3 + 0.4 * (rng() % 2));
    testbench::ClearFrame(src);
    for (bool erode : {true, false}) {
      const Template t = RandomTemplate(rng, erode);
      WordImage dst(src.width, src.height);
      // Random old content exposes an inner pixel the kernel fails to write; a blank destination
      // would hide it wherever the right answer is white.
      testbench::FillRandom(dst, rng);
      testbench::ClearFrame(dst);  // the kernel must write every inner pixel and nothing else
      // Alternate iterations switch the flag, and both settings must give the same pixels.
      ctx.mmx = iter % 2;
      ASSERT_EQ(Apply(&ctx, erode, dst, src, t), kIpsOk);
      const WordImage want = erode ? morphref::NaiveErode(src, t) : morphref::NaiveDilate(src, t);
      ASSERT_TRUE(morphref::InnerEqual(dst, want)) << "iter " << iter << (erode ? " erode" : " dilate");
      ASSERT_TRUE(morphref::FrameWhite(dst)) << "iter " << iter;
    }
  }
}

TEST(IpsMorph, PerCellPathAgreesOnRenderedPage) {
  IpsContext ctx = testbench::MallocContext();
  const WordImage page = testbench::FromPbm(testbench::RenderTextPage(300, 200, 18, 5));
  std::mt19937 rng(9);
  for (int iter = 0; iter < 6; ++iter)
    for (bool erode : {true, false}) {
      const Template t = RandomTemplate(rng, erode);
      WordImage dst(page.width, page.height);
      ASSERT_EQ(Apply(&ctx, erode, dst, page, t), kIpsOk);
      ASSERT_TRUE(
          morphref::InnerEqual(dst, erode ? morphref::NaiveErode(page, t) : morphref::NaiveDilate(page, t)));
    }
}

TEST(IpsMorph, OneByOneTemplates) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(1);
  // The destination's old content differs from the source, so keeping it can be told apart from
  // copying or inverting the source.
  WordImage src(50, 20), before(50, 20);
  testbench::FillRandom(src, rng);
  testbench::ClearFrame(src);
  testbench::FillRandom(before, rng);
  struct Case {
    const char* why;
    bool erode;
    uint8_t cell;
    int32_t anchor;
    int expect;
  };  // 0 copy, 1 keep, 2 invert
  // Anchors 5 and 3 lie outside a 1 x 1 template, yet the expected pixels are not shifted: the
  // anchor has no effect at this size. A miss is the asymmetric case, inverting under erosion but
  // leaving the destination alone under dilation.
  const Case cases[] = {
      {"erode hit copies", true, 1, 0, 0},   {"dilate hit copies", false, 1, 5, 0},
      {"erode ignore keeps", true, 0, 0, 1}, {"dilate ignore keeps", false, 0, 0, 1},
      {"erode miss inverts", true, 2, 3, 2}, {"dilate miss keeps", false, 2, 0, 1},
  };
  for (const Case& c : cases) {
    WordImage dst = before;
    Template t{1, 1, c.anchor, c.anchor, {c.cell}};
    ASSERT_EQ(Apply(&ctx, c.erode, dst, src, t), kIpsOk) << c.why;
    for (int32_t y = 0; y < src.height; ++y)
      for (int32_t x = 0; x < src.width; ++x) {
        const uint32_t want = c.expect == 0   ? src.Get(x, y)
                              : c.expect == 1 ? before.Get(x, y)
                                              : 1 - src.Get(x, y);
        ASSERT_EQ(dst.Get(x, y), want) << c.why;
      }
  }
}

TEST(IpsMorph, SpecExamplesOnARun) {
  IpsContext ctx = testbench::MallocContext();
  WordImage src(20, 1);
  for (int x = 5; x < 10; ++x) src.Set(x, 0, 1);
  src.Set(0, 0, 1);  // the pixel left of column 0 counts as white
  const Template t{3, 1, 1, 0, {1, 1, 1}};
  WordImage eroded(20, 1), dilated(20, 1);
  ASSERT_EQ(Apply(&ctx, true, eroded, src, t), kIpsOk);
  ASSERT_EQ(Apply(&ctx, false, dilated, src, t), kIpsOk);
  for (int x = 0; x < 20; ++x) {
    // The run covers 5 to 9. Erosion needs both neighbours black, which leaves 6 to 8, and the
    // lone pixel at 0 goes because its left neighbour is white.
    EXPECT_EQ(eroded.Get(x, 0), x >= 6 && x <= 8 ? 1u : 0u) << x;
    // Dilation widens the run to 4 to 10, and the pixel at 0 spreads to 1 while its left half
    // falls outside the image.
    EXPECT_EQ(dilated.Get(x, 0), (x >= 4 && x <= 10) || x <= 1 ? 1u : 0u) << x;
  }
  // With no cell to test, erosion holds everywhere and gives black, while dilation has nothing to
  // spread and gives white. The check below packs both into one number: 1 * 2 + 0 = 2.
  const Template empty{2, 2, 0, 0, {0, 0, 0, 0}};
  ASSERT_EQ(Apply(&ctx, true, eroded, src, empty), kIpsOk);
  ASSERT_EQ(Apply(&ctx, false, dilated, src, empty), kIpsOk);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(eroded.Get(x, 0) * 2 + dilated.Get(x, 0), 2u) << x;
}

// A hand-written routine for the vertical 1 x 3 erosion template under the
// compiled-code contract: one word column, reading one row above and below.
void ErodeVertical3(const uint8_t* src, uint8_t* dst, intptr_t srcStride, intptr_t dstStride,
                    const uint8_t* dstEnd, uint32_t*) {
  // The loop ends on equality, so dstEnd must be a whole number of destination strides from dst.
  // There is no row count, and the routine handles a single column of 32 pixels per call.
  for (; dst != dstEnd; dst += dstStride, src += srcStride) {
    uint32_t a, b, c;
    std::memcpy(&a, src - srcStride, 4);
    std::memcpy(&b, src, 4);
    std::memcpy(&c, src + srcStride, 4);
    // One AND erodes 32 pixels at once: a bit survives only if it is set in the rows above, at and
    // below. Pixels do not mix sideways, so the bit order within the word does not matter.
    a &= b & c;
    std::memcpy(dst, &a, 4);
  }
}

TEST(IpsMorph, CompiledPathRunsStripsAndClearsTails) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(40);
  WordImage src(40, 150);  // two word columns, three strips (64, 64, 22 rows)
  testbench::FillRandom(src, rng, 0.8);
  testbench::ClearFrame(src);
  const Template t{1, 3, 0, 1, {1, 1, 1}};
  WordImage viaCode(40, 150), perCell(40, 150);
  ASSERT_EQ(Apply(&ctx, true, viaCode, src, t, ErodeVertical3), kIpsOk);
  ASSERT_EQ(Apply(&ctx, true, perCell, src, t), kIpsOk);
  EXPECT_TRUE(morphref::InnerEqual(viaCode, perCell));
  // Two words hold 64 pixels and the image uses 40, so the routine also writes 24 pixels of the
  // right frame, which the library has to whiten afterwards.
  EXPECT_TRUE(morphref::FrameWhite(viaCode));  // the 24 pixels after column 39 were cleared
  IpsContext* none = nullptr;
  // A missing context on the compiled path is reported as lack of memory, not as a bad argument.
  EXPECT_EQ(Apply(none, true, viaCode, src, t, ErodeVertical3), kIpsNoMemory);
}

TEST(IpsMorph, RefusedArguments) {
  IpsContext ctx = testbench::MallocContext();
  WordImage src(10, 10), dst(10, 10);
  const uint8_t cells[4] = {1, 1, 1, 1};
  // Each call here spoils one argument: this one has zero columns, the next a destination stride
  // of 0, then routine data without a routine, and last a full width of 60, less than the two
  // 32-pixel frame sides together.
  EXPECT_EQ(IpsErode(&ctx, dst.Bits(), src.Bits(), nullptr, nullptr, 74, 74, src.stride, dst.stride, 4, 0, 0,
                     2, 0, 0, cells),
            kIpsBadArgument);
  EXPECT_EQ(IpsDilate(&ctx, dst.Bits(), src.Bits(), nullptr, nullptr, 74, 74, src.stride, 0, 4, 0, 2, 2, 0, 0,
                      cells),
            kIpsBadArgument);
  EXPECT_EQ(IpsErode(&ctx, dst.Bits(), src.Bits(), nullptr, cells, 74, 74, src.stride, dst.stride, 4, 0, 2, 2,
                     0, 0, cells),
            kIpsBadArgument);
  EXPECT_EQ(IpsErode(&ctx, dst.Bits(), src.Bits(), nullptr, nullptr, 60, 74, src.stride, dst.stride, 4, 0, 2,
                     2, 0, 0, cells),
            kIpsBadArgument);
}

// ---- Run-length filters --------------------------------------------------

IpsStatus Filter(IpsContext* ctx, bool vertical, WordImage& dst, const WordImage& src, int colour,
                 int outside, int32_t min, int32_t max, int mode) {
  // The vertical filter takes two optional work buffers and the horizontal one takes one. All are
  // passed as null with size 0, which both accept.
  if (vertical)
    return IpsRunFilterV(ctx, nullptr, 0, nullptr, 0, src.Bits(), src.FullWidth(), src.FullHeight(),
                         src.stride, dst.stride, colour, outside, min, max, mode, dst.Bits());
  return IpsRunFilterH(ctx, nullptr, 0, src.Bits(), src.FullWidth(), src.FullHeight(), src.stride, dst.stride,
                       colour, outside, min, max, mode, dst.Bits());
}

TEST(IpsRunFilter, BothDirectionsAgreeWithNaiveReference) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(109);
  for (int iter = 0; iter < 200; ++iter) {
    WordImage src(1 + static_cast<int32_t>(rng() % 130), 1 + static_cast<int32_t>(rng() % 90));
    testbench::FillRandom(src, rng, 0.2 + 0.15 * (rng() % 5));
    testbench::ClearFrame(src);
    const bool vertical = rng() % 2;
    const int colour = rng() % 2, outside = rng() % 2, mode = rng() % 2;
    // The maximum is drawn as an offset from the minimum, so the range is never reversed, though
    // it may hold a single length or start at 0.
    const int32_t min = static_cast<int32_t>(rng() % 4), max = min + static_cast<int32_t>(rng() % 6);
    const WordImage want = morphref::NaiveRunFilter(src, vertical, colour, outside, min, max, mode);
    const std::string what = "iter " + std::to_string(iter);
    // Filtering works on a copy, as the untouched source is needed again for the separate
    // destination.
    WordImage inPlace = src;
    ASSERT_EQ(Filter(&ctx, vertical, inPlace, inPlace, colour, outside, min, max, mode), kIpsOk) << what;
    ASSERT_TRUE(morphref::InnerEqual(inPlace, want)) << what << (vertical ? " vertical" : " horizontal");
    ASSERT_TRUE(morphref::FrameWhite(inPlace)) << what;
    WordImage separate(src.width, src.height);
    if (!vertical)  // a separate horizontal destination holds the colour opposite to the runs
      for (int32_t y = 0; y < src.height; ++y)
        for (int32_t x = 0; x < src.width; ++x) separate.Set(x, y, 1 - colour);
    ASSERT_EQ(Filter(&ctx, vertical, separate, src, colour, outside, min, max, mode), kIpsOk) << what;
    ASSERT_TRUE(morphref::InnerEqual(separate, want)) << what << " separate";
    ASSERT_TRUE(morphref::FrameWhite(separate)) << what;
  }
}

TEST(IpsRunFilter, GapFillingEdgeCases) {
  IpsContext ctx = testbench::MallocContext();
  // Row: white gap of 2 at the start, black 3, gap 3, black 2, gap 4, black 1, rest white.
  const char* row = "..###...##....#.....";
  WordImage src(20, 1);
  for (int x = 0; x < 20; ++x) src.Set(x, 0, row[x] == '#');
  struct Case {
    const char* why;
    int outside;
    const char* want;
  };
  // White runs of 1 to 3 pixels turn black. The gap of 3 is filled and the gap of 4 stays. The
  // start gap of 2 counts as longer when the outside is white, but is exactly 2 when it is black;
  // the end gap of 5 is too long either way.
  const Case cases[] = {
      {"gaps at the row ends continue beyond it", 0, "..########....#....."},
      {"outside black: the 2-pixel start gap is filled", 1, "##########....#....."},
  };
  for (const Case& c : cases) {
    WordImage img = src;
    ASSERT_EQ(Filter(&ctx, false, img, img, 0, c.outside, 1, 3, 1), kIpsOk);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(img.Get(x, 0), c.want[x] == '#' ? 1u : 0u) << c.why << " at " << x;
  }
  WordImage blank(20, 1);
  // The maximum is one short of the blank row's gap, so even this widest range must leave the row
  // white.
  ASSERT_EQ(Filter(&ctx, false, blank, blank, 0, 0, 1, 131070, 1), kIpsOk);  // its gap is 131071 long
  EXPECT_TRUE(morphref::InnerEqual(blank, WordImage(20, 1)));
}

TEST(IpsRunFilter, FullRunBufferAndSizes) {
  IpsContext ctx = testbench::MallocContext();
  WordImage img(40, 3);
  for (int x = 0; x < 40; x += 2) img.Set(x, 1, 1);  // 20 runs in row 1
  // Room for 11 pairs against 20 runs in row 1: the array fills before the row ends, and the
  // filter must report that instead of writing past it.
  int32_t runs[2 * 11];
  EXPECT_EQ(IpsRunFilterH(&ctx, runs, sizeof runs, img.Bits(), img.FullWidth(), img.FullHeight(), img.stride,
                          img.stride, 1, 0, 1, 1, 0, img.Bits()),
            kIpsRunArrayFull);
  int32_t runBytes = 0, stripBytes = 0, stripStride = 0;
  ASSERT_EQ(IpsRunFilterSizes(&ctx, 104, 300, 2, &runBytes, &stripBytes, &stripStride), kIpsOk);
  // The expected run array is 118 * 8 + 24 = 968 bytes, and the strip is 3840 bytes, 96 times its
  // stride of 40.
  EXPECT_EQ(runBytes, 118 * 8 + 24);
  EXPECT_EQ(stripStride, 40);
  EXPECT_EQ(stripBytes, 10 * 384);
  EXPECT_EQ(IpsRunFilterSizes(&ctx, 104, 300, 3, &runBytes, &stripBytes, &stripStride), kIpsBadArgument);
  // Modes 0 and 1 are used elsewhere in these tests; 2 is the first value above them and is
  // refused.
  EXPECT_EQ(IpsRunFilterH(&ctx, nullptr, 0, img.Bits(), img.FullWidth(), img.FullHeight(), img.stride,
                          img.stride, 0, 0, 1, 1, 2, img.Bits()),
            kIpsBadArgument);
}

}  // namespace
}  // namespace tvk
