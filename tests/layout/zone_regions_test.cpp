// The zone access over the region registry: the same page walked through
// the registry and through the reference table of in-memory zones gives
// the same answers, the registry's own rules, and the pass over regions
// after zoning.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "layout/lay_analyzer.h"
#include "layout/layout_bridge.h"
#include "layout/layout_hooks.h"
#include "layout/layout_records.h"
#include "layout/layout_services.h"
#include "tests/layout/zone_fixture.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using testbench::FixZone;
using testbench::kPageBudgetMs;
using testbench::ZoneFixture;

// Pixels turn into 0.1 mm at 254/300, so the default page of 2480 by 3508 pixels is 2100 by 2970,
// the size the analyser runs below are given.
constexpr int32_t kDpi = 300;

// What the hooks answer, per region.
std::map<int, std::array<int32_t, 5>> g_stats;
std::map<int, std::array<int32_t, 4>> g_recognition;
// Horizontal and vertical rules sit in separate lists, and a rule's position in its list is the
// index the ruleBox hook is asked for.
std::vector<RectI16> g_hRules, g_vRules;
std::vector<LayLineBox> g_lines;
int32_t g_pageWidth = 2480, g_pageHeight = 3508;
int g_merges = 0;

// The lambdas capture nothing and read the globals at each call, so a test may fill or change its
// data after SetUp without installing the hooks again.
void InstallHooks() {
  LayoutHooks h{};
  h.imageStats = [](int region, int32_t v[5]) {
    auto at = g_stats.find(region);
    // A region without an entry makes the hook fail, which is a different answer from an entry of
    // zeros.
    if (at == g_stats.end()) return false;
    std::copy(at->second.begin(), at->second.end(), v);
    return true;
  };
  h.recognizeRegion = [](int region, int32_t counts[4]) {
    auto at = g_recognition.find(region);
    if (at == g_recognition.end()) return false;
    std::copy(at->second.begin(), at->second.end(), counts);
    return true;
  };
  h.ruleBox = [](int orientation, int index, RectI16* box) {
    const std::vector<RectI16>& list = orientation == 0 ? g_hRules : g_vRules;
    // Failing past the end of a list is what ends the walk over that orientation.
    if (index >= static_cast<int>(list.size())) return false;
    *box = list[index];
    return true;
  };
  // The comma expression counts the call and then answers 0, so g_merges shows how many merges got
  // as far as the hook.
  h.zonesMergePair = [](int, int) { return ++g_merges, 0; };
  // The region argument is ignored: whichever zone is asked about gets the same lines, and an
  // empty list counts as failure.
  h.lineBoxes = [](int, std::vector<LayLineBox>* lines) {
    *lines = g_lines;
    return !g_lines.empty();
  };
  h.pageGeometry = [](int32_t* w, int32_t* hh, int32_t* xr, int32_t* yr) {
    *w = g_pageWidth, *hh = g_pageHeight, *xr = kDpi, *yr = kDpi;
  };
  LayoutHooksSet(h);
}

class ZoneRegions : public testbench::OpenPageTest {
 protected:
  void SetUp() override {
    OpenPageTest::SetUp();
    // These globals outlive a test, so answers left by an earlier one could otherwise match a
    // region handle of this one.
    g_stats.clear(), g_recognition.clear(), g_hRules.clear(), g_vRules.clear(), g_lines.clear();
    g_merges = 0;
    InstallHooks();
  }
  void TearDown() override {
    LayoutHooksSet(LayoutHooks{});
    OpenPageTest::TearDown();
  }

  // A region of the kind and type with a rectangle outline (pixels).
  static int Region(int32_t kind, int32_t type, RectI16 box, int32_t inverted = 0) {
    // Two opposite corners, x before y, stand for the whole rectangle. Boxes here are given as
    // left, top, right, bottom, while the fixture's structures start with the top.
    PointI16 corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    PointList outline{2, box, corners};
    PropRecord props[] = {{kRpShapeKind, 2, 0, nullptr},
                          {kRpKind, kind, 0, nullptr},
                          {kRpType, type, 0, nullptr},
                          {kRpInversion, inverted, 0, nullptr}};
    return RegionPropsSet(kRegionNew, 4, props, &outline);
  }
  static ZoneAccessTable Regions() {
    ZoneAccessTable t{};
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed fill is
    // reported and the test carries on.
    EXPECT_EQ(ZoneAccessFill(&t, kZatRegions), 0);
    return t;
  }
};

// Pixels to 0.1 mm by rounding the exact value.
int32_t Decimm(int32_t pixels) { return static_cast<int32_t>(std::lround(pixels * 254.0 / kDpi)); }

// Each zone is built twice, as a region in pixels and as a fixture zone in 0.1 mm under the same
// id. The analyser then loads both tables and the stores are compared, and after a scored run over
// each table the written-back kinds and order numbers are compared too.
TEST_F(ZoneRegions, BothFlavoursWalkTheSamePageAlike) {
  const RectI16 boxes[] = {{200, 150, 2200, 400},
                           {200, 500, 1150, 3000},
                           {1300, 500, 2250, 3000},
                           {1000, 3200, 1500, 3260},
                           {250, 120, 260, 1200}};
  ZoneFixture f;
  for (size_t i = 0; i < std::size(boxes); ++i) {
    const RectI16& b = boxes[i];
    // Region type 4 is expected to come out of the walk as layout kind 3, and type 0 as kind 1,
    // which is what the fixture zone is given below.
    const int h = Region(kRegionKindUserZone, i == 3 ? 4 : 0, b);
    ASSERT_GT(h, 0);
    // Line counts and heights differ from zone to zone, so answers given for the wrong zone show
    // up. Zone 2 has 15 lines and a height of 38 pixels, which the fixture holds as 32.
    const int32_t lines = static_cast<int32_t>(i) * 7 + 1, xHeight = 30 + static_cast<int32_t>(i) * 4;
    g_stats[h] = {xHeight, lines, 4, 0, 0};
    FixZone z{};
    z.id = h, z.top = Decimm(b.top), z.left = Decimm(b.left), z.bottom = Decimm(b.bottom),
    z.right = Decimm(b.right);
    z.walkKind = i == 3 ? 3 : 1;
    z.zoneKind = z.walkKind;
    z.height = Decimm(xHeight), z.size = -1, z.bold = -1, z.stroke = 4, z.lines = lines;
    z.italic = 0, z.pitch = 65535;
    f.zones.push_back(z);
  }
  const int area = Region(kRegionKindPicture, 0, {300, 3300, 900, 3450});
  f.areas = {{area, Decimm(3300), Decimm(300), Decimm(3450), Decimm(900)}};
  // The rule reaches the fixture as centre and length: x (200 + 2200) >> 1 = 1200 gives 1016, y
  // 451 gives 382, and the length of 2000 pixels gives 1693.
  g_hRules = {{200, 450, 2200, 452}};
  f.rules = {{1, Decimm((200 + 2200) >> 1), Decimm((450 + 452) >> 1), 1, Decimm(2000)}};
  ZoneAccessTable regions = Regions();

  LayAnalyzer viaRegions(2100, 2970, &regions), viaFixture(2100, 2970, f.Table());
  LayLoadZones(&viaRegions, &regions, true, true);
  LayLoadZones(&viaFixture, f.Table(), true, true);
  LayElementStore& r = viaRegions.Store();
  LayElementStore& x = viaFixture.Store();
  // The loop indexes both stores with one counter, so unequal counts have to stop the test here.
  // Comparing ids at the same index also checks that the load order agrees.
  ASSERT_EQ(r.TextCount(), x.TextCount());
  for (int i = 0; i < r.TextCount(); ++i) {
    const LayTextElement* a = r.Text().At(i);
    const LayTextElement* b = x.Text().At(i);
    EXPECT_EQ(a->Id(), b->Id());
    EXPECT_EQ(std::vector<int32_t>({a->Top(), a->Left(), a->Bottom(), a->Right()}),
              std::vector<int32_t>({b->Top(), b->Left(), b->Bottom(), b->Right()}))
        << i;
    EXPECT_EQ(a->Kind(), b->Kind()) << i;
    EXPECT_EQ(a->LineCount(), b->LineCount()) << i;
    EXPECT_EQ(a->TextSize(), b->TextSize()) << i;
    EXPECT_EQ(a->BoldVote(), b->BoldVote()) << i;
  }
  ASSERT_EQ(r.HRuleCount(), 1);
  EXPECT_EQ(r.HRules().At(0)->Left(), x.HRules().At(0)->Left());
  EXPECT_EQ(r.HRules().At(0)->Right(), x.HRules().At(0)->Right());
  ASSERT_EQ(r.AreaCount(), 1);
  EXPECT_EQ(r.Areas().At(0)->Bottom(), x.Areas().At(0)->Bottom());

  LayRunScored(&regions, 2100, 2970, 1, 1, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
  LayRunScored(f.Table(), 2100, 2970, 1, 1, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
  for (const FixZone& z : f.zones) {
    int32_t kind = 0;
    // The registry stores a region type, so the kind is asked through the table, which maps it
    // back; the fixture holds the kind directly.
    ASSERT_EQ(regions.GetZoneKind(z.id, &kind), 0);
    EXPECT_EQ(kind, z.zoneKind) << z.id;
    EXPECT_EQ(RegionPropGet(z.id, kRpHostZoneIndex), z.order) << z.id;
  }
  EXPECT_EQ(RegionPropGet(area, kRpHostZoneIndex), f.areas[0].order);
}

// The steps build on each other: the merges depend on the type that SetZoneKind gave the first
// zone, and the final hook count covers all three merge calls.
TEST_F(ZoneRegions, TheRegistrysOwnRules) {
  const int text = Region(kRegionKindUserZone, 0, {100, 100, 500, 300});
  const int member = Region(kRegionKindUserZone, kRegionTypeProtected, {100, 400, 500, 500});
  const int kind4 = Region(kRegionKindUserZone, 3, {100, 600, 500, 700});
  const int inverted = Region(kRegionKindUserZone, 0, {100, 800, 500, 900}, 1);
  ZoneAccessTable t = Regions();

  std::vector<int32_t> walked;
  t.BeginZones();
  // BeginZones puts the cursor at the start, and the first non-zero answer from NextZone ends the
  // loop.
  for (int32_t id, kind, table; t.NextZone(&id, &kind, &table) == 0;) walked.push_back(id);
  EXPECT_EQ(walked, (std::vector<int32_t>{text, kind4, inverted}));  // type 18 never comes out

  EXPECT_EQ(t.GetZoneFlagBit2(member), 1);
  // The call reports success although the protected type stays as it was, so a 0 does not prove
  // that the type changed.
  ASSERT_EQ(t.SetZoneKind(member, 5), 0);
  EXPECT_EQ(RegionPropGet(member, kRpType), kRegionTypeProtected);

  t.SetZoneFlagBit11(text, 1), t.SetZoneFlagBit13(text, 1), t.SetZoneFlagBit11(text, 0);
  EXPECT_EQ(t.GetZoneFlagBit11(text), 0);
  EXPECT_EQ(t.GetZoneFlagBit13(text), 1);

  EXPECT_EQ(t.MergeZones(text, inverted), -2);  // modes differ
  ASSERT_EQ(t.SetZoneKind(text, 6), 0);         // header centre: type 10
  EXPECT_EQ(RegionPropGet(text, kRpType), 10);
  // With setting 24 on, this pair is refused; with it off, the same call succeeds. The EXPECT
  // between does not leave the test on failure, so the setting is put back either way.
  SettingSet(24, 1);
  EXPECT_EQ(t.MergeZones(text, kind4), -2);
  SettingSet(24, 0);
  EXPECT_EQ(t.MergeZones(text, kind4), 0);
  EXPECT_EQ(RegionPropGet(kind4, kRpType), 10);  // the type-3 zone took the other's type and kind
  int32_t k = 0;
  t.GetZoneKind(kind4, &k);
  EXPECT_EQ(k, 6);
  // The two refused merges never reached the hook.
  EXPECT_EQ(g_merges, 1);

  // Columns go to the record in pixels and come back in 0.1 mm.
  const int32_t pairs[4] = {100, 900, 1000, 1900};
  ASSERT_EQ(t.SetZoneColumns(text, 2, pairs), 0);
  const auto* rec = static_cast<const LayoutRecord*>(RegionPropGetPtr(text, kRpLayoutRecord));
  // Both directions round to nearest: 900 becomes 1062.99 and is stored as 1063, which comes back
  // as 900. Truncating would store 1062 and return 899.
  EXPECT_EQ(rec->columns, (std::vector<int32_t>{118, 1063, 1181, 2244}));
  int32_t back[4];
  ASSERT_EQ(t.GetZoneColumns(text, 2, back), 0);
  EXPECT_EQ(std::vector<int32_t>(back, back + 4), (std::vector<int32_t>{100, 900, 1000, 1900}));
  // An id without a region answers -1, distinct from the -2 of a refused merge.
  EXPECT_EQ(t.SetZoneColumns(9999, 2, pairs), -1);
}

TEST_F(ZoneRegions, ReadingOrderNumbersAreasAfterTheZones) {
  std::vector<int> zones;
  for (int i = 0; i < 5; ++i)
    zones.push_back(
        Region(kRegionKindUserZone, 0, {100, int16_t(100 + 200 * i), 900, int16_t(250 + 200 * i)}));
  const int area = Region(kRegionKindPicture, 0, {100, 1200, 900, 1500});
  ZoneAccessTable t = Regions();
  // Numbers are given between Begin and End in the order of the Append calls, starting at 1. The
  // picture is never appended, yet it gets 6, the number after the fifth zone.
  t.BeginZoneOrder();
  for (int z : zones) t.AppendZoneToOrder(z);
  ASSERT_EQ(t.EndZoneOrder(), 0);
  EXPECT_EQ(RegionPropGet(zones[4], kRpHostZoneIndex), 5);
  EXPECT_EQ(RegionPropGet(area, kRpHostZoneIndex), 6);
}

TEST_F(ZoneRegions, RulesLinesTablesAndPageBounds) {
  g_hRules = {{100, 200, 700, 203}};
  g_vRules = {{50, 100, 53, 1300}};
  ZoneAccessTable t = Regions();
  t.BeginRules();
  int32_t id, valid, horizontal, xc, yc, thickness, length, fa, fb;
  ASSERT_EQ(t.NextRule(&id, &valid, &horizontal, &xc, &yc, &thickness, &length, &fa, &fb), 0);
  EXPECT_EQ(horizontal, 1);
  // The thickness is 1 although the box is 3 pixels high, which Decimm would turn into 3.
  EXPECT_EQ(thickness, 1);
  EXPECT_EQ(length, Decimm(600));
  ASSERT_EQ(t.NextRule(&id, &valid, &horizontal, &xc, &yc, &thickness, &length, &fa, &fb), 0);
  EXPECT_EQ(horizontal, 0);
  // The vertical rule is entry 0 of its own list, so ids run on across both orientations.
  EXPECT_EQ(id, 1);
  EXPECT_EQ(length, Decimm(1200));
  EXPECT_EQ(t.NextRule(&id, &valid, &horizontal, &xc, &yc, &thickness, &length, &fa, &fb), -1);

  const int zone = Region(kRegionKindUserZone, 0, {100, 100, 900, 400});
  // Each entry is block, top, bottom, left, right. The second has its bottom above its top, which
  // marks it empty: it still takes line number 2 but answers zeros. Numbering restarts at 1 in
  // block 2.
  g_lines = {{1, 100, 140, 100, 900}, {1, 150, 149, 0, 0}, {2, 200, 240, 100, 800}};
  ASSERT_EQ(t.BeginZoneLines(zone), 0);
  int32_t block, line, y1, y0, x0, x1, y2;
  ASSERT_EQ(t.NextZoneLine(&block, &line, &y1, &y0, &x0, &x1, &y2), 0);
  EXPECT_EQ(y1, Decimm(140));
  ASSERT_EQ(t.NextZoneLine(&block, &line, &y1, &y0, &x0, &x1, &y2), 0);
  EXPECT_EQ(std::vector<int32_t>({line, y0, y1}), (std::vector<int32_t>{2, 0, 0}));  // an empty line
  ASSERT_EQ(t.NextZoneLine(&block, &line, &y1, &y0, &x0, &x1, &y2), 0);
  EXPECT_EQ(std::vector<int32_t>({block, line}), (std::vector<int32_t>{2, 1}));
  // The end of the lines is -2, whereas the end of the rules above is -1.
  EXPECT_EQ(t.NextZoneLine(&block, &line, &y1, &y0, &x0, &x1, &y2), -2);

  TableDescriptor* d = TableRecordNew(3);
  RegionPropSetPtr(zone, kRpTable, d);
  int32_t n = 0;
  t.GetTableRowCount(zone, &n);
  // A new table record answers 65535 for a row count that has not been set, not 0.
  EXPECT_EQ(n, 65535);
  t.SetTableStyle(zone, 1);
  // The style is read through the pointer attached above, so the setter has to write into that
  // very record.
  EXPECT_EQ(d->style, 9u);
  // Two columns take three bounds, and they are read back as start and end pairs, so the inner
  // bound 500 appears twice.
  const int32_t positions[3] = {0, 500, 1000};
  ASSERT_EQ(t.SetTableColumnBounds(zone, 2, positions), 0);
  int32_t pairs[4];
  ASSERT_EQ(t.GetTableColumnBounds(zone, 2, pairs), 0);
  EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 4), (std::vector<int32_t>{0, 500, 500, 1000}));

  int32_t l, tp, r, b;
  t.GetPageBounds(&l, &tp, &r, &b);
  EXPECT_EQ(std::vector<int32_t>({l, tp, r, b}), (std::vector<int32_t>{0, 0, Decimm(2480), Decimm(3508)}));
}

// The speck and the label have the same size and the same distance from the left edge and differ
// only in their recognition counts. The body has zero counts too but is large and lies inside the
// page, so empty recognition alone must not retype a zone.
TEST_F(ZoneRegions, ThePassAfterZoningRetypesEdgeSpecksOnly) {
  const int speck = Region(kRegionKindUserZone, 0, {5, 1000, 30, 1030});
  const int label = Region(kRegionKindUserZone, 0, {5, 1200, 30, 1230});
  const int body = Region(kRegionKindUserZone, 0, {300, 300, 2200, 3000});
  g_recognition[speck] = {0, 0, 0, 0};
  g_recognition[label] = {4, 2, 0, 0};
  g_recognition[body] = {0, 0, 0, 0};
  LayRunOnObjects();
  EXPECT_EQ(RegionPropGet(speck, kRpKind), kRegionKindHeaderFooter);
  EXPECT_EQ(RegionPropGet(speck, kRpType), 13);
  EXPECT_EQ(RegionPropGet(label, kRpKind), kRegionKindUserZone);
  EXPECT_EQ(RegionPropGet(body, kRpKind), kRegionKindUserZone);

  g_pageWidth = g_pageHeight = 0;  // a page of no extent still runs
  LayRunOnObjects();
  EXPECT_EQ(RegionPropGet(label, kRpKind), kRegionKindUserZone);
}

TEST_F(ZoneRegions, BadZoningGetsAnswersInLinearTime) {
  struct Case {
    const char* why;
    int zones;
    // The function is null for the page without zones, where the loop that calls it runs zero
    // times.
    RectI16 (*box)(int i);
  } cases[] = {
      {"a page without zones", 0, nullptr},
      {"zones that all overlap", 400,
       [](int i) {
         // The left edge repeats every 9 zones and the bottom every 4, so zone 36 is an exact
         // duplicate of zone 0.
         return RectI16{int16_t(100 + i % 9), 100, 2000, int16_t(3000 - i % 4)};
       }},
      {"zero-area zones", 400,
       [](int i) {
         return RectI16{int16_t(5 + i), int16_t(7 + i), int16_t(5 + i), int16_t(7 + i)};
       }},
      // The registry sorts its lists again on every property write, so many
      // more zones measure the registry; the analyser's own linearity is
      // checked over the reference table with thousands of zones.
      {"hundreds of zones", 600,
       [](int i) {
         // A grid of 60 columns and 10 rows without overlaps: zone 599 lies at left 2360, top 720.
         return RectI16{int16_t(40 * (i % 60)), int16_t(80 * (i / 60)), int16_t(40 * (i % 60) + 30),
                        int16_t(80 * (i / 60) + 60)};
       }},
  };
  for (const Case& c : cases) {
    // The cases share one open page, so the regions of the previous case have to go first.
    RegionDeleteKind(kRegionAll);
    for (int i = 0; i < c.zones; ++i) {
      const int h = Region(kRegionKindUserZone, 0, c.box(i));
      ASSERT_GT(h, 0) << c.why;
      g_recognition[h] = {1, 0, 0, 0};
    }
    // The clock starts once the regions exist, so creating them does not count against the budget.
    const auto start = std::chrono::steady_clock::now();
    LayRunOnObjects();
    ZoneAccessTable t = Regions();
    // The value -1 shows whether LayRunBasic wrote its answer, which it must do even for a page
    // without zones.
    int16_t shortPage = -1;
    LayRunBasic(&t, 2100, 2970, &shortPage, 1, 1, 1, 0, 0, 0);
    LayRunScored(&t, 2100, 2970, 1, 1, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(shortPage, -1) << c.why;
    EXPECT_LT(ms, kPageBudgetMs) << c.why;
    RecordProperty(c.why, std::to_string(ms));
  }
}

}  // namespace
}  // namespace tvk
