// The whole-page operations of the image set-up: quarter and half turns in
// the page's own buffer against a naive pixel-by-pixel turn, refused turns
// that leave the page untouched, the ink count and the dark-page limit, the
// orientation test on lines of words and on the same lines standing up, the
// way a sideways rendered page is turned upright, and the broken-print test
// on short strokes that are whole or broken in two, on specks and on
// rendered print, and the repair.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/state_vars.h"
#include "pageprep/band_stats.h"
#include "pageprep/broken_print.h"
#include "pageprep/ink_count.h"
#include "pageprep/orient_detect.h"
#include "pageprep/page_class.h"
#include "pageprep/page_turn.h"
#include "pageprep/prep_flags.h"
#include "pageprep/resolution.h"
#include "pageprep/skew_correct.h"
#include "pageprep/stroke_class.h"
#include "pageprep/turn_direction.h"
#include "tests/support/engine_fixture.h"
#include "tools/pagegen/page_degrade.h"

namespace tvk {
namespace {

// A page buffer with 32 blank rows (of the widest stride a turn can give)
// above and below the image and room for the rows rounded up to 32.
struct TestPage {
  int32_t width, rows, stride, margin;
  std::vector<uint8_t> store;
  TestPage(int32_t w, int32_t h) : width(w), rows(h), stride((w + 31) / 32 * 4) {
    margin = std::max(stride, (h + 31) / 32 * 4);
    store.assign(Capacity() + 64 * static_cast<size_t>(margin), 0);
  }
  size_t Capacity() const {
    return static_cast<size_t>(std::max(stride, (rows + 31) / 32 * 4)) *
           std::max(stride * 8, (rows + 31) / 32 * 32);
  }
  uint8_t* Bits() { return store.data() + 32 * static_cast<size_t>(margin); }
  PrepPageImage Image() {
    return PrepPageImage{Bits(), width, rows, stride, 300, 300, false, Capacity(), margin};
  }
  static bool Get(const PrepPageImage& p, int32_t x, int32_t y) {
    return (p.bits[static_cast<size_t>(y) * p.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
  }
  void Set(int32_t x, int32_t y) {
    Bits()[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  void Random(uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (rng() % 3 == 0) Set(x, y);
  }
  // Short strokes 4 pixels wide and 8 high, 12 apart across and 16 down;
  // broken ones miss rows 3 and 4.
  void Strokes(bool broken) {
    for (int32_t y = 4; y + 8 < rows; y += 16)
      for (int32_t x = 4; x + 4 < width; x += 12)
        for (int32_t dy = 0; dy < 8; ++dy)
          if (!broken || dy < 3 || dy > 4)
            for (int32_t dx = 0; dx < 4; ++dx) Set(x + dx, y + dy);
  }
  // Print-like strokes 4 pixels wide and 14 high (over 1/30 inch at 300
  // dpi), 12 apart across and 32 down; every brokenEvery-th one (none for 0)
  // misses rows 6 and 7; with specks, a 2 x 2 speck 6 rows under each stroke.
  void Print(int brokenEvery, bool specks) {
    int n = 0;
    for (int32_t y = 4; y + 26 < rows; y += 32)
      for (int32_t x = 4; x + 4 < width; x += 12, ++n) {
        const bool broken = brokenEvery > 0 && n % brokenEvery == 0;
        for (int32_t dy = 0; dy < 14; ++dy)
          if (!broken || dy < 6 || dy > 7)
            for (int32_t dx = 0; dx < 4; ++dx) Set(x + dx, y + dy);
        if (specks)
          for (int32_t d = 0; d < 4; ++d) Set(x + 1 + d % 2, y + 20 + d / 2);
      }
  }
  // Black squares of 2 x 2 pixels, 20 apart: specks no closing joins.
  void Specks() {
    for (int32_t y = 4; y + 2 < rows; y += 20)
      for (int32_t x = 4; x + 2 < width; x += 20)
        for (int32_t d = 0; d < 4; ++d) Set(x + d % 2, y + d / 2);
  }
  // Lines of "words": dashes 3 rows high with short gaps, like text at the
  // finest pipeline level.
  void Lines(bool standing) {
    for (int32_t line = 10; line + 3 < (standing ? width : rows) - 10; line += 12)
      for (int32_t along = 8; along + 40 < (standing ? rows : width) - 8; along += 44)
        for (int32_t k = 0; k < 40; ++k)
          if (k % 7 != 6)
            for (int32_t t = 0; t < 3; ++t) standing ? Set(line + t, along + k) : Set(along + k, line + t);
  }
};

using Bits = std::vector<std::vector<bool>>;
Bits Read(const PrepPageImage& p) {
  Bits b(p.rows, std::vector<bool>(p.width));
  for (int32_t y = 0; y < p.rows; ++y)
    for (int32_t x = 0; x < p.width; ++x) b[y][x] = TestPage::Get(p, x, y);
  return b;
}

// The naive turns over the rounded page (W = stride bits, H = rows rounded to 32).
Bits NaiveTurn(const Bits& in, int32_t W, int32_t H, uint32_t turn) {
  auto at = [&](int32_t x, int32_t y) {
    return y < static_cast<int32_t>(in.size()) && x < static_cast<int32_t>(in[0].size()) && in[y][x];
  };
  const bool quarter = turn != kPrepTurnHalf;
  Bits out(quarter ? W : H, std::vector<bool>(quarter ? H : W));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      if (turn == kPrepTurnQuarterA) out[x][H - 1 - y] = at(x, y);
      else if (turn == kPrepTurnQuarterB) out[W - 1 - x][y] = at(x, y);
      else out[H - 1 - y][W - 1 - x] = at(x, y);
    }
  return out;
}

using PageSetup = testbench::StartedEngineTest;

TEST_F(PageSetup, TurnsEqualTheNaiveTurnOfTheRoundedPage) {
  struct Case {
    const char* why;
    int32_t width, rows;
    uint32_t turn;
  } cases[] = {
      {"clockwise, rows not a multiple of 32", 75, 50, kPrepTurnQuarterA},
      {"counter-clockwise, width not a multiple of 32", 75, 64, kPrepTurnQuarterB},
      {"half turn of an odd row count (the middle row reverses alone)", 70, 33, kPrepTurnHalf},
      {"quarter turn of a page wider than tall", 200, 40, kPrepTurnQuarterA},
  };
  for (const Case& c : cases) {
    TestPage page(c.width, c.rows);
    page.Random(c.width * 7 + c.rows);
    PrepPageImage image = page.Image();
    const Bits want = NaiveTurn(Read(image), page.stride * 8, (c.rows + 31) / 32 * 32, c.turn);
    ASSERT_EQ(PageRotateOrtho(image, c.turn), kPrepOk) << c.why;
    EXPECT_EQ(Read(image), want) << c.why;
    EXPECT_EQ(image.bytesPerRow * 8 >= image.width, true) << c.why;
  }
}

TEST_F(PageSetup, RefusedTurnsLeaveThePageUntouched) {
  TestPage page(64, 40);
  page.Random(5);
  const std::vector<uint8_t> before = page.store;
  PrepPageImage image = page.Image();
  EXPECT_EQ(PageRotateOrtho(image, kPrepTurnQuarterA | kPrepTurnQuarterB), kPrepUnsupported)
      << "two turn bits";
  image.inParts = true;
  EXPECT_EQ(PageRotateOrtho(image, kPrepTurnHalf), kPrepPageUnfit) << "a page held in parts";
  image = page.Image();
  image.capacity = static_cast<size_t>(page.stride) * page.rows;  // no room for the rows rounded to 32
  EXPECT_EQ(PageRotateOrtho(image, kPrepTurnQuarterA), kPrepPageUnfit) << "rounded rows beyond the buffer";
  image = page.Image();
  image.marginStride = 4;
  EXPECT_EQ(PageRotateOrtho(image, kPrepTurnQuarterB), kPrepPageUnfit) << "turned stride beyond the margins";
  EXPECT_EQ(page.store, before);
  EXPECT_EQ(image.width, 64);
}

TEST_F(PageSetup, APageIsDarkFromOnePixelOverHalfBlack) {
  TestPage page(32, 2);
  for (int32_t x = 0; x < 32; ++x) page.Set(x, 0);
  bool dark = true;
  ASSERT_EQ(PageDarkTest(page.Image(), &dark), kPrepOk);
  EXPECT_FALSE(dark) << "exactly half black";
  EXPECT_EQ(StateVarGet(kStateDarkPage), 0);
  page.Set(0, 1);
  ASSERT_EQ(PageDarkTest(page.Image(), &dark), kPrepOk);
  EXPECT_TRUE(dark) << "one pixel more";
  EXPECT_EQ(StateVarGet(kStateDarkPage), 1);
}

TEST(InkCount, EqualsANaiveBitCountAtEveryLengthAndOffset) {
  std::mt19937 rng(11);
  std::vector<uint8_t> bytes(40);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  for (size_t from = 0; from < 9; ++from)
    for (size_t n = 0; from + n <= bytes.size(); ++n) {
      uint64_t naive = 0;
      for (size_t i = from; i < from + n; ++i)
        for (int bit = 0; bit < 8; ++bit) naive += (bytes[i] >> bit) & 1;
      EXPECT_EQ(InkCount(bytes.data() + from, n), naive) << from << " " << n;
    }
}

TEST_F(PageSetup, OrientationFollowsTheLinesOfWords) {
  for (const bool standing : {false, true}) {
    TestPage page(400, 500);
    page.Lines(standing);
    RastImage* copy =
        RastCreateFromRows(page.width, page.rows, RastMargins{32, 32, 32, 32}, page.Bits(), page.stride);
    ASSERT_NE(copy, nullptr);
    int turned = -1;
    ASSERT_EQ(OrientDetect(copy, &turned), kPrepOk);
    EXPECT_EQ(turned, standing ? 1 : 0) << (standing ? "lines down the page" : "lines across the page");
    EXPECT_EQ(StateVarGet(kStateOrientation), standing ? -1 : 1);
    EXPECT_EQ(PageUpright(), !standing);
    RastFree(&copy);
  }
  TestPage blank(100, 100);
  RastImage* copy = RastCreateFromRows(100, 100, RastMargins{32, 32, 32, 32}, blank.Bits(), blank.stride);
  int turned = -1;
  ASSERT_EQ(OrientDetect(copy, &turned), kPrepOk);
  EXPECT_EQ(turned, 0) << "a blank page is upright";
  RastFree(&copy);
}

TEST_F(PageSetup, BrokenPrintIsFoundWhereClosingJoinsFragments) {
  struct Case {
    const char* why;
    int32_t width, rows;
    int brokenEvery;
    bool specks, speckPage, block;
    int want;
  } cases[] = {
      {"one stroke in four broken in two, the pieces joined when closed", 1100, 800, 4, false, false, false,
       1},
      {"whole strokes", 1100, 800, 0, false, false, false, 0},
      {"whole strokes with specks that stay alone when closed", 1100, 800, 0, true, false, false, 0},
      {"a page of specks only (noise, not print)", 1100, 800, 0, false, true, false, 0},
      {"a component over a quarter inch stops the test", 1100, 800, 3, false, false, true, 0},
      {"a page of one tile is not tested", 700, 700, 3, false, false, false, 0},
  };
  for (const Case& c : cases) {
    TestPage page(c.width, c.rows);
    if (c.speckPage) page.Specks();
    else page.Print(c.brokenEvery, c.specks);
    if (c.block)
      for (int32_t y = 340; y < 440; ++y)
        for (int32_t x = 340; x < 440; ++x) page.Set(x, y);
    EXPECT_EQ(BrokenPrintTest(page.Image()), c.want) << c.why;
  }
}

// Prose rendered at 300 dpi on a 6 x 4 inch page with half-inch margins.
tvkpagegen::Greymap RenderProse(const char* font, double points) {
  tvkpagegen::PageLayout layout;
  layout.width = 1800;
  layout.rows = 1200;
  layout.margin = 150;
  layout.points = points;
  layout.fontFile = font;
  const std::vector<std::string> prose(
      8,
      "The harbour office opens at seven in the morning, but the ferry to the island leaves at half past "
      "six, so most travellers buy their tickets from the machine beside the gate.");
  std::vector<std::string> lines;
  std::string error;
  tvkpagegen::Greymap grey;
  EXPECT_TRUE(tvkpagegen::WrapParagraphs(layout, true, prose, lines, error)) << error;
  EXPECT_TRUE(tvkpagegen::RenderPageGrey(layout, lines, grey, error)) << error;
  return grey;
}

// A generated page in a buffer with blank margins.
TestPage Held(const tvkpagegen::Bitmap& page) {
  TestPage held(page.width, page.rows);
  for (int32_t y = 0; y < page.rows; ++y)
    std::copy_n(page.bits.begin() + static_cast<ptrdiff_t>(y) * page.BytesPerRow(), page.BytesPerRow(),
                held.Bits() + static_cast<size_t>(y) * held.stride);
  return held;
}

constexpr char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// Rendered print: thin print whose strokes broke (blurred, then thresholded
// high) is found broken; the same text printed clean or lightly degraded is
// not.
TEST_F(PageSetup, BrokenPrintIsFoundOnRenderedThinPrintOnly) {
  tvkpagegen::PageLayout layout;
  layout.width = 1800;
  layout.rows = 1200;
  layout.margin = 150;
  layout.points = 11;
  layout.fontFile = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
  const std::vector<std::string> prose(
      8,
      "The harbour office opens at seven in the morning, but the ferry to the island leaves at half past "
      "six, so most travellers buy their tickets from the machine beside the gate.");
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(tvkpagegen::WrapParagraphs(layout, true, prose, lines, error)) << error;
  tvkpagegen::Greymap grey;
  ASSERT_TRUE(tvkpagegen::RenderPageGrey(layout, lines, grey, error)) << error;
  struct Case {
    const char* why;
    tvkpagegen::Degradation d;
    int want;
  } cases[] = {
      {"clean print", {}, 0},
      {"a light scan", {0, 0.6, 0.03, 0.5, 2e-4, 7}, 0},
      {"thin and broken print", {0, 0.7, 0.02, 0.74, 0, 3}, 1},
      {"thin print with fewer breaks (closing joins 15 to 20 % of the components)",
       {0, 0.7, 0.02, 0.71, 0, 3},
       1},
  };
  for (const Case& c : cases) {
    TestPage held = Held(tvkpagegen::Degrade(grey, c.d));
    EXPECT_EQ(BrokenPrintTest(held.Image()), c.want) << c.why;
  }
}

// A page turned clockwise is set upright counter-clockwise and one turned
// counter-clockwise clockwise, in a serif, a sans and a typewriter face; a
// blank page keeps the default turn.
TEST_F(PageSetup, TheQuarterTurnFollowsTheAscenders) {
  for (const char* font : {kSerif, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}) {
    const tvkpagegen::Bitmap upright = tvkpagegen::Degrade(RenderProse(font, 10), {});
    TestPage clockwise = Held(tvkpagegen::TurnPage(upright, 1));
    TestPage counter = Held(tvkpagegen::TurnPage(upright, 3));
    EXPECT_EQ(QuarterTurnToUpright(clockwise.Image()), kPrepTurnQuarterB) << font;
    EXPECT_EQ(QuarterTurnToUpright(counter.Image()), kPrepTurnQuarterA) << font;
  }
  TestPage blank(300, 200);
  EXPECT_EQ(QuarterTurnToUpright(blank.Image()), kPrepTurnQuarterA);
}

TEST_F(PageSetup, RepairJoinsBrokenStrokesAndLeavesPaperWhite) {
  TestPage page(400, 200);
  page.Strokes(true);
  PrepPageImage image = page.Image();
  ASSERT_EQ(BrokenPrintRepair(image), kPrepOk);
  EXPECT_TRUE(TestPage::Get(image, 5, 4 + 3) && TestPage::Get(image, 6, 4 + 4))
      << "the gap of the first stroke";
  EXPECT_FALSE(TestPage::Get(image, 10, 4 + 3)) << "between two strokes";
  EXPECT_FALSE(TestPage::Get(image, 5, 14)) << "between two rows of strokes";
  image.xResolution = 60;
  EXPECT_EQ(BrokenPrintRepair(image), kPrepUnsupported) << "a resolution the pipeline refuses";
}

// The pipeline's second pass on a 300-dpi page of thin stems with a solid
// block, against a naive count of the runs of rows 0, 3, 6 ... of each band
// of the loop (bands start at rows 0 and 512): outside a level-1 picture
// mask over the block the runs are the stems' alone; without the mask the
// block's long runs count. The page keeps its block unless the pass is
// asked to clear it.
TEST_F(PageSetup, StrokeStatsLeaveOutPicturesAndCountEachBandFromItsTop) {
  ASSERT_EQ(ResolutionNormalize(300, 300), 0);
  auto inBlock = [](int32_t x, int32_t y) { return x >= 96 && x < 304 && y >= 96 && y < 304; };
  TestPage page(400, 600);
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x)
      if (inBlock(x, y) || x % 10 < 2) page.Set(x, y);
  auto naive = [&](bool masked) {
    std::vector<uint32_t> h(6, 0);
    for (int32_t y = 0; y < page.rows; ++y) {
      if ((y < 512 ? y : y - 512) % 3 != 0) continue;
      int32_t run = 0;
      for (int32_t x = 0; x <= page.width; ++x) {
        if (x < page.width && TestPage::Get(page.Image(), x, y) && !(masked && inBlock(x, y))) {
          ++run;
        } else if (run > 0) {
          ++h[std::min(run, 5)];
          run = 0;
        }
      }
    }
    return h;
  };
  RastImage* mask = RastCreate(50, 75, RastMargins{32, 32, 32, 32});
  ASSERT_NE(mask, nullptr);
  for (int32_t y = 12; y < 38; ++y)
    for (int32_t x = 12; x < 38; ++x) RastImageStart(mask, y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  for (const auto& [masked, clearPage] : {std::pair{false, false}, {true, false}, {true, true}}) {
    const std::vector<uint32_t> want = naive(masked);
    TestPage p = page;
    ASSERT_EQ(PageBandStats(p.Image(), masked ? mask : nullptr, clearPage), kPrepOk);
    for (int k = 0; k <= 5; ++k) EXPECT_EQ(StrokeHist()[k], want[k]) << "bin " << k << " masked " << masked;
    EXPECT_EQ(TestPage::Get(p.Image(), 150, 150), !clearPage) << "block kept unless cleared";
    EXPECT_TRUE(TestPage::Get(p.Image(), 0, 150)) << "a stem beside the block";
  }
  RastFree(&mask);
}

// The contour measure against outlines traced by hand: a square's outline
// is four straight sides whose corners each give one lone diagonal code
// (three counted at their ends, the first side's run counted at the end):
// -100. A blank cell and a speck too short to count measure 0.
TEST_F(PageSetup, ContourMeasureOfHandTracedOutlines) {
  TestPage page(100, 100);
  const PrepPageImage image = page.Image();
  EXPECT_EQ(PageCellContourMeasure(image, 0, 0, 99, 99), 0) << "blank";
  page.Set(50, 50);
  EXPECT_EQ(PageCellContourMeasure(image, 0, 0, 99, 99), 0) << "a speck of five codes";
  for (int32_t y = 10; y < 40; ++y)
    for (int32_t x = 10; x < 40; ++x) page.Set(x, y);
  EXPECT_EQ(PageCellContourMeasure(image, 0, 0, 99, 99), -100) << "a square";
}

// A page of squares is of class 1 (mean measure -100); a blank page of class
// 0; the class is kept for the page once computed, and the low limit rises
// from 350 dpi.
TEST_F(PageSetup, PageClassOfSquaresAndOfABlankPage) {
  EXPECT_EQ(PageClassLimitLow(300, 300), 30);
  EXPECT_EQ(PageClassLimitLow(300, 350), 40);
  EXPECT_EQ(PageClassLimitHigh(), 55);
  ASSERT_EQ(ResolutionNormalize(300, 300), 0);
  TestPage page(1200, 1500);
  RastImage* copy =
      RastCreate(page.stride * 8 / 4, (page.rows + 31) / 32 * 32 / 4, RastMargins{32, 32, 32, 32});
  ASSERT_NE(copy, nullptr);
  PageClassReset();
  EXPECT_EQ(PageClassify(page.Image(), nullptr, copy, 4), 0) << "no ink";
  EXPECT_TRUE(PageClassDone());
  for (int32_t y = 0; y + 30 < page.rows; y += 50)
    for (int32_t x = 0; x + 30 < page.width; x += 50)
      for (int32_t dy = 0; dy < 30; ++dy)
        for (int32_t dx = 0; dx < 30; ++dx) page.Set(x + dx, y + dy);
  EXPECT_EQ(PageClassify(page.Image(), nullptr, copy, 4), 0) << "kept for the page";
  PageClassReset();
  EXPECT_EQ(PageClassify(page.Image(), nullptr, copy, 4), 1);
  EXPECT_TRUE(PageClassNonZero());
  RastFree(&copy);
}

}  // namespace
}  // namespace tvk
