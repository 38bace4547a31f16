// The analyser's passes over small pages of boxes: the neighbour test,
// headers and footers, band boundaries and the reading order the bridge
// writes back; captions, footnotes, boxed text and band columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout/lay_analyzer.h"
#include "layout/layout_bridge.h"
#include "layout/layout_services.h"
#include "tests/layout/text_element.h"
#include "tests/layout/zone_fixture.h"

namespace tvk {
namespace {

using testbench::AddText;
using testbench::FixRule;
using testbench::FixZone;
using testbench::ZoneFixture;

FixZone Zone(int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t lines = 1) {
  FixZone z{};
  z.id = id, z.top = top, z.left = left, z.bottom = bottom, z.right = right, z.lines = lines;
  z.height = lines > 0 ? (bottom - top + 1) / lines : 30;
  return z;
}

// The zone ids in the reading order written back (order values 1, 2, ...).
std::vector<int32_t> ReadingOrder(ZoneFixture& f) {
  std::vector<const FixZone*> zones;
  for (const FixZone& z : f.zones)
    if (z.order > 0) zones.push_back(&z);
  std::sort(zones.begin(), zones.end(),
            [](const FixZone* a, const FixZone* b) { return a->order < b->order; });
  std::vector<int32_t> ids;
  for (const FixZone* z : zones) ids.push_back(z->id);
  return ids;
}

void RunPage(ZoneFixture& f) {
  int16_t shortPage = 0;
  LayRunBasic(f.Table(), 2100, 2970, &shortPage, 0, 0, 1, 0, 0, 0);
  LayRunScored(f.Table(), 2100, 2970, 1, 0, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
}

TEST(LayNeighbours, TheTestNeedsOneBelowTheOtherOverlappingAndAClearGap) {
  struct Case {
    const char* why;
    int32_t aLeft, aRight, bTop, bLeft, bRight;
    bool below;
  } cases[] = {
      {"straight below", 100, 1000, 200, 100, 1000, true},
      {"the same top is never below", 100, 1000, 100, 100, 1000, false},
      // Narrower width 901: 28 % is (28 * 901 + 50) / 100 = 252; an overlap of 252 passes, 251 fails.
      {"overlap at the threshold", 100, 1000, 200, 749, 1649, true},
      {"overlap one under it", 100, 1000, 200, 750, 1650, false},
      {"far to the side and hardly lower", 100, 300, 110, 1800, 2000, false},
  };
  for (const Case& c : cases) {
    LayAnalyzer a(2100, 2970, nullptr);
    LayTextElement* x = AddText(a, 1, 100, c.aLeft, 150, c.aRight);
    LayTextElement* y = AddText(a, 2, c.bTop, c.bLeft, c.bTop + 50, c.bRight);
    a.ComputePageStats();
    EXPECT_EQ(a.Adjacent(*x, *y, false), c.below) << c.why;
  }
}

TEST(LayNeighbours, TextInTheGapHidesAllButTenPercentAndBlocksTheLink) {
  for (int32_t coverRight : {900, 700}) {
    LayAnalyzer a(2100, 2970, nullptr);
    LayTextElement* x = AddText(a, 1, 100, 100, 150, 1000);
    AddText(a, 2, 200, 100, 250, coverRight);  // lies wholly in the gap
    LayTextElement* y = AddText(a, 3, 300, 100, 350, 1000);
    a.ComputePageStats();
    a.BuildNeighbourSets();
    LayObstacles text;
    text.text = true;
    // 90 % covered leaves 10 %, under 14 %: blocked; 67 % covered leaves enough.
    EXPECT_EQ(a.NeighbourTest(*x, *y, false, text), coverRight == 700) << coverRight;
    EXPECT_EQ(x->Neighbours()->HasBelow(3), coverRight == 700) << "seen past the element in the gap";
    EXPECT_TRUE(x->Neighbours()->HasBelow(2));
  }
}

TEST(LayOrdering, SortsKeepTiesInOrderAndAnEnclosingElementComesAfterWhatItEncloses) {
  LayAnalyzer a(2100, 2970, nullptr);
  AddText(a, 1, 500, 300, 550, 900);
  AddText(a, 2, 100, 300, 150, 900);
  AddText(a, 3, 100, 1200, 900, 1900);
  AddText(a, 4, 90, 100, 1000, 2000);  // encloses 1, 2 and 3
  LayList<int32_t> ids;
  for (int32_t id : {1, 2, 3, 4}) ids.Append(id);
  a.SortByTop(ids);
  EXPECT_EQ(std::vector<int32_t>({ids.At(0), ids.At(1), ids.At(2), ids.At(3)}),
            std::vector<int32_t>({4, 2, 3, 1}));
  a.SortLeftConstrained(ids);
  // 1 waits for 2 above it; 4 encloses the rest and comes last despite its left edge.
  EXPECT_EQ(std::vector<int32_t>({ids.At(0), ids.At(1), ids.At(2), ids.At(3)}),
            std::vector<int32_t>({2, 1, 3, 4}));
  LayList<int32_t> gone;
  gone.Append(99);
  a.SortByLeft(gone);
  EXPECT_EQ(gone.Count(), 0);
}

TEST(LayBands, WeightedMedianAndToleranceFromTheLineHeights) {
  EXPECT_EQ(LayWeightedMedian({}), 0);
  EXPECT_EQ(LayWeightedMedian({{7, 1}}), 7);
  EXPECT_EQ(LayWeightedMedian({{5, 3}, {9, 1}}), 5);
  EXPECT_EQ(LayWeightedMedian({{5, 2}, {9, 2}}), 9) << "the second on a tie";
  EXPECT_EQ(LayWeightedMedian({{9, 1}, {1, 1}, {5, 1}, {7, 10}}), 7);
  LayAnalyzer a(2100, 2970, nullptr);
  EXPECT_EQ(a.BandTolerance(), 0) << "no body text";
  AddText(a, 1, 100, 100, 429, 1000, 10);  // 33 a line
  AddText(a, 2, 500, 100, 539, 1000, 1);   // 40
  EXPECT_EQ(a.BandTolerance(), 28);        // 33 x 0.85 = 28.05
}

TEST(LayBands, AColumnGoingOnIsOneBandAndATitleOverColumnsIsNot) {
  for (int32_t gap : {28, 29}) {
    LayAnalyzer a(2100, 2970, nullptr);
    AddText(a, 1, 100, 100, 429, 1000, 10);
    AddText(a, 2, 429 + gap, 100, 429 + gap + 329, 1000, 10);
    a.SetOptionsAndRun(0, 0, 0, 0, 0, 0);
    a.RunMain(0, 0, 0, 0, 0, 1, 0);
    // Two stacked blocks of one column: separate intervals join again as the column goes on.
    EXPECT_EQ(a.BandBoundaryCount(), 1) << gap;
  }
  // A full-width title over two columns, then a full-width block: three bands.
  LayAnalyzer a(2100, 2970, nullptr);
  AddText(a, 1, 100, 100, 200, 2000, 2);
  AddText(a, 2, 300, 100, 1300, 1000, 30);
  AddText(a, 3, 300, 1100, 1300, 2000, 30);
  AddText(a, 4, 1400, 100, 2000, 2000, 18);
  a.SetOptionsAndRun(0, 0, 0, 0, 0, 0);
  a.RunMain(0, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(a.BandBoundaryCount(), 3);
}

TEST(LayHeadersFooters, MarkedByHeightLinesAndPlaceAndReadAfterTheBody) {
  struct Case {
    const char* why;
    int32_t top, bottom, lines;
    int32_t print;     // the height of the print in the zone
    int32_t zoneKind;  // written back
  } cases[] = {
      {"a one-line header 71 high", 40, 110, 1, 25, kLzkHeaderLeft},
      {"a box 72 high round one small line is a header", 40, 111, 1, 25, kLzkHeaderLeft},
      {"print higher than a margin line is no header", 40, 140, 1, 80, kLzkText},
      {"a box far higher than a margin line is no header, whatever its print", 40, 250, 1, 25, kLzkText},
      {"two lines are no header", 40, 100, 2, 25, kLzkText},
      {"a title set close above the body is no header", 220, 260, 1, 25, kLzkText},
      {"a title whose print fills its box is no header", 220, 250, 1, 30, kLzkText},
      {"a header clear of the body by twice its print, not twice its box", 146, 200, 1, 30, kLzkHeaderLeft},
      {"a one-line footer", 2800, 2840, 1, 25, kLzkFooterLeft},
      {"two lines can be a footer", 2800, 2870, 2, 25, kLzkFooterLeft},
  };
  for (const Case& c : cases) {
    ZoneFixture f;
    f.zones.push_back(Zone(1, 300, 100, 2600, 1000, 60));
    f.zones.push_back(Zone(2, 300, 1100, 2600, 2000, 60));
    f.zones.push_back(Zone(3, c.top, 100, c.bottom, 600, c.lines));
    f.zones.back().height = c.print;  // small print in its zone
    RunPage(f);
    EXPECT_EQ(f.Zone(3).zoneKind, c.zoneKind) << c.why;
    // A margin line reads after the body; plain text at the top of the page reads first.
    const std::vector<int32_t> order = c.zoneKind == kLzkText && c.top < 300
                                           ? std::vector<int32_t>({3, 1, 2})
                                           : std::vector<int32_t>({1, 2, 3});
    EXPECT_EQ(ReadingOrder(f), order) << c.why;
  }
}

TEST(LayHeadersFooters, SpecksUnderAMarginLineDoNotJoinItToTheBody) {
  struct Case {
    const char* why;
    int32_t print;     // the print height measured in the zone under the header
    int32_t zoneKind;  // the header's kind written back
  } cases[] = {
      {"a speck of a degraded page close under the header", 4, kLzkHeaderLeft},
      {"a line of print as close under it makes it no header", 25, kLzkText},
  };
  for (const Case& c : cases) {
    ZoneFixture f;
    f.zones.push_back(Zone(1, 300, 100, 2600, 1000, 60));
    f.zones.push_back(Zone(2, 300, 1100, 2600, 2000, 60));
    f.zones.push_back(Zone(3, 40, 100, 110, 600));     // the header line
    f.zones.push_back(Zone(4, 140, 1500, 170, 1540));  // under it, 30 away
    f.zones[2].height = 25, f.zones[3].height = c.print;
    RunPage(f);
    EXPECT_EQ(f.Zone(3).zoneKind, c.zoneKind) << c.why;
  }
}

TEST(LayHeadersFooters, AHeaderLineReadsLeftToRightWhateverItsPartsTops) {
  ZoneFixture f;
  f.zones.push_back(Zone(1, 300, 100, 2600, 1000, 60));
  f.zones.push_back(Zone(2, 300, 1100, 2600, 2000, 60));
  f.zones.push_back(Zone(4, 40, 1900, 106, 2000));  // the page number, set a little higher
  f.zones.push_back(Zone(3, 44, 100, 110, 600));    // the header text
  for (size_t i = 2; i < 4; ++i) f.zones[i].height = 25;
  RunPage(f);
  EXPECT_EQ(f.Zone(3).zoneKind, kLzkHeaderLeft);
  EXPECT_EQ(f.Zone(4).zoneKind, kLzkHeaderRight);
  EXPECT_EQ(ReadingOrder(f), std::vector<int32_t>({1, 2, 3, 4}));
}

TEST(LayReadingOrder, AHeadlineThenEachColumnDownThenTheFullWidthTextBelow) {
  ZoneFixture f;
  // Loaded out of order on purpose: the reading order must not follow the load order.
  f.zones.push_back(Zone(5, 1500, 1100, 2400, 2000, 20));  // right column, lower block
  f.zones.push_back(Zone(2, 300, 100, 1400, 1000, 25));    // left column, upper block
  f.zones.push_back(Zone(4, 300, 1100, 1400, 2000, 25));   // right column, upper block
  f.zones.push_back(Zone(3, 1500, 100, 2400, 1000, 20));   // left column, lower block
  f.zones.push_back(Zone(1, 100, 100, 200, 2000, 1));      // headline across both
  f.zones.push_back(Zone(6, 2500, 100, 2700, 2000, 4));    // full width under the columns
  RunPage(f);
  EXPECT_EQ(ReadingOrder(f), std::vector<int32_t>({1, 2, 3, 4, 5, 6}));
}

TEST(LayReadingOrder, ABlankPageAndAPageOfOneZoneKeepTheirOrder) {
  ZoneFixture blank;
  RunPage(blank);
  EXPECT_TRUE(ReadingOrder(blank).empty());
  ZoneFixture one;
  one.zones.push_back(Zone(7, 100, 100, 2600, 2000, 60));
  RunPage(one);
  EXPECT_EQ(ReadingOrder(one), std::vector<int32_t>({7}));
}

}  // namespace
FixRule HRule(int32_t y, int32_t left, int32_t right) { return {1, (left + right) / 2, y, 4, right - left}; }
FixRule VRule(int32_t x, int32_t top, int32_t bottom) { return {0, x, (top + bottom) / 2, 4, bottom - top}; }

// A picture in the left column with a one-line caption under it, the
// column's text above and below, and a right column.
ZoneFixture CaptionPage(int32_t captionTop) {
  ZoneFixture f;
  f.areas.push_back({50, 400, 100, 1000, 1000});
  f.zones.push_back(Zone(1, 100, 100, 350, 1000, 6));
  f.zones.push_back(Zone(2, captionTop, 200, captionTop + 40, 900, 1));
  f.zones.push_back(Zone(3, 1250, 100, 2600, 1000, 36));
  f.zones.push_back(Zone(4, 100, 1100, 2600, 2000, 66));
  return f;
}

TEST(LayCaptions, TextJustUnderAPictureIsItsCaptionAndReadsWhereItStands) {
  ZoneFixture f = CaptionPage(1020);
  RunPage(f);
  EXPECT_EQ(f.Zone(2).zoneKind, kLzkCell);
  EXPECT_EQ(f.Zone(2).tableIndex, 50) << "the caption names its picture";
  EXPECT_EQ(ReadingOrder(f), std::vector<int32_t>({1, 2, 3, 4}));
  // 126 under the picture is too far for a caption: the line is text.
  ZoneFixture far = CaptionPage(1127);
  RunPage(far);
  EXPECT_EQ(far.Zone(2).zoneKind, kLzkText);
  EXPECT_EQ(ReadingOrder(far), std::vector<int32_t>({1, 2, 3, 4}));
}

TEST(LayAreas, PiecesOfOnePictureSideBySideGrowTogetherWhenCloseAndAligned) {
  struct Case {
    const char* why;
    int32_t drop, gap;
    int32_t left;  // the second piece's left edge written back
  } cases[] = {
      {"tops and bottoms 35 apart, 149 apart across", 35, 149, 825},
      {"150 apart across is not close", 35, 150, 950},
      {"tops and bottoms 36 apart are not aligned", 36, 149, 949},
  };
  for (const Case& c : cases) {
    ZoneFixture f;
    f.areas.push_back({60, 400, 100, 1000, 800});
    f.areas.push_back({61, 400 + c.drop, 800 + c.gap, 1000 + c.drop, 1500});
    f.zones.push_back(Zone(1, 1200, 100, 2600, 2000, 40));
    RunPage(f);
    EXPECT_EQ(f.areas[1].left, c.left) << c.why;
  }
}

TEST(LayFootnotes, TheBlockUnderAShortRuleAtTheFootIsMarkedAndReadAfterTheColumns) {
  for (int32_t lines : {3, 7}) {
    ZoneFixture f;
    f.zones.push_back(Zone(1, 100, 100, 2300, 1000, 55));
    f.zones.push_back(Zone(2, 100, 1100, 2300, 2000, 55));
    f.zones.push_back(Zone(3, 2420, 100, 2420 + 35 * lines, 700, lines));
    f.rules.push_back(HRule(2400, 100, 700));
    RunPage(f);
    // Seven lines are too many for a footnote block.
    EXPECT_EQ(f.Zone(3).zoneKind, lines < 7 ? kLzkCell : kLzkText) << lines;
    EXPECT_EQ(ReadingOrder(f), std::vector<int32_t>({1, 2, 3})) << lines;
  }
}

TEST(LayBoxedText, TextInAClosedRuledBoxIsBoxedTextReadWhereTheBoxStands) {
  ZoneFixture f;
  f.zones.push_back(Zone(1, 100, 100, 900, 2000, 20));
  f.zones.push_back(Zone(2, 1050, 150, 1150, 950, 3));
  f.zones.push_back(Zone(3, 1200, 150, 1350, 950, 4));
  f.zones.push_back(Zone(4, 1500, 100, 2600, 2000, 30));
  f.rules.push_back(HRule(1000, 100, 1000));
  f.rules.push_back(HRule(1400, 100, 1000));
  f.rules.push_back(VRule(100, 1000, 1400));
  f.rules.push_back(VRule(1000, 1000, 1400));
  RunPage(f);
  EXPECT_EQ(f.Zone(2).zoneKind, kLzkCell);
  EXPECT_EQ(f.Zone(3).zoneKind, kLzkCell);
  EXPECT_EQ(f.Zone(1).zoneKind, kLzkText);
  EXPECT_EQ(ReadingOrder(f), std::vector<int32_t>({1, 2, 3, 4}));
}

TEST(LayTables, APageOfMostlyTableTextTurnsTheRestToTableText) {
  // Table text of 4 x 500 x 1901 beside plain text of 1901 wide: 80 % of the
  // area with 500 rows of it, under 80 % with 501.
  for (int32_t rows : {500, 501}) {
    LayAnalyzer a(2100, 2970, nullptr);
    for (int32_t i = 0; i < 4; ++i)
      AddText(a, 10 + i, 100 + 520 * i, 100, 599 + 520 * i, 2000, 12)->SetKind(kLekCell);
    LayTextElement* body = AddText(a, 1, 2300, 100, 2299 + rows, 2000, 8);
    a.SetOptionsAndRun(0, 0, 0, 0, 0, 0);
    a.RunMain(0, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(body->Kind(), rows == 500 ? kLekCell : kLekBody) << rows;
  }
}

TEST(LayBandColumns, EveryZoneOfABandCarriesTheBandsColumns) {
  ZoneFixture f;
  f.zones.push_back(Zone(1, 100, 100, 200, 2000, 2));
  f.zones.push_back(Zone(2, 300, 100, 2600, 1000, 60));
  f.zones.push_back(Zone(3, 300, 1100, 2600, 2000, 60));
  RunPage(f);
  EXPECT_EQ(f.Zone(1).columnCount, 1);
  EXPECT_EQ(f.Zone(2).columnCount, 2);
  EXPECT_EQ(f.Zone(3).columnCount, 2);
  // The band's first zone carries the intervals: the left column first,
  // the right one's start beyond the left's end, inside the page.
  ASSERT_EQ(f.Zone(2).columns.size(), 4u);
  const std::vector<int32_t>& c = f.Zone(2).columns;
  EXPECT_LE(c[0], 100);
  EXPECT_LT(c[1], c[2]);
  EXPECT_GE(c[2], 1000);
  EXPECT_LE(c[3], f.pageRight + 1);
  EXPECT_EQ(f.Zone(2).columnIndex, 0);
  EXPECT_EQ(f.Zone(3).columnIndex, 1);
}

TEST(LayTables, AGridOfShortCellsReadsRowByRowAboveTheColumns) {
  for (int rows : {4, 2}) {
    ZoneFixture f;
    std::vector<int32_t> cells;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 3; ++c) {
        const auto id = static_cast<int32_t>(10 + 3 * r + c);
        f.zones.push_back(Zone(id, 100 + 65 * r, 100 + 650 * c, 130 + 65 * r, 260 + 650 * c));
        cells.push_back(id);
      }
    f.zones.push_back(Zone(1, 500, 100, 2600, 1000, 60));
    f.zones.push_back(Zone(2, 500, 1100, 2600, 2000, 60));
    RunPage(f);
    const std::vector<int32_t> order = ReadingOrder(f);
    if (rows == 4) {
      // Three rows or more are a table: its cells row by row, then the columns.
      std::vector<int32_t> expected = cells;
      expected.insert(expected.end(), {1, 2});
      EXPECT_EQ(order, expected);
      EXPECT_EQ(f.Zone(11).zoneKind, kLzkCell);
    } else {
      EXPECT_EQ(f.Zone(11).zoneKind, kLzkText) << "two rows are no table";
    }
  }
}

}  // namespace tvk
