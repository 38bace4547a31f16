// The column pass over small pages of boxes: line measurement and
// neighbours, column sets seeded and pruned, the leftover grouping into
// table groups, and the pass's marks on table zones.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <vector>

#include "layout/lay_analyzer.h"
#include "layout/lay_column_pass.h"
#include "layout/lay_column_set.h"
#include "layout/lay_leftovers.h"
#include "layout/lay_line_geometry.h"
#include "layout/layout_services.h"
#include "layout/zone_access_table.h"
#include "tests/layout/text_element.h"
#include "tests/layout/zone_fixture.h"

namespace tvk {
namespace {

using testbench::AddText;
using testbench::FixZone;
using testbench::ZoneFixture;

// The lines each zone id hands out (top, bottom, left, right), and the
// zone flags and kinds written.
std::map<int32_t, std::vector<std::array<int32_t, 4>>> g_lines;
size_t g_lineCursor = 0;
int32_t g_lineZone = 0;
std::map<int32_t, int32_t> g_flag4, g_kind;

ZoneAccessTable LinesTable() {
  g_lines.clear(), g_flag4.clear(), g_kind.clear();
  ZoneAccessTable t{};
  t.BeginZoneLines = [](int32_t id) { return g_lineZone = id, g_lineCursor = 0, g_lines.count(id) ? 0 : -1; };
  t.NextZoneLine = [](int32_t* block, int32_t* line, int32_t* bottom, int32_t* top, int32_t* left,
                      int32_t* right, int32_t* ref) {
    const auto& v = g_lines[g_lineZone];
    if (g_lineCursor >= v.size()) return -2;
    const auto& l = v[g_lineCursor++];
    *block = 1, *line = static_cast<int32_t>(g_lineCursor), *top = l[0], *bottom = l[1], *left = l[2];
    *right = l[3], *ref = l[1];
    return 0;
  };
  t.GetZoneFlagBit4 = [](int32_t id) { return g_flag4.count(id) ? g_flag4[id] : 0; };
  t.SetZoneFlagBit4 = [](int32_t id, int32_t on) { return g_flag4[id] = on, 0; };
  t.SetZoneKind = [](int32_t id, int32_t k) { return g_kind[id] = k, 0; };
  return t;
}

// Lines of an element whose baselines lie at the given distances.
void LinesAt(int32_t id, int32_t top, int32_t left, int32_t right, const std::vector<int32_t>& distances) {
  auto& v = g_lines[id];
  int32_t bottom = top + 30;
  v.push_back({bottom - 30, bottom, left, right});
  for (int32_t d : distances) bottom += d, v.push_back({bottom - 30, bottom, left, right});
}

TEST(LayLineGeometry, OverlapsAndTheWeightedMedian) {
  EXPECT_EQ(IntervalOverlap(10, 20, 15, 30), 5);
  EXPECT_EQ(IntervalOverlap(20, 10, 30, 15), 5);
  EXPECT_EQ(IntervalOverlap(10, 20, 25, 30), 0);
  int p = 0;
  EXPECT_EQ(WeightedMedian({}, nullptr, &p), 0.0f);
  EXPECT_EQ(p, -2);
  const std::vector<float> two{5, 9}, w{3, 3};
  EXPECT_EQ(WeightedMedian(two, nullptr, &p), 5);
  EXPECT_EQ(WeightedMedian(two, &w, &p), 9);  // the second on a tie
  const std::vector<float> v{7, 1, 4, 9}, heavy{1, 1, 1, 10};
  EXPECT_EQ(WeightedMedian(v, nullptr, &p), 7);  // sorted 1 4 7 9, position 2
  EXPECT_EQ(WeightedMedian(v, &heavy, &p), 9);
}

TEST(LayLineGeometry, MeasuredPitchIsTheMedianDistanceUnlessTheSpacingStrays) {
  struct Case {
    std::vector<int32_t> distances;
    int32_t pitch;
  } cases[] = {{{40, 40, 60}, 40}, {{30, 40, 60}, kLayIrregularPitch}, {{50, 70}, 50}};
  for (const Case& c : cases) {
    ZoneAccessTable t = LinesTable();
    LayAnalyzer a(2100, 2970, &t);
    LayTextElement* e = AddText(a, 1, 0, 0, 500, 900);
    LinesAt(1, 100, 100, 800, c.distances);
    ASSERT_TRUE(MeasureTextLines(*e, &t, false));
    EXPECT_EQ(e->Lines().measuredPitch, c.pitch);
    EXPECT_EQ(e->LineCount(), static_cast<int32_t>(c.distances.size()) + 1);
    EXPECT_EQ(e->Top(), 100);
    EXPECT_EQ(e->Left(), 100);
    EXPECT_EQ(e->Lines().leftAlignCode, kLayFlush);
    EXPECT_FALSE(MeasureTextLines(*e, &t, false));  // measured once unless forced
  }
  // One line: no distances, and its pitch is 1.3 times its height.
  ZoneAccessTable t = LinesTable();
  LayAnalyzer a(2100, 2970, &t);
  LayTextElement* e = AddText(a, 1, 0, 0, 500, 900);
  LinesAt(1, 100, 100, 800, {});
  ASSERT_TRUE(MeasureTextLines(*e, &t, false));
  EXPECT_EQ(e->Lines().measuredPitch, -1);
  EXPECT_FLOAT_EQ(LinePitch(*e, &t, false, nullptr), 31 * 1.3f);
  // No lines: the attempt fails and is not repeated.
  LayTextElement* f = AddText(a, 2, 0, 0, 500, 900);
  EXPECT_FALSE(MeasureTextLines(*f, &t, true));
  EXPECT_TRUE(f->Lines().measured);
  EXPECT_FALSE(f->Lines().geometryValid);
}

TEST(LayLineGeometry, ATouchingNeighbourWinsOverAFarOne) {
  LayAnalyzer a(2100, 2970, nullptr);
  LayTextElement* e = AddText(a, 1, 100, 500, 200, 800);
  LayTextElement* far = AddText(a, 2, 100, 100, 200, 429);    // 71 to the left
  LayTextElement* touch = AddText(a, 3, 150, 480, 400, 505);  // overlaps e's left edge
  LayTextElement* near = AddText(a, 4, 100, 850, 200, 1000);  // 50 to the right
  FindNeighbours(*e, a.Store());
  EXPECT_EQ(e->Lines().left, touch);
  EXPECT_EQ(e->Lines().right, near);
  far->SetBox(100, 100, 200, 470);  // 30 away: separated and near beats touching
  FindNeighbours(*e, a.Store());
  EXPECT_EQ(e->Lines().left, far);
}

TEST(LayColumnSet, ASeedElementGivesARegularGrid) {
  ZoneAccessTable t = LinesTable();
  LayAnalyzer a(2100, 2970, &t);
  // 400 wide, no neighbours: a margin of 20 and a gap of 20 on each side.
  LayTextElement* e = AddText(a, 1, 100, 900, 800, 1299, 10);
  LayColumnSet set(a, 0);
  const int n = set.SeedFromElement(*e);
  ASSERT_GE(n, 4);
  ASSERT_LE(n, 5);
  EXPECT_EQ(set.Cell(0)->RangeX1() - set.Cell(0)->RangeX0() + 1, 480);
  const int c = set.FindColumn(*e, 0.1f, true);
  ASSERT_GE(c, 0);
  EXPECT_LE(set.Cell(c)->RangeX0(), e->Left());
  EXPECT_GE(set.Cell(c)->RangeX1(), e->Right());
  LayTextElement* narrow = AddText(a, 2, 100, 900, 800, 960, 10);  // would need more than 25 ranges
  LayColumnSet none(a, 0);
  EXPECT_EQ(none.SeedFromElement(*narrow), 0);
}

TEST(LayColumnSet, FindColumnRejectsAnOverhangOfATenth) {
  LayAnalyzer a(2100, 2970, nullptr);
  LayTextElement* e = AddText(a, 1, 100, 100, 800, 1099, 10);  // box 100..1099: width 999
  LayColumnSet set(a, 0);
  set.LoadCells({});
  auto grid = std::vector<std::unique_ptr<LayBandColumn>>{};
  grid.push_back(std::make_unique<LayBandColumn>(0, 0, &set));
  grid[0]->Add(e);
  set.LoadCells(grid);
  LayTextElement* inside = AddText(a, 2, 900, 150, 1000, 1140, 3);
  LayTextElement* out = AddText(a, 3, 900, 150, 1000, 1199, 3);  // sticks out 100 of 999
  EXPECT_EQ(set.FindColumn(*inside, 0.1f, false), 0);
  EXPECT_EQ(set.FindColumn(*out, 0.1f, false), -1);
}

// Stacks of one-line labels side by side, 40 apart, each label 30 tall and
// 40 under the one above.
void AddStacks(LayAnalyzer& a, LayBandColumn& collector, int stacks, int rows) {
  int32_t id = 1;
  for (int s = 0; s < stacks; ++s)
    for (int r = 0; r < rows; ++r) {
      LayTextElement* e = AddText(a, id++, 1000 + r * 70, 300 + s * 240, 1030 + r * 70, 500 + s * 240);
      e->SetKind(kLekCell);
      collector.Add(e);
    }
}

TEST(LayLeftovers, ThreeStacksSideBySideBecomeOneTableZone) {
  for (int stacks : {3, 2}) {
    ZoneAccessTable t = LinesTable();
    LayAnalyzer a(2100, 2970, &t);
    LayColumnSet pageWide(a, kLayPageWideBand);
    LayBandColumn collector(-1, -1, &pageWide);
    AddStacks(a, collector, stacks, 4);
    PlaceLeftovers(collector);
    int plain = 0, text = 0;
    for (int i = 0; i < a.Store().TextCount(); ++i)
      if (const LayTextElement* e = a.Store().Text().At(i); !e->Neighbours()->NotPlain())
        ++plain, text += e->Kind() == kLekBody;
    if (stacks == 3) {
      EXPECT_EQ(plain, 1);
      ASSERT_EQ(g_kind.size(), 1u);
      EXPECT_EQ(g_kind.begin()->second, kLzkCell);
      EXPECT_EQ(g_flag4[g_kind.begin()->first], 1);
    } else {
      EXPECT_EQ(plain, 2) << "each stack merged on its own";
      EXPECT_EQ(text, 2) << "a stack that is no table is text, not a table's cell";
      EXPECT_TRUE(g_kind.empty());
    }
  }
}

TEST(LayLeftovers, AnotherElementAcrossTheGroupKeepsItFromBeingATable) {
  ZoneAccessTable t = LinesTable();
  LayAnalyzer a(2100, 2970, &t);
  LayColumnSet pageWide(a, kLayPageWideBand);
  LayBandColumn collector(-1, -1, &pageWide);
  AddStacks(a, collector, 3, 4);
  AddText(a, 99, 1000, 300, 1240, 980, 4);  // a paragraph over the whole grid, not a leftover
  PlaceLeftovers(collector);
  EXPECT_TRUE(g_kind.empty());
}

TEST(LayLeftovers, AChainStartsAtTheLeftmostElement) {
  LayAnalyzer a(2100, 2970, nullptr);
  LayColumnSet set(a, 0);
  LayBandColumn g(-1, -1, &set);
  LayTextElement* right = AddText(a, 1, 100, 600, 130, 800);
  LayTextElement* left = AddText(a, 2, 100, 100, 130, 560);
  LayTextElement* below = AddText(a, 3, 150, 100, 180, 560);
  for (LayTextElement* e : {right, left, below}) g.Add(e);
  g.EnsureAllNeighbours();
  g.ChainOrder();
  ASSERT_EQ(g.Count(), 3);
  EXPECT_EQ(g.Elements()[0], left);
  EXPECT_EQ(g.Elements()[1], below);  // 20 below beats 40 to the right
  EXPECT_EQ(g.Elements()[2], right);
}

// Two columns of paragraphs, with a narrow table zone in the left column
// and a wide one across both.
std::vector<FixZone> TwoColumnPage() {
  std::vector<FixZone> zones;
  const auto zone = [&](int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t lines) {
    FixZone z{};
    z.id = id, z.top = top, z.left = left, z.bottom = bottom, z.right = right, z.lines = lines;
    z.height = (bottom - top + 1) / lines;
    zones.push_back(z);
  };
  for (int i = 0; i < 4; ++i) {
    zone(1 + i, 300 + i * 600, 200, 800 + i * 600, 1000, 12);
    zone(11 + i, 300 + i * 600, 1100, 800 + i * 600, 1900, 12);
  }
  return zones;
}

TEST(LayColumnPass, ACleanPageHasNoScoreAndThePassLeavesItAlone) {
  ZoneFixture f;
  f.zones = TwoColumnPage();
  LayAnalyzer a(2100, 2970, f.Table());
  LayRunScored(f.Table(), 2100, 2970, 0, 0, 0, 0, 0, 0, 0, 1, nullptr, &a);
  int32_t pairs = -1, conflicts = -1;
  EXPECT_EQ(a.ColumnScore(&pairs, &conflicts), 0);
  EXPECT_EQ(pairs, 0);
  EXPECT_EQ(conflicts, 0);
}

// One band of two columns; in the left one a table zone under a paragraph
// and two elements side by side (a conflict), in the right two paragraphs.
TEST(LayColumnPass, ATableZoneInsideItsColumnStaysTextAndTheBandsAreCleared) {
  ZoneAccessTable t = LinesTable();
  LayAnalyzer a(2100, 2970, &t);
  struct Box {
    int32_t id, top, left, bottom, right, lines, column;
  } boxes[] = {{1, 300, 200, 800, 1000, 12, 0},   {2, 900, 200, 1400, 1000, 12, 0},
               {3, 1500, 200, 1560, 550, 2, 0},   {4, 1500, 600, 1800, 1000, 5, 0},
               {5, 300, 1100, 1000, 1900, 16, 1}, {6, 1100, 1100, 1800, 1900, 16, 1}};
  for (const Box& b : boxes) {
    LayTextElement* e = AddText(a, b.id, b.top, b.left, b.bottom, b.right, b.lines);
    e->SetBandIndex(0);
    e->SetColumnIndex(b.column);
  }
  g_flag4[2] = 1;
  int32_t pairs = 0, conflicts = 0;
  EXPECT_GT(a.ColumnScore(&pairs, &conflicts), 0);
  EXPECT_EQ(conflicts, 1);
  a.ColumnPass();
  for (int i = 0; i < a.Store().TextCount(); ++i) {
    EXPECT_EQ(a.Store().Text().At(i)->BandIndex(), -1);
    EXPECT_EQ(a.Store().Text().At(i)->ColumnIndex(), -1);
  }
  EXPECT_EQ(g_kind[2], kLzkText);
  EXPECT_EQ(g_flag4[2], 1);
  EXPECT_EQ(a.Store().FindText(2)->BaseKind(), kLekTableZone);
}

TEST(LayColumnPass, AFullRunOnBadPagesEndsInTime) {
  // No text, zones on top of one another, zero-area zones, and a grid of
  // 3,000 small zones.
  std::vector<std::vector<FixZone>> pages(4);
  for (int i = 0; i < 30; ++i) {
    FixZone z{};
    z.id = i + 1, z.top = 500, z.left = 300, z.bottom = 900 + i, z.right = 1200, z.lines = 5;
    pages[1].push_back(z);
    z.bottom = z.top, z.right = z.left, z.lines = 1;
    pages[2].push_back(z);
  }
  for (int i = 0; i < 3000; ++i) {
    FixZone z{};
    z.id = i + 1, z.top = 100 + (i / 50) * 45, z.left = 20 + (i % 50) * 41, z.lines = 1;
    z.bottom = z.top + 30, z.right = z.left + 35;
    pages[3].push_back(z);
  }
  for (const auto& zones : pages) {
    ZoneFixture f;
    f.zones = zones;
    const auto start = std::chrono::steady_clock::now();
    LayAnalyzer* a = LayAnalyzerNew(2100, 2970, f.Table());
    LayRunScored(f.Table(), 2100, 2970, 0, 0, 0, 0, 0, 0, 0, 1, nullptr, a);
    LayRunFull(f.Table(), 0, 2100, 2970, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, a);
    LayAnalyzerFree(a);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), testbench::kPageBudgetMs) << zones.size() << " zones";
  }
}

// The most elements the pass works on, all in one band and each row's
// cells in one band column, so that every row conflicts.
TEST(LayColumnPass, ABandFullOfConflictsStaysWithinThePageBudget) {
  ZoneAccessTable t = LinesTable();
  LayAnalyzer a(2100, 2970, &t);
  for (int i = 0; i < kLayNeighbourLimit; ++i) {
    const int32_t row = i / 5, col = i % 5;
    LayTextElement* e =
        AddText(a, i + 1, 100 + row * 70, 100 + col * 380, 140 + row * 70, 440 + col * 380, 1 + i % 3);
    e->SetBandIndex(0);
    e->SetColumnIndex(col / 2);
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_GT(a.ColumnScore(nullptr, nullptr), 0);
  a.ColumnPass();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), testbench::kPageBudgetMs);
}

}  // namespace
}  // namespace tvk
