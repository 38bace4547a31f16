// The page pyramid of the pipeline: built band by band, every level equals
// the raster layer's reduction of the whole page (with the thresholds of
// the class pair) bit for bit, and the finest copy equals a naive "any pixel
// of the cell is black" reduction; where the speckle filter ran, the finest
// copy only loses ink and its level-1 copy follows it; the band loop's band
// sizes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pageprep/page_pipeline.h"
#include "pageprep/prep_flags.h"
#include "pageprep/resolution.h"
#include "pageprep/speckle_filter.h"
#include "raster/rast_ops.h"
#include "raster/resample.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};

// A page buffer with 32 blank rows above and below the image.
struct TestPage {
  int32_t width, rows, stride;
  std::vector<uint8_t> store;
  TestPage(int32_t w, int32_t h, uint32_t seed) : width(w), rows(h), stride((w + 31) / 32 * 4) {
    store.assign(static_cast<size_t>(h + 64) * stride, 0);
    std::mt19937 rng(seed);
    // Patches of different ink density, so that every threshold matters.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int density = ((x / 37) * 7 + (y / 29) * 3) % 5;  // 0 .. 4 of 8
        if (static_cast<int>(rng() % 8) < density) Set(x, y);
      }
  }
  uint8_t* Row(int32_t y) { return store.data() + static_cast<size_t>(y + 32) * stride; }
  void Set(int32_t x, int32_t y) { Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
  bool Get(int32_t x, int32_t y) const {
    return y < rows && x < width && (store[static_cast<size_t>(y + 32) * stride + x / 8] & (0x80 >> (x % 8)));
  }
  PrepPageImage Image(int32_t xDpi, int32_t yDpi) {
    return PrepPageImage{Row(0), width, rows, stride, xDpi, yDpi, false, static_cast<size_t>(rows) * stride,
                         stride};
  }
};

using Bits = std::vector<std::vector<uint8_t>>;

Bits ImageBits(const RastImage* r) {
  Bits b(r->height, std::vector<uint8_t>(r->width));
  for (int32_t y = 0; y < r->height; ++y)
    for (int32_t x = 0; x < r->width; ++x) b[y][x] = static_cast<uint8_t>(RastGetImagePixel(r, x, y));
  return b;
}

struct Captured {
  Bits level[kPrepWorkCount];
  Bits finalCopyL0;  // PageCopyL0 at the end, the rules taken out
};

void Capture(int stage, void* argument) {
  auto* c = static_cast<Captured*>(argument);
  for (int id = 0; id < kPrepWorkCount; ++id)
    if (RastImage* r = PrepWorkGet(id); r && (stage == 0 || id == kWorkCopyL1)) c->level[id] = ImageBits(r);
  if (RastImage* r = PrepWorkGet(kWorkCopyL0); r && stage == 1) c->finalCopyL0 = ImageBits(r);
}

// The whole page (rows rounded up to 32) as one bitmap.
RastImage* WholePage(TestPage& page) {
  RastImage* r = RastCreate(page.stride * 8, (page.rows + 31) / 32 * 32, kFrame);
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x)
      if (page.Get(x, y)) RastSetPixel(r, x + 32, y + 32, 1);
  return r;
}

struct PairCase {
  const char* why;
  int32_t xDpi, yDpi;
  int factor;  // of the finest level on both axes (1 for the anisotropic pairs)
};

using Pyramid = testbench::StartedEngineTest;

TEST_F(Pyramid, EveryLevelEqualsTheWholePageReduction) {
  const PairCase cases[] = {{"300 dpi: reduce by 4", 300, 300, 4},
                            {"600 dpi: reduce by 8", 600, 600, 8},
                            {"200 dpi: reduce by 2", 200, 200, 2},
                            {"400 x 200: reduce by 4", 400, 200, 4},
                            {"100 dpi: the page itself", 100, 100, 1}};
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.why);
    TestPage page(1000, 1100, 7);
    Captured got;
    PagePrepObserverSet(Capture, &got);
    ASSERT_EQ(PagePrepRun(page.Image(c.xDpi, c.yDpi), kPrepPreprocessWord, kPrepModeFull), 0);
    PagePrepObserverSet(nullptr, nullptr);
    const bool filtered = SpeckleFilterActive();

    RastImage* whole = WholePage(page);
    const WorkResolution w = ResolutionState();
    const int32_t w0 = whole->width >> w.xShift, h0 = whole->height >> w.yShift;
    RastImage* c0 = RastCreate(w0, h0, kFrame);
    RastImage* s0 = RastCreate(w0, h0, kFrame);
    RastImage* a1 = RastCreate(w0 / 2, h0 / 2, kFrame);
    RastImage* c1 = RastCreate(w0 / 2, h0 / 2, kFrame);
    RastImage* c2 = RastCreate(w0 / 4, h0 / 4, kFrame);
    RastImage* s2 = RastCreate(w0 / 4, h0 / 4, kFrame);
    int light1 = 2, light2 = 3, strict1 = 4;
    switch (c.factor) {
      case 1:
        RastCopyWords(whole, c0);
        RastCopyWords(whole, s0);
        RastReduce2(c0, a1, 2, 1);
        light1 = 1;
        strict1 = 2;
        break;
      case 2:
        RastReduce2(whole, c0, 1, 1);
        RastReduce2(whole, s0, 4, 1);
        RastReduce4(whole, a1, 2, 2, 1);
        light2 = 4;
        break;
      case 4:
        RastReduce4(whole, c0, 1, 1, 1);
        RastReduce4(whole, s0, 3, 4, 1);
        RastReduce8(whole, a1, 3, 2, 2, 1);
        break;
      default:
        RastReduce8(whole, c0, 1, 1, 1, 1);
        RastReduce8(whole, s0, 3, 3, 4, 1);
        RastReduce16(whole, a1, 3, 3, 2, 2, 1);
    }
    RastReduce4(c0, c2, light1, light2, 1);
    RastReduce4(c0, s2, strict1, 4, 1);
    EXPECT_EQ(got.level[kWorkSolidL0], ImageBits(s0));
    EXPECT_EQ(got.level[kWorkAuxL1], ImageBits(a1));
    EXPECT_EQ(got.level[kWorkCopyL2], ImageBits(c2));
    EXPECT_EQ(got.level[kWorkSolidL2], ImageBits(s2));
    // The level-1 copy is made from the finest copy once the rules left it.
    RastImage* final0 = RastClone(c0, false);
    for (int32_t y = 0; y < h0; ++y)
      for (int32_t x = 0; x < w0; ++x)
        if (got.finalCopyL0[y][x]) RastSetPixel(final0, x + 32, y + 32, 1);
    RastReduce2(final0, c1, 1, 1);
    RastFree(&final0);
    const Bits& l0 = got.level[kWorkCopyL0];
    if (filtered) {
      // The filter takes specks out of the finest copy after level 2 was
      // made from it; level 1 is made from the filtered copy once the
      // rules left it.
      const Bits whole0 = ImageBits(c0);
      int gained = 0, lost = 0, level1 = 0;
      for (size_t y = 0; y < l0.size(); ++y)
        for (size_t x = 0; x < l0[y].size(); ++x)
          gained += l0[y][x] > whole0[y][x], lost += l0[y][x] < whole0[y][x];
      const Bits& l1 = got.level[kWorkCopyL1];
      const Bits& final0 = got.finalCopyL0;
      for (size_t y = 0; y < l1.size(); ++y)
        for (size_t x = 0; x < l1[y].size(); ++x) {
          bool any = false;
          for (size_t k = 0; k < 4; ++k)
            any = any || (2 * y + k / 2 < final0.size() && 2 * x + k % 2 < final0[0].size() &&
                          final0[2 * y + k / 2][2 * x + k % 2]);
          level1 += l1[y][x] != (any ? 1 : 0);
        }
      EXPECT_EQ(gained, 0);
      EXPECT_GT(lost, 0) << "random ink holds specks";
      EXPECT_EQ(level1, 0);
    } else {
      EXPECT_EQ(l0, ImageBits(c0));
      EXPECT_EQ(got.level[kWorkCopyL1], ImageBits(c1));  // from the final finest copy
      // Naive reference of the finest copy: a cell is black when any page
      // pixel under it is.
      const int32_t fx = 1 << w.xShift, fy = 1 << w.yShift;
      int mismatches = 0;
      for (int32_t y = 0; y < h0; ++y)
        for (int32_t x = 0; x < w0; ++x) {
          bool any = false;
          for (int32_t dy = 0; dy < fy && !any; ++dy)
            for (int32_t dx = 0; dx < fx && !any; ++dx) any = page.Get(x * fx + dx, y * fy + dy);
          mismatches += l0[y][x] != (any ? 1 : 0);
        }
      EXPECT_EQ(mismatches, 0);
    }
    for (RastImage* r : {whole, c0, s0, a1, c1, c2, s2}) RastFree(&r);
  }
}

TEST(BandLoop, BandsOf512RowsWholeGranulesAndNoShortTail) {
  struct Case {
    const char* why;
    int32_t rows, shift;
    std::vector<int32_t> bands;
  };
  const Case cases[] = {
      {"517 rows at map shift 2: one band of 520", 517, 2, {520}},
      {"one short band rounded up to the granule", 100, 3, {112}},
      {"a tail of a granule or more is a band", 1100, 3, {512, 512, 80}},
      {"exactly two bands", 1024, 3, {512, 512}},
      {"a tail below the granule joins the band before", 1030, 3, {512, 528}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<int32_t> bands;
    auto record = [](int32_t, int32_t rows, void* argument) {
      static_cast<std::vector<int32_t>*>(argument)->push_back(rows);
      return 0;
    };
    EXPECT_EQ(PageBandLoop(c.rows, c.shift, record, &bands), 0);
    EXPECT_EQ(bands, c.bands);
  }
  EXPECT_EQ(PageBandLoop(
                100, 0, [](int32_t, int32_t, void*) { return 0; }, nullptr),
            kPrepBadBand);
}

}  // namespace
}  // namespace tvk
