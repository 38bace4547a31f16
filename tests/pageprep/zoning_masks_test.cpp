// The masks made for automatic zoning, on level-1 fixtures at 300 dpi (one
// cell 8 page pixels): the run measures against runs drawn to known
// lengths, the rule clean-up and the picture refinement on drawn remnants
// and bars, the text mask on rendered pages (two columns; one column set
// line by line) counted against the page's ink and its margins, and the
// combination of the picture mask with the text mask.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "pageprep/area_classes.h"
#include "pageprep/resolution.h"
#include "pageprep/run_measures.h"
#include "pageprep/text_mask.h"
#include "pageprep/top_band.h"
#include "pageprep/zoning_clean.h"
#include "raster/count_vectors.h"
#include "raster/rast_ops.h"
#include "raster/resample.h"
#include "tests/pageprep/letter_page.h"
#include "tests/pageprep/mask_fixtures.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using Box = testbench::PixelBox;

using Bitmap = testbench::MaskBitmap;

class ZoningMasks : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    ASSERT_EQ(ResolutionNormalize(300, 300), 0);
  }
};

TEST_F(ZoningMasks, RunMeasuresFindTheDrawnRunLengths) {
  struct Case {
    const char* what;
    int32_t vLength, vCount, hLength, hCount;  // runs drawn down, runs drawn across
    int32_t dominantV, dominantH, percentile;
  };
  // Runs one pixel thin, so the runs of the other direction are all 1 long:
  // a tenth of those counts for 2 down, and across a lone length wins as
  // its longer neighbour (the sum of three lengths, the longest on ties).
  const Case cases[] = {
      {"blank", 0, 0, 0, 0, 18, 15, 1},
      {"runs of 6 down", 6, 300, 0, 0, 6, 15, 6},
      {"runs of 7 across", 0, 0, 7, 300, 2, 8, 1},
      {"95 runs of 3 and 5 of 12 down", 3, 95, 0, 0, 3, 15, 3},
  };
  for (const Case& c : cases) {
    Bitmap b(400, 400);
    for (int32_t i = 0; i < c.vCount; ++i)
      b.Fill({2 * (i % 150), 20 * (i / 150), 2 * (i % 150) + 1, 20 * (i / 150) + c.vLength});
    for (int32_t i = 0; i < c.hCount; ++i)
      b.Fill({10 * (i % 30), 100 + 2 * (i / 30), 10 * (i % 30) + c.hLength, 101 + 2 * (i / 30)});
    if (c.percentile == 3)
      for (int32_t i = 0; i < 5; ++i) b.Fill({2 * i, 300, 2 * i + 1, 312});
    EXPECT_EQ(DominantRunV(b), c.dominantV) << c.what;
    EXPECT_EQ(DominantRunH(b), c.dominantH) << c.what;
    EXPECT_EQ(RunPercentile92V(b), c.percentile) << c.what;
  }
}

TEST_F(ZoningMasks, RuleCleanRemovesRuleRemnantsAndSpecksAndKeepsPrint) {
  Bitmap copy(400, 300), h(400, 300), v(400, 300);
  h.Fill({20, 100, 380, 101});
  copy.Fill({20, 101, 380, 102});  // a remnant one cell high under the rule
  const Box text{40, 150, 300, 156};
  for (int32_t x = text.left; x + 3 <= text.right; x += 5) copy.Fill({x, text.top, x + 3, text.bottom});
  copy.Fill({300, 40, 301, 41});  // a lone speck
  const int64_t print = copy.Count(text);
  ASSERT_EQ(PagePassRuleClean(copy, h, v), 0);
  EXPECT_EQ(copy.Count({0, 100, 400, 103}), 0) << "the remnant went";
  EXPECT_EQ(copy.Count({290, 30, 310, 50}), 0) << "the speck went";
  EXPECT_EQ(copy.Count(text), print) << "the print stayed";
}

TEST_F(ZoningMasks, PictureRefineCutsABarAlongTheEdgeAndKeepsThePicture) {
  const Box block{100, 100, 220, 300}, bar{0, 0, 6, 400};
  Bitmap pictures(320, 400), copy(320, 400);
  pictures.Fill(block);
  const std::vector<uint8_t> alone = pictures.Pixels();
  ASSERT_EQ(PagePassPictureRefine(pictures, copy), 0);
  EXPECT_EQ(pictures.Pixels(), alone) << "without bars nothing changes";
  EXPECT_EQ(copy.Count(), 0);

  pictures.Fill(bar);
  ASSERT_EQ(PagePassPictureRefine(pictures, copy), 0);
  EXPECT_EQ(pictures.Count(bar), 0) << "the bar went";
  const int64_t area = int64_t{block.right - block.left} * (block.bottom - block.top);
  EXPECT_GE(100 * pictures.Count(block), 95 * area) << "the picture stayed";
  EXPECT_GE(100 * copy.Count(block), 95 * area) << "what was kept of the pictures joins the page copy";
}

// The page's level-0 (threshold 1 at both stages) and level-1 copies.
struct Levels {
  Bitmap page, l0, l1;
  explicit Levels(const tvkpagegen::Bitmap& b)
      : page(b.width, b.rows), l0(b.width / 4, b.rows / 4), l1(b.width / 8, b.rows / 8) {
    for (int32_t y = 0; y < b.rows; ++y)
      std::memcpy(RastImageStart(page, y), b.bits.data() + static_cast<size_t>(y) * b.BytesPerRow(),
                  b.BytesPerRow());
    EXPECT_EQ(RastReduce4(page, l0, 1, 1, 1), 0);
    EXPECT_EQ(RastReduce2(l0, l1, 1, 1), 0);
  }
};

// The page copy's black cells, and those of them the mask covers.
struct Coverage {
  int64_t ink = 0, covered = 0;
};
Coverage CoverageOf(const Bitmap& copy, const Bitmap& mask) {
  Coverage c;
  for (int32_t y = 0; y < copy.p->height; ++y)
    for (int32_t x = 0; x < copy.p->width; ++x)
      if (copy.At(x, y)) c.ink += 1, c.covered += mask.At(x, y);
  return c;
}

std::vector<std::string> Prose() {
  const std::string p =
      "The harbour office opens at seven in the morning, but the ferry to the island leaves at half past "
      "six, so most travellers buy their tickets from the machine beside the gate. On windy days the "
      "crossing takes forty minutes instead of twenty-five.";
  return std::vector<std::string>(10, p);
}

TEST_F(ZoningMasks, TextMaskCoversTheColumnsAndNotTheMarginsOrTheGutter) {
  const testbench::LetterPage c = testbench::ComposeLetterPage(300, 2, {}, Prose());
  ASSERT_EQ(c.parts.size(), 2u);
  Levels lv(c.page);
  Bitmap work(lv.l1.p->width, lv.l1.p->height), text(lv.l1.p->width, lv.l1.p->height),
      text2(lv.l1.p->width, lv.l1.p->height), h(lv.l1.p->width, lv.l1.p->height),
      v(lv.l1.p->width, lv.l1.p->height);
  int found = 0;
  const TextMaskBitmaps b{lv.l1, nullptr, work, lv.l0, h, v, nullptr, text, text2};
  ASSERT_EQ(PagePassTextMask(b, &found), 0);
  EXPECT_EQ(found, 1);
  const Coverage cover = CoverageOf(lv.l1, text);
  EXPECT_GE(100 * cover.covered, 97 * cover.ink) << "the print lies in the mask";
  // Cells a quarter inch (9 cells) or more away from both columns.
  const auto& a = c.parts[0];
  const auto& z = c.parts[1];
  const Box margin{0, 0, lv.l1.p->width, a.top / 8 - 9};
  EXPECT_LE(100 * text.Count(margin), (margin.right - margin.left) * (margin.bottom - margin.top))
      << "the top margin stays clear";
  const int32_t mid = (a.right + z.left) / 16;
  const Box gutter{mid, a.top / 8, mid + 1, a.bottom / 8};
  EXPECT_LE(10 * text.Count(gutter), gutter.bottom - gutter.top) << "the gutter is cut";
}

// White bands above, between and below paragraphs and the margins beside
// them ring a column set line by line; the ringed column is print, not a
// hole to cut.
TEST_F(ZoningMasks, TextMaskKeepsEveryParagraphOfAColumn) {
  const std::vector<std::string> lines = {
      "The timetable changed on the first Monday of October. The early train now leaves at 6:12 instead",
      "of 6:05, the last one at 23:40, and the Sunday service runs every hour rather than every ninety",
      "minutes. Passengers who bought a monthly pass before the change may exchange it at the ticket",
      "office without paying extra.",
      "The first snow fell in the night, quietly, so that nobody heard it. By morning the roofs were",
      "white, the cars had soft white caps, and the footprints of a fox crossed the garden from the hedge",
      "to the shed and back again. The children were out before breakfast, and the snowman was",
      "finished by nine.",
      "A long table was set up in the barn for the harvest supper. There were potatoes from the field",
      "behind the house, beans from the garden, bread from the baker in the village and apple pie from",
      "a recipe that, according to the farmer's mother, had not changed in a hundred years.",
      "When the circus came to town, it set up its tent in the field by the river. For a week there were",
      "posters on every wall, a parade on Saturday with two elephants made of painted cloth, and, each",
      "evening, the sound of a brass band drifting over the roofs until well after ten.",
      "Mrs. Alder keeps a notebook of every plant she has ever grown on her balcony. The entry for the",
      "tomatoes of last summer reads: \"Sown in April, moved outside in May, first fruit on the 9th of",
      "July; 31 fruits in all, most of them small but sweet.\" Under it she has written, in pencil, that the",
      "basil did better in the shade.",
      "Rules for the community garden are pinned to the shed door. Water in the evening, not at noon.",
      "Return the tools to their hooks. Compost goes in the left bin, weeds with seeds in the right. And",
      "if you grow more courgettes than you can eat, which happens every year, leave them on the",
      "bench by the gate for others.",
      "A train of forty wagons passed through the station at noon, carrying timber to the coast. It did",
      "not stop. The stationmaster counted the wagons, as he always did, wrote the number in his book,",
      "and went back to his tea. He had kept the book for eleven years and it had almost no empty pages"};
  for (const double points : {9.5, 10.0, 11.0}) {
    SCOPED_TRACE(points);
    tvkpagegen::PageLayout layout;
    layout.points = points;
    layout.fontFile = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
    tvkpagegen::Bitmap page;
    std::string error;
    ASSERT_TRUE(tvkpagegen::RenderPage(layout, lines, page, error)) << error;
    Levels lv(page);
    Bitmap work(lv.l1.p->width, lv.l1.p->height), text(lv.l1.p->width, lv.l1.p->height),
        text2(lv.l1.p->width, lv.l1.p->height);
    int found = 0;
    const TextMaskBitmaps b{lv.l1, nullptr, work, lv.l0, nullptr, nullptr, nullptr, text, text2};
    ASSERT_EQ(PagePassTextMask(b, &found), 0);
    const Coverage cover = CoverageOf(lv.l1, text);
    ASSERT_GT(cover.ink, 0);
    EXPECT_GE(100 * cover.covered, 97 * cover.ink) << "the print lies in the mask";
  }
}

TEST_F(ZoningMasks, TextMaskOfABlankPageChangesNothing) {
  Bitmap l1(200, 200), l0(400, 400), work(200, 200), text(200, 200), text2(200, 200);
  text.Fill({10, 10, 50, 50});
  int found = 7;
  const TextMaskBitmaps b{l1, nullptr, work, l0, nullptr, nullptr, nullptr, text, text2};
  ASSERT_EQ(PagePassTextMask(b, &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(text.Count(), 40 * 40);
  EXPECT_EQ(text2.Count(), 0);
}

TEST_F(ZoningMasks, CombineClosesThePicturesAndKeepsThemOffTheText) {
  Bitmap pictures(400, 400), text(400, 400);
  // Two pieces joined below, with a notch between them that no long white
  // corridor runs through; the corridor below them spans the page.
  pictures.Fill({100, 50, 180, 150});
  pictures.Fill({186, 50, 260, 150});
  pictures.Fill({100, 150, 260, 160});
  const Box words{50, 250, 350, 350};
  text.Fill(words);
  ASSERT_EQ(PagePassTextMaskCombine(pictures, nullptr, nullptr, text), 0);
  EXPECT_EQ(pictures.Count({180, 60, 186, 140}), 6 * 80) << "the notch between the pieces is closed";
  EXPECT_EQ(pictures.Count(words), 0) << "the text stays out of the pictures";
  EXPECT_EQ(pictures.Count({0, 200, 400, 240}), 0) << "the corridor between them stays white";
}

// Picture areas of 100 x 100 page pixels (a mask cell 8 x 8) classed by the
// masks' ink inside them.
TEST_F(ZoningMasks, AreaClassesFollowTheAuxiliaryMaskAgainstThePictureMask) {
  StateVarSet(kStateShapeKind, 2);
  struct Case {
    const char* what;
    Box pictures, aux;  // mask cells filled
    int32_t type;
  };
  const Case cases[] = {
      {"pictures without auxiliary pixels", {0, 0, 12, 12}, {0, 0, 0, 0}, 6},
      {"one auxiliary pixel and no picture", {0, 0, 0, 0}, {5, 5, 6, 6}, 5},
      {"auxiliary pixels an eighth of the picture's", {0, 0, 12, 12}, {0, 0, 12, 1}, 6},
      {"auxiliary pixels above an eighth", {0, 0, 12, 12}, {0, 0, 12, 2}, 5},
  };
  for (const Case& c : cases) {
    Bitmap pictures(64, 64), aux(64, 64);
    pictures.Fill(c.pictures);
    aux.Fill(c.aux);
    const int h = testzones::AddRegion(kRegionKindPicture, {RectI16{0, 0, 99, 99}});
    ASSERT_GT(h, 0);
    ASSERT_EQ(AreaClassify(pictures, aux, 3, 3), 0);
    EXPECT_EQ(RegionPropGet(h, kRpType), c.type) << c.what;
    RegionDelete(h);
  }
}

// A 300-dpi page 2400 pixels wide: a line of strokes 25 rows high from
// row `head` (none when negative), spaced `pitch` and `stroke` wide, and
// body lines from an inch down.
struct HeadPage : testbench::PaddedPage {
  HeadPage(int32_t head, int32_t stroke, int32_t pitch) : PaddedPage(2400, 1600) {
    if (head >= 0) Strokes(head, stroke, pitch);
    for (int32_t line = 300; line + 30 < 1500; line += 50) Strokes(line, 3, 12);
  }
  void Strokes(int32_t top, int32_t stroke, int32_t pitch) {
    for (int32_t x = 200; x + stroke < 2200; x += pitch)
      for (int32_t y = top; y < top + 25; ++y)
        for (int32_t k = 0; k < stroke; ++k) Set(x + k, y);
  }
  int64_t Ink(int32_t top, int32_t bottom) {
    int64_t n = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = 0; x < width; ++x) n += Get(x, y);
    return n;
  }
};

TEST_F(ZoningMasks, ATopBandIsFoundThickenedAndMadeAZone) {
  struct Case {
    const char* what;
    int32_t head, stroke, pitch;
    bool band, thickened;
  };
  const Case cases[] = {
      {"a head line of thick strokes", 30, 3, 8, true, false},
      {"a head line of one-pixel strokes", 30, 1, 5, true, true},
      {"no print in the top 0.6 inch", -1, 3, 8, false, false},
  };
  for (const Case& c : cases) {
    BoxLimitsReset();
    HeadPage page(c.head, c.stroke, c.pitch);
    const PrepPageImage image = page.Image();
    Bitmap framed(page.width, page.rows), copyL0(page.width / 4, page.rows / 4);
    for (int32_t y = 0; y < page.rows; ++y)
      std::memcpy(RastImageStart(framed, y), page.Row(y), static_cast<size_t>(page.width / 8));
    ASSERT_EQ(RastReduce4(framed, copyL0, 1, 1, 1), 0);
    const int64_t inkBefore = page.Ink(0, 100);
    ASSERT_EQ(TopBandDetect(copyL0, image, 3), 0) << c.what;
    const int32_t limit = BoxLimitsGetMin();
    if (c.band) {
      EXPECT_GE(limit, c.head + 24) << c.what << ": the limit lies below the band";
      EXPECT_LT(limit, 300) << c.what << ": and above the body";
    } else {
      EXPECT_LT(limit, 1) << c.what;
    }
    EXPECT_EQ(page.Ink(0, 100) > 2 * inkBefore, c.thickened) << c.what;
    const int zones = RegionKindCount(kRegionKindUserZone);
    ASSERT_EQ(TopBandZoneCreate(image), 0);
    EXPECT_EQ(RegionKindCount(kRegionKindUserZone) - zones, c.band ? 1 : 0) << c.what;
    for (int h = RegionIterNext(kRegionKindUserZone); h > 0; h = RegionIterNext(kRegionKindUserZone)) {
      EXPECT_EQ(RegionPropGet(h, kRpType), 4);
      RegionDelete(h);
    }
  }
  BoxLimitsReset();
}

}  // namespace
}  // namespace tvk
