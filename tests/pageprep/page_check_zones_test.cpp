// The page checks after zoning over rectangle-list zones of a letter page:
// which pages have their ordinary zones merged into one, and which keep
// their zones.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "layout/layout_hooks.h"
#include "pageprep/page_check_zones.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/zone_geometry_ops.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int32_t kTypeRecognisable = 1;

// The page and the zones' text lines the layout hooks report.
int32_t g_width = 0, g_rows = 0;
std::map<int, std::vector<LayLineBox>> g_lines;
std::map<int, int32_t> g_lineCounts;  // a line count without line boxes

class PageCheckZonesTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    saved_ = LayoutHooksGet();
    LayoutHooks h = saved_;
    h.pageGeometry = [](int32_t* w, int32_t* r, int32_t* xr, int32_t* yr) {
      *w = g_width, *r = g_rows, *xr = 300, *yr = 300;
    };
    h.lineBoxes = [](int region, std::vector<LayLineBox>* lines) {
      *lines = g_lines[region];
      return !lines->empty();
    };
    h.imageStats = [](int region, int32_t v[5]) {
      v[0] = 40, v[1] = static_cast<int32_t>(g_lines[region].size()), v[2] = v[3] = v[4] = 0;
      if (g_lineCounts.count(region)) v[1] = g_lineCounts[region];
      return true;
    };
    LayoutHooksSet(h);
    g_lines.clear();
    g_lineCounts.clear();
  }
  void Start(int32_t width, int32_t rows) {
    g_width = width, g_rows = rows;
    PagePrepPageStart(PrepPageImage{nullptr, width, rows, 0, 300, 300, false, 0, 0});
    StateVarSet(kStateShapeKind, 2);
    SettingSet(kSettingFrameGrouping, 0);
  }
  void TearDown() override {
    ZoneMasksFree();
    LayoutHooksSet(saved_);
    StartedEngineTest::TearDown();
  }
  // Six full lines of one block over the box.
  static void Lines(int zone, const RectI16& r) {
    for (int i = 0; i < 6; ++i)
      g_lines[zone].push_back({1, r.top + i * 50, r.top + i * 50 + 40, r.left, r.right});
  }
  LayoutHooks saved_{};

  static int Add(int32_t kind, RectI16 r, int32_t type = 0, int32_t inversion = 0) {
    const int h = testzones::AddRegion(kind, {r}, type, inversion);
    EXPECT_GT(h, 0);
    return h;
  }

  static int Count(int32_t kind) {
    RegionIterReset(kind);
    int n = 0;
    while (RegionIterNext(kind) > 0) ++n;
    return n;
  }
};

// A column of three paragraphs on a letter page, 300 dpi.
const RectI16 kParagraphs[3] = {{300, 300, 2250, 900}, {300, 1000, 2250, 1800}, {300, 1900, 2250, 2900}};

TEST_F(PageCheckZonesTest, APlainColumnBecomesOneZone) {
  Start(2550, 3300);
  for (const RectI16& r : kParagraphs) Lines(Add(kRegionKindUserZone, r), r);
  Add(kRegionKindPicture, {0, 3000, 400, 3299});  // at the page's edge
  PageCheckZones();
  EXPECT_EQ(Count(kRegionKindUserZone), 1);
  EXPECT_EQ(Count(kRegionKindPicture), 1);
  EXPECT_EQ(SettingGet(kSettingFrameGrouping), 0);
}

TEST_F(PageCheckZonesTest, PagesThatKeepTheirZones) {
  const struct {
    const char* name;
    int32_t width, rows;
    RectI16 area;           // a picture area; empty: none
    int32_t inversion;      // of the second paragraph
    int32_t type;           // of the second paragraph
    RectI16 beside;         // a zone beside; empty: none
    int32_t frameGrouping;  // setting 66 afterwards
    bool columns = false;   // two columns of full lines under the paragraphs
  } cases[] = {
      {"a small page", 100, 60, {0, 0, -1, -1}, 0, 0, {0, 0, -1, -1}, 0},
      {"a picture well inside the page", 2550, 3300, {1000, 950, 1400, 990}, 0, 0, {0, 0, -1, -1}, 0},
      {"an inverted zone", 2550, 3300, {0, 0, -1, -1}, 1, 0, {0, 0, -1, -1}, 1},
      {"a table zone alone", 2550, 3300, {0, 0, -1, -1}, 0, kTypeRecognisable, {0, 0, -1, -1}, 1},
      {"a table zone with a zone to its right",
       2550,
       3300,
       {0, 0, -1, -1},
       0,
       kTypeRecognisable,
       {2300, 1200, 2500, 1400},
       0},
      {"two columns of text", 2550, 3300, {0, 0, -1, -1}, 0, 0, {0, 0, -1, -1}, 0, true},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) TearDown(), SetUp();
    first = false;
    Start(c.width, c.rows);
    int zones = 0;
    for (int i = 0; i < 3; ++i, ++zones)
      Add(kRegionKindUserZone, kParagraphs[i], i == 1 ? c.type : 0, i == 1 ? c.inversion : 0);
    if (c.area.right >= 0) Add(kRegionKindPicture, c.area);
    if (c.beside.right >= 0) Add(kRegionKindUserZone, c.beside), ++zones;
    if (c.columns) {
      const RectI16 left{300, 300, 1200, 2900}, right{1300, 300, 2250, 2900};
      Lines(Add(kRegionKindUserZone, left), left);
      Lines(Add(kRegionKindUserZone, right), right);
      zones += 2;
    }
    PageCheckZones();
    EXPECT_EQ(Count(kRegionKindUserZone), zones);
    EXPECT_EQ(SettingGet(kSettingFrameGrouping), c.frameGrouping);
  }
}

// A table zone whose only other zone lies beside it but on other rows
// shows no columns: the page is checked further and keeps its zones for
// frame grouping.
TEST_F(PageCheckZonesTest, ANeighbourMustShareRows) {
  Start(2550, 3300);
  Add(kRegionKindUserZone, {300, 300, 1200, 900}, kTypeRecognisable);
  Add(kRegionKindUserZone, {1400, 1000, 2250, 1800});
  Add(kRegionKindUserZone, {100, 1000, 250, 1800});
  EXPECT_FALSE(PageHasColumnEvidence());
  Add(kRegionKindUserZone, {100, 800, 250, 1800});
  EXPECT_TRUE(PageHasColumnEvidence()) << "a zone to its left sharing rows";
}

// A short framed note beside a column of full lines keeps the two apart:
// one zone of both would interleave their lines.
TEST_F(PageCheckZonesTest, AShortZoneBesideAColumnKeepsItApart) {
  Start(2550, 3300);
  const RectI16 column{300, 300, 1200, 2900}, note{1300, 300, 2250, 400};
  Lines(Add(kRegionKindUserZone, column), column);
  const int n = Add(kRegionKindUserZone, note);
  g_lines[n] = {{1, 310, 340, 1310, 2240}, {1, 350, 380, 1310, 2000}};
  PageCheckZones();
  EXPECT_EQ(Count(kRegionKindUserZone), 2);
}

// Two columns whose lines are counted but cannot be walked are kept apart.
TEST_F(PageCheckZonesTest, ColumnsWhoseLinesCannotBeWalkedStayApart) {
  Start(2550, 3300);
  g_lineCounts[Add(kRegionKindUserZone, {300, 300, 1200, 2900})] = 40;
  g_lineCounts[Add(kRegionKindUserZone, {1300, 300, 2250, 2900})] = 40;
  PageCheckZones();
  EXPECT_EQ(Count(kRegionKindUserZone), 2);
}

}  // namespace
}  // namespace tvk
