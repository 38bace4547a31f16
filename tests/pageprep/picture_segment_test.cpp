// Picture segmentation on a 300-dpi page with a column of letter-sized
// strokes beside a dithered photograph (one level-1 cell 8 page pixels),
// counted against the drawn boxes: the complement of the text-like areas
// covers the photograph and not the column; with the auxiliary mask the
// photograph is accepted as a picture and leaves the page copy, a column
// alone gives none, and a line of large type stays text.
#include <gtest/gtest.h>

#include <vector>

#include "pageprep/picture_classify.h"
#include "pageprep/picture_segment.h"
#include "pageprep/resolution.h"
#include "pageprep/solid_block_split.h"
#include "raster/ccr.h"
#include "raster/rast_ops.h"
#include "raster/resample.h"
#include "tests/pageprep/mask_fixtures.h"
#include "tests/pageprep/padded_page.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int32_t kWidth = 2400, kRows = 1600, kCell = 8;
using Box = testbench::PixelBox;  // page pixels
constexpr Box kPhoto{1300, 300, 2200, 1300}, kColumn{200, 200, 1150, 1400};

struct TestPage : testbench::PaddedPage {
  TestPage() : PaddedPage(kWidth, kRows) {}
  void Fill(const Box& b) {
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) Set(x, y);
  }
  // Lines of letter-sized strokes (3 px wide, 25 high, 50 apart).
  void Strokes(const Box& b) {
    for (int32_t line = b.top; line + 30 < b.bottom; line += 50)
      for (int32_t x = b.left; x + 3 < b.right; x += 12 + (x / 12) % 5) Fill({x, line, x + 3, line + 25});
  }
  void Photo(const Box& b) { testbench::DitheredPhoto(*this, b); }
};

using Bitmap = testbench::MaskBitmap;

// The pipeline's bitmaps for the page: the level-0 copy and blank masks.
struct Work {
  Bitmap copyL0{kWidth / 4, kRows / 4}, workL0{kWidth / 4, kRows / 4};
  Bitmap pictures{kWidth / 8, kRows / 8}, v{kWidth / 8, kRows / 8}, h{kWidth / 8, kRows / 8};
  Bitmap aux{kWidth / 8, kRows / 8}, auxOut{kWidth / 8, kRows / 8};
  PrepPageImage image;
  explicit Work(TestPage& page) : image(page.Image()) {
    Bitmap framed(kWidth, kRows);
    for (int32_t y = 0; y < kRows; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        if (page.Get(x, y)) RastSetPixel(framed, x + 32, y + 32, 1);
    EXPECT_EQ(RastReduce4(framed, copyL0, 1, 1, 1), 0);
  }
  int Run(bool withAux, int* pictureFlag) {
    const WorkResolution& w = ResolutionState();
    const PictureSegmentPage page{&image, w.xShift, w.yShift, 300, 300};
    const PictureSegmentBitmaps b{copyL0, workL0, pictures, v, h, nullptr, withAux ? aux.p : nullptr, auxOut};
    bool hasH = false, hasV = false;
    return PictureSegment(page, b, &hasH, &hasV, pictureFlag);
  }
};

class PictureSegmentation : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    ASSERT_EQ(ResolutionNormalize(300, 300), 0);
  }
};

TEST_F(PictureSegmentation, TheComplementOfTheTextLikeAreasCoversThePhotograph) {
  TestPage page;
  page.Strokes(kColumn);
  page.Photo(kPhoto);
  Work w(page);
  int flag = 0;
  EXPECT_EQ(w.Run(false, &flag), 0) << "without the auxiliary mask nothing is accepted";
  const auto [photoCells, photoBlack] = w.auxOut.Cells(kPhoto, kCell);
  const auto [columnCells, columnBlack] = w.auxOut.Cells(kColumn, kCell);
  EXPECT_GE(100 * photoBlack, 90 * photoCells);
  EXPECT_LE(100 * columnBlack, 5 * columnCells);
  EXPECT_EQ(w.pictures.Cells({0, 0, kWidth, kRows}, kCell).second, 0) << "the picture mask is left alone";
}

TEST_F(PictureSegmentation, ThePhotographIsAcceptedAndLeavesThePageCopy) {
  TestPage page;
  page.Strokes(kColumn);
  page.Photo(kPhoto);
  Work w(page);
  const int64_t columnInk = w.copyL0.Cells(kColumn, 4).second;
  int flag = 0;
  EXPECT_EQ(w.Run(true, &flag), 1);
  EXPECT_EQ(flag, 1);
  const auto [photoCells, photoBlack] = w.aux.Cells(kPhoto, kCell);
  EXPECT_GE(100 * photoBlack, 90 * photoCells) << "the accepted area covers the photograph";
  EXPECT_EQ(w.aux.Cells(kColumn, kCell).second, 0) << "and none of the column";
  EXPECT_EQ(w.copyL0.Cells(kPhoto, 4).second, 0) << "the photograph left the page copy";
  EXPECT_EQ(w.copyL0.Cells(kColumn, 4).second, columnInk) << "the column stayed";
}

TEST_F(PictureSegmentation, TextAloneAndLargeTypeGiveNoPicture) {
  TestPage page;
  page.Strokes(kColumn);
  // A line of large type: letters 0.6 inch high with strokes a tenth of an
  // inch thick, spaced as letters.
  for (int32_t x = 1300; x + 140 < 2300; x += 150) {
    page.Fill({x, 400, x + 30, 580});
    page.Fill({x + 30, 400, x + 110, 430});
    page.Fill({x + 30, 550, x + 110, 580});
  }
  Work w(page);
  int flag = 0;
  EXPECT_EQ(w.Run(true, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(w.aux.Cells({0, 0, kWidth, kRows}, kCell).second, 0);
}

// One picture area of 60 x 60 level-1 cells (480 page pixels square) judged
// over page content drawn under it: no ink, specks only, one block too tall
// for text, an area under 2/3 inch, and an area dominated by text regions.
TEST_F(PictureSegmentation, AnAreaIsJudgedOnThePageComponentsUnderIt) {
  enum Content { kBlank, kSpecks, kTallBlock };
  struct Case {
    const char* what;
    Content content;
    int32_t cells;  // the area's side
    bool textRegion;
    int code;
  };
  const Case cases[] = {
      {"no ink", kBlank, 60, false, kAreaEmpty},
      {"specks only", kSpecks, 60, false, kAreaEmpty},
      {"a block taller than text", kTallBlock, 60, false, kAreaPicture},
      {"under 2/3 inch", kTallBlock, 20, false, kAreaTooSmall},
      {"dominated by text regions", kTallBlock, 60, true, kAreaTextDominated},
  };
  for (const Case& c : cases) {
    TestPage page;
    const Box area{800, 400, 800 + c.cells * kCell, 400 + c.cells * kCell};
    if (c.content == kSpecks)
      for (int32_t y = area.top; y < area.bottom; y += 20)
        for (int32_t x = area.left; x < area.right; x += 20) page.Fill({x, y, x + 2, y + 2});
    if (c.content == kTallBlock)
      page.Fill({area.left + 40, area.top + 40, area.left + 100, area.bottom - 40});
    Work w(page);
    Bitmap z(kWidth / kCell, kRows / kCell), k(kWidth / kCell, kRows / kCell),
        r(kWidth / kCell, kRows / kCell), rules(kWidth / kCell, kRows / kCell),
        pageL1(kWidth / kCell, kRows / kCell);
    const Box cells{area.left / kCell, area.top / kCell, area.right / kCell, area.bottom / kCell};
    z.Fill(cells);
    k.Fill({cells.left, cells.top, cells.left + 2, cells.top + 2});
    if (c.textRegion) r.Fill(cells);
    CcrSet* set = CcrExtract(z, nullptr, 1, 1, nullptr, 0);
    ASSERT_TRUE(set && set->first) << c.what;
    const WorkResolution& res = ResolutionState();
    const PictureSegmentPage p{&w.image, res.xShift, res.yShift, 300, 300};
    const PictureJudgeMasks m{k, r, rules, pageL1, w.aux};
    EXPECT_EQ(PictureComponentClassify(set->first, m, p), c.code) << c.what;
    EXPECT_EQ(w.aux.Cells(area, kCell).second > 0, c.code == kAreaPicture)
        << c.what << ": drawn when a picture";
    CcrFree(set);
  }
}

// The solid-block split of picture-mask parts drawn over the page (level-1
// cells): text rows under a filled part make it solid, under a ragged part
// the rest; a photograph's part goes to neither.
TEST_F(PictureSegmentation, SolidBlockSplitSortsTextPartsAndLeavesPhotographs) {
  struct Case {
    const char* what;
    bool photo, filled;
    bool solid, rest;
  };
  const Case cases[] = {
      {"text under a filled part", false, true, true, false},
      {"text under its lines only", false, false, false, true},
      {"a photograph", true, true, false, false},
  };
  for (const Case& c : cases) {
    TestPage page;
    const Box area = c.photo ? kPhoto : kColumn;
    if (c.photo) page.Photo(area);
    else page.Strokes(area);
    Bitmap mask(kWidth / kCell, kRows / kCell);
    if (c.filled) {
      mask.Fill({area.left / kCell, area.top / kCell, area.right / kCell, area.bottom / kCell});
    } else {
      for (int32_t line = area.top; line + 30 < area.bottom; line += 50)
        mask.Fill({area.left / kCell, line / kCell, area.right / kCell, (line + 25) / kCell + 1});
      mask.Fill({area.left / kCell, area.top / kCell, area.left / kCell + 2, area.bottom / kCell});
    }
    RastImage *solid = nullptr, *rest = nullptr;
    ASSERT_EQ(SolidBlockSplit(mask, page.Image(), &solid, &rest, 3, 3), 0) << c.what;
    EXPECT_EQ(solid != nullptr, c.solid) << c.what;
    EXPECT_EQ(rest != nullptr, c.rest) << c.what;
    RastFree(&solid);
    RastFree(&rest);
  }
}

}  // namespace
}  // namespace tvk
