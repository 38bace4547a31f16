// The bridge over a reference table of in-memory zones: what it loads,
// what it writes back, and bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "layout/lay_analyzer.h"
#include "layout/layout_bridge.h"
#include "layout/layout_services.h"
#include "tests/layout/zone_fixture.h"

namespace tvk {
namespace {

using testbench::FixZone;
using testbench::kPageBudgetMs;
using testbench::ZoneFixture;

// Coordinates run top, left, bottom, right. The remaining fields keep the defaults of FixZone
// until a test sets them.
FixZone Zone(int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  FixZone z{};
  z.id = id, z.top = top, z.left = left, z.bottom = bottom, z.right = right;
  return z;
}

// Runs the whole scored path on the fixture's table: zones are loaded into a new analyser and the
// results written back, so tests compare the fixture before and after. The page size is the one
// the tests give their own analysers.
void RunScored(ZoneFixture& f) {
  LayRunScored(f.Table(), 2100, 2970, 1, 1, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
}

TEST(LayBridge, ZoneKindsLoadAsElementKindsAndWriteBackAsTheyCame) {
  struct Case {
    // zoneKind, tableIndex, walkKind and flags are the input; elementKind is what loading makes of
    // them, and written is the zone kind after a full run. Usually that is the input kind, but a
    // zone of kind 1 walked as 3 comes back as 3.
    const char* why;
    int32_t zoneKind, tableIndex, walkKind;
    uint32_t flags;
    int32_t elementKind, written;
  } cases[] = {
      {"footer centre", 9, -2, 1, 0, kLekFooter, 9},
      {"footer right", 10, -2, 1, 0, kLekFooter, 10},
      {"footer left", 8, -2, 1, 0, kLekFooter, 8},
      {"header centre", 6, -2, 1, 0, kLekHeader, 6},
      {"header right", 7, -2, 1, 0, kLekHeader, 7},
      {"header left", 5, -2, 1, 0, kLekHeader, 5},
      {"layout kind 4", 4, -2, 1, 0, kLekKind4Zone, 4},
      {"a cell without index", 2, -2, 1, 0, kLekCell, 2},
      {"a cell with an index", 2, 3, 1, 0, kLekCellIndexed, 2},
      {"special zone", 3000, -2, 1, 0, kLekSpecial, 3000},
      {"walked as layout kind 3", 1, -2, 3, 0, kLekNoNeighbours, 3},
      {"table zone (flag bit 4): not written", 1, -2, 1, 1u << 4, kLekTableZone, 1},
      {"table member (flag bit 2): written as text", 6, -2, 1, 1u << 2, kLekHeader, 6},
      {"table member without a kind", 1, -2, 1, 1u << 2, kLekTableMember, 1},
  };
  for (const Case& c : cases) {
    ZoneFixture f;
    FixZone z = Zone(1, 100, 100, 400, 1000);
    z.zoneKind = c.zoneKind, z.tableIndex = c.tableIndex, z.walkKind = c.walkKind, z.flags = c.flags;
    f.zones.push_back(z);
    // This analyser is only for looking at the loaded kind. RunScored loads the same zone again by
    // itself, so the two checks are independent.
    LayAnalyzer a(2100, 2970, f.Table());
    LayLoadZones(&a, f.Table(), true, true);
    ASSERT_EQ(a.Store().TextCount(), 1) << c.why;
    EXPECT_EQ(a.Store().Text().At(0)->Kind(), c.elementKind) << c.why;
    RunScored(f);
    EXPECT_EQ(f.Zone(1).zoneKind, c.written) << c.why;
    EXPECT_EQ(f.Zone(1).tableIndex, c.tableIndex) << c.why;
  }
}

TEST(LayBridge, ACellWithAnIndexKeepsItsTableReferenceFlag) {
  // Both states are tried, because a run that set or cleared the bit for every zone would pass
  // with just one of them.
  for (bool flag10 : {false, true}) {
    ZoneFixture f;
    FixZone z = Zone(1, 100, 100, 400, 1000);
    z.zoneKind = 2, z.tableIndex = 4, z.flags = flag10 ? 1u << 10 : 0;
    f.zones.push_back(z);
    RunScored(f);
    EXPECT_EQ((f.Zone(1).flags >> 10) & 1, flag10 ? 1u : 0u);
    EXPECT_EQ(f.Zone(1).tableIndex, 4);
  }
}

TEST(LayBridge, TheBasicRunWritesKindsButNoReadingOrderAndSaysWhetherThePageIsShort) {
  ZoneFixture f;
  f.zones = {Zone(1, 100, 100, 400, 1000), Zone(2, 500, 100, 1200, 1000)};
  f.zones[0].zoneKind = 9;  // the basic run does not load header and footer kinds
  f.zones[1].zoneKind = 4;
  // -1 is neither answer, so the check also proves that the run wrote the value.
  int16_t shortPage = -1;
  LayRunBasic(f.Table(), 2100, 2970, &shortPage, 1, 1, 1, 0, 0, 0);
  // The zones reach from 100 to 1200, a height of 1101, which is not short. Without the second
  // zone only 301 remains, and the answer becomes 1.
  EXPECT_EQ(shortPage, 0);
  EXPECT_EQ(f.zoneOrderCalls, 0);
  EXPECT_EQ(f.Zone(1).order, 0);
  // The footer kind 9 was not loaded, so the zone was treated as body text and written back as 1.
  // Kind 4 is loaded in this run too and survives.
  EXPECT_EQ(f.Zone(1).zoneKind, 1);
  EXPECT_EQ(f.Zone(2).zoneKind, 4);
  f.zones.pop_back();
  LayRunBasic(f.Table(), 2100, 2970, &shortPage, 1, 1, 1, 0, 0, 0);
  EXPECT_EQ(shortPage, 1);
}

TEST(LayBridge, TheScoredRunNumbersZonesThenAreas) {
  ZoneFixture f;
  // The ids are out of step with the positions, so the expected order 3, 1, 2 can come only from
  // the tops 100, 500 and 1000.
  f.zones = {Zone(3, 100, 100, 400, 1000), Zone(1, 500, 100, 900, 1000), Zone(2, 1000, 100, 1200, 1000)};
  f.areas = {{20, 1300, 100, 1800, 1000}, {21, 1900, 100, 2100, 1000}};
  RunScored(f);
  EXPECT_EQ(f.zoneOrderCalls, 1);
  EXPECT_EQ(f.Zone(3).order, 1);
  EXPECT_EQ(f.Zone(1).order, 2);
  EXPECT_EQ(f.Zone(2).order, 3);
  // Areas continue the same numbering, so after three zones the first area gets 4.
  EXPECT_EQ(f.areas[0].order, 4);
  EXPECT_EQ(f.areas[1].order, 5);
}

TEST(LayBridge, RulesNeedLengthWhenHorizontalAndSpanLengthPlusOne) {
  ZoneFixture f;
  // A rule gives direction (1 is horizontal), centre x, centre y, thickness and length. Length 79
  // is dropped and 80 kept when horizontal, while a vertical rule of 30 passes.
  f.rules = {{1, 500, 300, 3, 79}, {1, 500, 400, 3, 80}, {0, 900, 600, 4, 30}, {0, 950, 600, 1, 200, 1}};
  LayAnalyzer a(2100, 2970, f.Table());
  LayLoadZones(&a, f.Table(), true, true);
  ASSERT_EQ(a.Store().HRuleCount(), 1);
  const LayHRule* h = a.Store().HRules().At(0);
  EXPECT_EQ(h->Top(), 399);
  EXPECT_EQ(h->Bottom(), 401);
  // Half the length goes to each side of the centre: 500 - 40 and 500 + 40, so both ends included
  // it covers 81. The thickness of 3 gives 399 to 401.
  EXPECT_EQ(h->Left(), 460);
  EXPECT_EQ(h->Right(), 540);
  ASSERT_EQ(a.Store().VRuleCount(), 1);  // the one in a zone (flag A) is left out
  const LayVRule* v = a.Store().VRules().At(0);
  EXPECT_EQ(v->Height(), 31);
  // A thickness of 4 cannot be centred: it starts at 900 - 4 / 2 = 898 and ends at 901.
  EXPECT_EQ(v->Left(), 898);
  EXPECT_EQ(v->Right(), 901);
}

TEST(LayBridge, TheBoldThresholdWeighsStrokesByLinesOverZonesThatDoNotSay) {
  ZoneFixture f;
  f.zones = {Zone(1, 0, 0, 100, 100), Zone(2, 200, 0, 300, 100), Zone(3, 400, 0, 500, 100)};
  f.zones[0].stroke = 4, f.zones[0].height = 40, f.zones[0].lines = 3;  // size 20: 4 x 100 / 20 = 20
  f.zones[1].stroke = 9, f.zones[1].size = 30, f.zones[1].lines = 1;    // 30
  f.zones[2].stroke = 50, f.zones[2].bold = 0;                          // says: not counted
  // Despite its name the function answers the bold threshold. Zone strokes per size are averaged
  // by lines and raised by a fifth: (3 * 20 + 30) * 120 / 100 = 108, and 108 / 4 = 27.
  EXPECT_EQ(LayPageTextHeight(f.Table()), ((3 * 20 + 30) * 120 / 100) / 4);
  LayAnalyzer a(2100, 2970, f.Table());
  LayLoadZones(&a, f.Table(), true, true);
  EXPECT_EQ(a.Store().Text().At(0)->BoldVote(), 0);  // 20 is not above 27
  EXPECT_EQ(a.Store().Text().At(1)->BoldVote(), 2);  // 30 is
  EXPECT_EQ(a.Store().Text().At(2)->BoldVote(), 0);
}

TEST(LayBridge, LineSummariesGiveTheLineCodesAndLongZonesShareTheLastSlot) {
  ZoneFixture f;
  f.OfferLineSummaries();
  f.zones = {Zone(1, 0, 100, 1000, 900), Zone(2, 1100, 100, 2900, 900)};
  // The first three lines fill the zone from 100 to 900 to within one unit; the last ends at 600.
  // The small differences must not change the alignment code.
  f.zones[0].lineExtents = {{100, 900}, {101, 899}, {99, 900}, {100, 600}};
  for (int i = 0; i < 700; ++i) f.zones[1].lineExtents.push_back({100, i < 499 ? 900 : 300});
  LayAnalyzer a(2100, 2970, f.Table());
  LayLoadZones(&a, f.Table(), true, true);
  EXPECT_EQ(a.Store().Text().At(0)->LineAlignCode(), 2);
  EXPECT_EQ(a.Store().Text().At(0)->LastLineCode(), 0);
  EXPECT_EQ(a.Store().Text().At(1)->LineAlignCode(), 2);
  EXPECT_EQ(a.Store().Text().At(1)->LastLineCode(), 0);  // line 700 sits in slot 500
}

TEST(LayBridge, TableMembersFormOneGroupWhoseSummaryReachesTheTableAndItsZones) {
  ZoneFixture f;
  // Rows and columns start at 65535 and the bounds empty, so the values checked later must have
  // been written by the run.
  f.tables = {{7, 100, 100, 500, 1300, 65535, 65535, {}}};
  int32_t id = 1;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      // Cells are 400 wide and 200 high and share their edges, as in a ruled table. They are
      // listed row by row with ids 1 to 6.
      FixZone z = Zone(id++, 100 + 200 * r, 100 + 400 * c, 300 + 200 * r, 500 + 400 * c);
      z.tableId = 7;
      f.zones.push_back(z);
    }
  f.zones.push_back(Zone(9, 800, 100, 1200, 1300));
  LayAnalyzer a(2100, 2970, f.Table());
  LayLoadZones(&a, f.Table(), true, true);
  EXPECT_EQ(a.Store().Groups().Count(), 1);
  EXPECT_EQ(a.Store().Members().Count(), 6);
  EXPECT_EQ(a.Store().TextCount(), 2);  // the group and zone 9

  RunScored(f);
  EXPECT_EQ(f.tables[0].rows, 2);
  EXPECT_EQ(f.tables[0].columns, 3);
  // Bounds are relative to the table's left edge: 100, 500, 900 and 1300 less 100.
  EXPECT_EQ(f.tables[0].bounds, (std::vector<int32_t>{0, 400, 800, 1200}));
  for (int i = 0; i < 6; ++i) {
    const FixZone& z = f.zones[i];
    // Zones store columns before rows, the reverse of the member cells. Zone i = 4 is column 1,
    // row 1.
    EXPECT_EQ(z.cellPos[0], i % 3) << i;  // first column
    EXPECT_EQ(z.cellPos[2], i / 3) << i;  // first row
    EXPECT_EQ(z.order, i + 1) << i;
  }
  // The table's six cells are numbered where their group stands in the reading order, so the zone
  // below continues with 7.
  EXPECT_EQ(f.Zone(9).order, 7);
}

TEST(LayBridge, AChainedZoneTakesTheHeadsAttributesUnderItsOwnId) {
  ZoneFixture f;
  f.zones = {Zone(1, 100, 100, 400, 1000), Zone(2, 450, 100, 800, 1000), Zone(3, 900, 100, 1000, 1000)};
  LayAnalyzer a(2100, 2970, f.Table());
  LayLoadZones(&a, f.Table(), true, true);
  LayTextElement* head = a.Store().Text().At(0);
  head->MakeFooter(kLayAlignRight);
  head->SetColumnInBand(true);
  head->SetColumnIndex(2);
  // Chains zone 2 to zone 1. From here only the head carries the attributes set above, and storing
  // has to pass them on.
  a.Store().MarkMerged(head, a.Store().Text().At(1));
  f.Zone(2).flags = 1;  // flag bit 0 from before
  // No pass runs in this test, so the result list is filled by hand. Zone 2 is left out on
  // purpose: it must be reached through its head.
  a.Store().AppendResult(head);
  a.Store().AppendResult(a.Store().Text().At(2));
  a.ComputePageStats();
  // The numbering is opened here because LayStoreZones is called directly and not through a full
  // run.
  f.Table()->BeginZoneOrder();
  LayStoreZones(&a, f.Table(), false);
  EXPECT_EQ(f.Zone(2).zoneKind, 10);
  EXPECT_EQ(f.Zone(2).columnIndex, 2);
  // Bit 0 belongs to the head after storing, so the value zone 2 carried from before has to be
  // cleared.
  EXPECT_EQ(f.Zone(2).flags & 1, 0u);
  EXPECT_EQ(f.Zone(1).flags & 1, 1u);
  // The chained zone is numbered right after its head, which pushes zone 3 to 3.
  EXPECT_EQ(f.Zone(2).order, 2);
  EXPECT_EQ(f.Zone(3).order, 3);
  // Without a band the footer's span is its column interval.
  EXPECT_EQ(f.Zone(1).columnCount, 1);
  EXPECT_EQ(f.Zone(1).columns, (std::vector<int32_t>{100, 1000}));
}

TEST(LayBridge, SmallZonesAtTheEdgesAreRecognisedAgainAndRetypedWhenNotText) {
  // counts0 and counts1 are the answers the fixture gives when the zone is recognised again;
  // recognisable false makes that call fail. retyped is the expected outcome.
  struct Case {
    const char* why;
    FixZone zone;
    int32_t counts0, counts1;
    bool recognisable, retyped;
  } cases[] = {
      {"a speck at the left edge with nothing read", Zone(1, 1000, 10, 1040, 70), 0, 0, true, true},
      {"a speck at the left edge that reads as one word", Zone(1, 1000, 10, 1040, 70), 3, 2, true, false},
      {"a 60 x 40 mark in the outer 63 with little read", Zone(1, 1000, 30, 1039, 89), 3, 1, true, true},
      {"a thin wide strip at the edge stays", Zone(1, 1000, 10, 1010, 300), 3, 1, true, false},
      {"failed recognition leaves the zone", Zone(1, 1000, 10, 1040, 70), 0, 0, false, false},
      {"a large body zone is not looked at", Zone(1, 300, 200, 2000, 1900), 0, 0, true, false},
  };
  for (const Case& c : cases) {
    ZoneFixture f;
    f.zones = {c.zone};
    f.zones[0].recognition[0] = c.counts0, f.zones[0].recognition[1] = c.counts1;
    f.zones[0].recognisable = c.recognisable;
    LayAnalyzer a(2100, 2970, f.Table());
    LayLoadRegionZones(&a, f.Table());
    a.RecheckEdgeElements();
    EXPECT_EQ(f.Zone(1).retyped, c.retyped) << c.why;
    // A retyped zone also leaves the analyser's text list, so later passes no longer see it.
    EXPECT_EQ(a.Store().TextCount(), c.retyped ? 0 : 1) << c.why;
  }
}

TEST(LayBridge, AreaHelpersGrowTheAreaOnTheZoneSideOnly) {
  ZoneFixture f;
  f.areas = {{20, 500, 300, 900, 800}};
  // The helpers only ever grow the area: left 350 lies inside the present 300 and changes nothing,
  // while 250 moves the edge.
  ZatExtendAreaLeft(f.Table(), 20, 350);  // already further left
  ZatExtendAreaLeft(f.Table(), 20, 250);
  ZatExtendAreaRight(f.Table(), 20, 1000);
  // The arguments run left, top, right, bottom, unlike the area's own fields. Only top 450 and
  // bottom 950 extend the box, which already reaches from 250 to 1000 sideways.
  ZatGrowArea(f.Table(), 20, 400, 450, 900, 950);
  ZatGrowArea(f.Table(), 99, 0, 0, 2000, 2000);  // unknown area: nothing
  const testbench::FixArea& a = f.areas[0];
  EXPECT_EQ(std::vector<int32_t>({a.top, a.left, a.bottom, a.right}),
            (std::vector<int32_t>{450, 250, 950, 1000}));
  // All slots of this table are null, so the helpers have to test a slot before calling it and
  // answer false where a result is expected.
  ZoneAccessTable none{};
  ZatGrowArea(&none, 20, 0, 0, 1, 1);  // without the slots: nothing
  ZatGrowArea(nullptr, 20, 0, 0, 1, 1);
  EXPECT_FALSE(ZatMergeZones(&none, 1, 2));
  EXPECT_FALSE(ZatRecognizeZone(&none, 1, nullptr));
}

TEST(LayBridge, BadPagesGetAnswersInLinearTime) {
  struct Case {
    const char* why;
    int zones;
    // Gives edge number part of zone i, in the order top, left, bottom, right. Parts 0 and 1 are
    // the near edges and 2 and 3 the far ones; the entry without zones never calls it.
    int32_t (*box)(int i, int part);
  } cases[] = {
      {"no zones at all", 0, nullptr},
      {"zones that all overlap", 500, [](int i, int part) { return part < 2 ? 100 + i % 7 : 1500 - i % 5; }},
      {"zero-area zones", 500, [](int i, int) { return 100 + i; }},
      {"inverted boxes", 300, [](int i, int part) { return part < 2 ? 1500 - i : 100 + i; }},
      {"thousands of zones", 4000, [](int i, int part) { return (i % 60) * 30 + (part < 2 ? 0 : 20); }},
  };
  for (const Case& c : cases) {
    ZoneFixture f;
    for (int i = 0; i < c.zones; ++i)
      f.zones.push_back(Zone(i + 1, c.box(i, 0), c.box(i, 1), c.box(i, 2), c.box(i, 3)));
    // One budget covers all three uses of the page: the basic run, the scored run and the edge
    // check.
    const auto start = std::chrono::steady_clock::now();
    int16_t shortPage = -1;
    LayRunBasic(f.Table(), 2100, 2970, &shortPage, 1, 1, 1, 1, 0, 0);
    RunScored(f);
    LayAnalyzer a(2100, 2970, f.Table());
    LayLoadRegionZones(&a, f.Table());
    a.RecheckEdgeElements();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(shortPage, -1) << c.why;
    // Even overlapping, empty or inverted boxes must receive a reading order; 0 would mean a zone
    // was lost on the way.
    for (int i = 0; i < c.zones; ++i) ASSERT_GT(f.zones[i].order, 0) << c.why;
    EXPECT_LT(ms, kPageBudgetMs) << c.why;
  }
}

}  // namespace
TEST(LayBridge, ThousandsOfAreasAndRulesLeaveTheOrderToTheMergeWalkInTime) {
  ZoneFixture f;
  // Forty zones in one column, each 40 high with a gap of 20, all ending at 1000 and so left of
  // the areas, which start at 1100.
  for (int i = 0; i < 40; ++i) f.zones.push_back(Zone(i + 1, 100 + 60 * i, 100, 140 + 60 * i, 1000));
  for (int i = 0; i < 3000; ++i) {
    // Thirty areas per row and a hundred rows, each 20 x 20. They lie close together without
    // overlapping.
    const int32_t x = 1100 + (i % 30) * 30, y = 100 + (i / 30) * 25;
    f.areas.push_back({i + 100, y, x, y + 20, x + 20});
    // Horizontal and vertical rules alternate, each centred on its area. At length 200 they cross
    // many neighbours, yet the leftmost horizontal one starts at 1140 - 100 = 1040, clear of the
    // zones.
    f.rules.push_back({i % 2, x + 10, y + 10, 2, 200});
  }
  const auto start = std::chrono::steady_clock::now();
  int16_t shortPage = -1;
  LayRunBasic(f.Table(), 2100, 2970, &shortPage, 1, 1, 1, 1, 0, 0);
  RunScored(f);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The crowd beside the column must not disturb it: the zones are still read from top to bottom.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(f.zones[static_cast<size_t>(i)].order, i + 1);
  EXPECT_LT(ms, kPageBudgetMs);
}

}  // namespace tvk
