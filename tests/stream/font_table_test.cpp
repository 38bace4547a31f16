// The font table's page pass at 300 dpi: size from height means only of
// class H3 alone and beside a font with both classes, the defaults without
// width measurements, groups of equal fonts,
// bold against the page's regular print at any bold share and size, ids
// when the table is full, and
// save/restore around a discarded page.
#include <gtest/gtest.h>

#include <vector>

#include "recog/font_table.h"
#include "tests/stream/stream_fixture.h"

namespace tvk {
namespace {

using FontTable = StreamTest;

TEST_F(FontTable, SizeFromFiveH3ValuesAndDefaultsWithoutWidths) {
  FontTabClear();
  FontRec* f = FontRecCreate(2);
  for (int v : {20, 20, 20, 20, 20}) FontMeanAddOne(&f->h3, v);
  FontTabFinish();
  EXPECT_EQ(f->h1.mean, 29) << "(20 x 145 + 50) / 100";
  EXPECT_EQ(f->h1.weight, 0);
  EXPECT_EQ(f->h3.mean, 20);
  EXPECT_EQ(FontTabGetPointSize(2), FontPixelsToPoints(40)) << "29 + 0.55 x 20 = 40 pixels";
  EXPECT_EQ(FontTabGetPitch(2), 2540);
  EXPECT_EQ(FontTabGetWidthPercent(2), 100);
  EXPECT_FALSE(FontTabIsFixedPitch(2));
  EXPECT_STREQ(f->family, "H") << "no serif votes: sans";
  EXPECT_EQ(FontTabGetWidthPercent(7), 0) << "a free id";
}

// A font without tall letters takes them from its x-height by the page's
// proportion: tall 30 over x-height 24 in the font that has both.
TEST_F(FontTable, SizeWithoutTallLettersFollowsThePagesProportion) {
  FontTabClear();
  FontRec* both = FontRecCreate(2);
  FontMeanMerge(&both->h1, 30 * 8, 8);
  FontMeanMerge(&both->h3, 24 * 20, 20);
  FontRec* xOnly = FontRecCreate(3);
  FontMeanMerge(&xOnly->h3, 24 * 6, 6);
  FontTabFinish();
  EXPECT_EQ(xOnly->h1.mean, 30) << "24 x 1.25";
  EXPECT_EQ(FontTabGetPointSize(3), FontPixelsToPoints(43)) << "30 + 0.55 x 24 = 43 pixels";
  EXPECT_EQ(FontTabGetPointSize(2), FontTabGetPointSize(3));
  FontMeanMerge(&xOnly->h1, 36 * 2, 2);
  FontTabFinish();
  EXPECT_EQ(FontTabGetPointSize(3), FontPixelsToPoints(49)) << "its own tall letters, once measured: 36 + 13";
}

TEST_F(FontTable, EqualFontsShareTheSmallerIdAsGroupAndThickStrokesAreBold) {
  FontTabClear();
  for (int id : {2, 3, 4}) {
    FontRec* f = FontRecCreate(id);
    FontMeanMerge(&f->h1, 300, 10);
    FontMeanMerge(&f->stroke, id == 4 ? 600 : 300, 10);
  }
  FontTabFinish();
  EXPECT_EQ(FontTabGet(2)->group, 2);
  EXPECT_EQ(FontTabGet(3)->group, 2);
  EXPECT_EQ(FontTabGroupDiffers(2, 3), 0);
  EXPECT_TRUE(FontTabIsBold(4)) << "twice the strokes of the others";
  EXPECT_FALSE(FontTabIsBold(2));
  EXPECT_EQ(FontTabGroupDiffers(2, 4), 1) << "bold differs";
  EXPECT_EQ(FontTabGroupDiffers(0, 2), 1);
}

// Strokes per point size: regular print 40, bold 60 to 72 (1.5 to 1.8
// times), as rendered faces show; the page's bold share and the sizes vary.
// Each font holds ten measured characters unless it says otherwise.
TEST_F(FontTable, BoldStandsOutFromTheRegularPrintWhateverItsShareOrSize) {
  struct Font {
    int points, stroke;
    bool bold;
    int characters = 10;
  };
  const struct {
    const char* name;
    std::vector<Font> fonts;
  } cases[] = {
      {"a page mostly regular", {{10, 40, false}, {12, 40, false}, {10, 64, true}}},
      {"half the page bold", {{10, 40, false}, {10, 72, true}, {12, 60, true}, {12, 40, false}}},
      {"most of the page bold", {{10, 40, false}, {10, 64, true}, {12, 64, true}, {11, 64, true}}},
      {"regular print of uneven strokes",
       {{10, 40, false}, {9, 46, false}, {12, 36, false}, {11, 44, false}}},
      {"a footnote whose strokes round thin", {{10, 40, false}, {11, 41, false}, {9, 29, false, 2}}},
      {"a large regular heading", {{10, 40, false}, {24, 40, false}, {11, 40, false}}},
      {"a large bold heading", {{10, 40, false}, {24, 64, true}}},
  };
  for (const auto& c : cases) {
    FontTabClear();
    int id = FontTabFirstId();
    for (const Font& font : c.fonts) {
      FontRec* f = FontRecCreate(id++);
      // Cap heights that give the point size (1.38 x height pixels).
      FontMeanMerge(&f->h1, font.points * 300 / 72 * 100 / 138 * 10, 10);
      FontMeanMerge(&f->stroke, font.points * font.stroke * font.characters, font.characters);
    }
    FontTabFinish();
    id = FontTabFirstId();
    for (const Font& font : c.fonts) {
      EXPECT_EQ(FontTabGetPointSize(id), font.points) << c.name;
      EXPECT_EQ(FontTabIsBold(id++), font.bold ? 1 : 0) << c.name << ", font of " << font.points << " pt";
    }
  }
}

TEST_F(FontTable, NewIdsAreBelowOneThousandAndRestoreForgetsAPage) {
  FontTabClear();
  EXPECT_EQ(FontTabNewId(), 2);
  for (int id = 2; id < 1000; ++id) FontRecCreate(id);
  EXPECT_EQ(FontTabNewId(), 1000) << "998 fonts in use";
  FontTabClear();
  FontRecCreate(2);
  FontTabSave();
  FontRecCreate(3);
  FontTabRestore();
  EXPECT_NE(FontTabGet(2), nullptr);
  EXPECT_EQ(FontTabGet(3), nullptr) << "the font of the discarded page is gone";
  EXPECT_EQ(FontRecCreate(1002), nullptr);
}

}  // namespace
}  // namespace tvk
