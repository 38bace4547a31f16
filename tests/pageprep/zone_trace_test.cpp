// Zone outline tracing: the regions and labels of traced masks against a
// naive flood-fill labelling, the outlines against the pieces they trace
// (filled back with the polygon filler), the corner table, the marking
// modes and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/zone_mask_regions.h"
#include "pageprep/zone_outline_trace.h"
#include "raster/morph.h"
#include "raster/shape_draw.h"
#include "raster/strel.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using Grid = std::vector<std::string>;  // '#' marks a mask element

// Runs the zone tracing over small masks drawn as text and compares regions, label map and
// outlines with simple reference code. A Grid becomes a bitmap through MaskOf, the fixture's Map
// starts a page and makes a cleared label map of the same size, and ZoneMapTraceRegions then
// writes region handles into that map. CheckAgainstNaive does the full comparison for the drawn
// and random shapes, while the later tests check single rules with hand-written map values. The
// region registry is shared state, so regions from one shape have to be deleted before the next is
// counted.
constexpr int32_t kKind = kRegionKindUserZone;

// A naive 4-connected labelling: component numbers from 1 in raster order
// of their first element, 0 for background.
std::vector<int> NaiveLabels(const Grid& g, int* count) {
  // The width is taken from the first row, so a grid needs at least one row and all its rows
  // equally long.
  const int h = static_cast<int>(g.size()), w = static_cast<int>(g[0].size());
  std::vector<int> label(static_cast<size_t>(w * h), 0);
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (g[y][x] != '#' || label[y * w + x]) continue;
      ++n;
      std::deque<std::pair<int, int>> todo{{x, y}};
      // An element is labelled when it is queued, not when it is taken out, so no element enters
      // the queue twice.
      label[y * w + x] = n;
      while (!todo.empty()) {
        auto [cx, cy] = todo.front();
        todo.pop_front();
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
          const int nx = cx + dx[k], ny = cy + dy[k];
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || g[ny][nx] != '#' || label[ny * w + nx]) continue;
          label[ny * w + nx] = n;
          todo.push_back({nx, ny});
        }
      }
    }
  *count = n;
  return label;
}

// The component with its holes: every element that no 8-connected path of
// other elements joins to the outside.
std::vector<bool> FilledComponent(const std::vector<int>& label, int w, int h, int c) {
  // The flood starts from the border elements outside the component and also steps diagonally. The
  // component is 4-connected, so a diagonal gap in its wall lets the outside in: a ring with one
  // corner element left out has no hole here. Elements of other components count as outside too,
  // or as part of the hole when the component encloses them.
  std::vector<bool> outside(static_cast<size_t>(w * h), false);
  std::deque<std::pair<int, int>> todo;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && label[y * w + x] != c) {
        outside[y * w + x] = true;
        todo.push_back({x, y});
      }
  while (!todo.empty()) {
    auto [cx, cy] = todo.front();
    todo.pop_front();
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = cx + dx, ny = cy + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || outside[ny * w + nx] || label[ny * w + nx] == c)
          continue;
        outside[ny * w + nx] = true;
        todo.push_back({nx, ny});
      }
  }
  std::vector<bool> filled(outside.size());
  for (size_t i = 0; i < filled.size(); ++i) filled[i] = !outside[i];
  return filled;
}

RastImage* Bitmap(int w, int h) { return RastCreate(w, h, RastMargins{32, 32, 32, 32}); }

// RastSetPixel counts from the corner of the margins, so the margins are added here.
// RastGetImagePixel, used for reading back, takes image coordinates without them.
void SetImagePixel(RastImage* b, int x, int y) { RastSetPixel(b, x + b->marginLeft, y + b->marginTop, 1); }

RastImage* MaskOf(const Grid& g) {
  const int h = static_cast<int>(g.size()), w = static_cast<int>(g[0].size());
  RastImage* m = Bitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (g[y][x] == '#') SetImagePixel(m, x, y);
  return m;
}

// Reads the label at map position (x, y). The label image has a margin on its top and left, and
// its stride counts 16-bit elements rather than bytes, since it is applied after the cast.
uint16_t Element(const ZoneLabelMap* map, int x, int y) {
  const Pixmap* p = map->labels;
  return static_cast<const uint16_t*>(p->data)[(y + p->margin) * p->stride + p->margin + x];
}

// The same seed gives the same grid, so a failing seed and percentage can be run again by
// themselves.
Grid RandomGrid(unsigned seed, int w, int h, int percent) {
  std::mt19937 rng(seed);
  Grid g(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
  for (auto& row : g)
    for (char& c : row) c = static_cast<int>(rng() % 100) < percent ? '#' : '.';
  return g;
}

// Holds the map and mask of a test and frees them before the engine is torn down. Map() overwrites
// map_ without freeing the old one, so a test that calls it repeatedly has to free the map in
// between, as the shape loops do.
class ZoneTraceTest : public testbench::StartedEngineTest {
 public:
  // A page of the map's size at the shift, and a cleared map.
  ZoneLabelMap* Map(int w, int h, int shift, uint16_t fill = 0) {
    // The page has a size but no pixels, since the tests supply their masks directly. Its size is
    // the map's in pixels: 37 elements at shift 1 make 74 pixels.
    PagePrepPageStart(PrepPageImage{nullptr, w << shift, h << shift, 0, 300, 300, false, 0, 0});
    map_ = ZoneLabelMapCreate(w, h, shift, shift, kZoneMapLabels, kZoneMapSecondRecords);
    // EXPECT is used because the ASSERT macros return without a value, which this function cannot
    // do. Callers therefore check the result for null themselves.
    EXPECT_NE(map_, nullptr);
    if (map_) ZoneLabelMapReset(map_, fill);
    return map_;
  }
  void TearDown() override {
    ZoneLabelMapFree(&map_);
    RastFree(&mask_);
    StartedEngineTest::TearDown();
  }
  std::vector<int> Regions() {
    std::vector<int> out;
    // The iteration keeps its position between calls, so it is reset first; a handle of 0 or less
    // ends it.
    RegionIterReset(kKind);
    for (int h; (h = RegionIterNext(kKind)) > 0;) out.push_back(h);
    return out;
  }

  ZoneLabelMap* map_ = nullptr;
  RastImage* mask_ = nullptr;
};

// Each piece becomes one region whose handle labels exactly its elements,
// whose box is the piece's cells and whose outline, filled back, covers the
// piece with its holes and nothing else.
void CheckAgainstNaive(ZoneTraceTest* t, const Grid& g, int shift, const std::string& why) {
  // An ASSERT that fails here leaves only this helper, not the calling test, which goes on to its
  // own cleanup and the next shape.
  const int h = static_cast<int>(g.size()), w = static_cast<int>(g[0].size());
  ZoneLabelMap* map = t->Map(w, h, shift);
  ASSERT_NE(map, nullptr);
  RastImage* mask = MaskOf(g);
  ASSERT_EQ(ZoneMapTraceRegions(mask, map, kZmMarkAll, kKind, 0), 0) << why;
  RastFree(&mask);
  int n = 0;
  const std::vector<int> naive = NaiveLabels(g, &n);
  // Indexed by naive component number, with slot 0 left for the background. The two labellings
  // number their pieces differently, so they are matched through this table and not compared
  // directly.
  std::vector<int> handleOf(static_cast<size_t>(n) + 1, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = naive[y * w + x];
      const uint16_t e = Element(map, x, y);
      if (!c) {
        ASSERT_EQ(e, 0) << why << " background at " << x << "," << y;
        continue;
      }
      // The first element of a piece in raster order sets the handle expected of the others.
      if (!handleOf[c]) handleOf[c] = e;
      ASSERT_EQ(e, handleOf[c]) << why << " one label a piece, at " << x << "," << y;
    }
  std::vector<int> handles(handleOf.begin() + 1, handleOf.end());
  // Sorting brings equal handles together, so adjacent_find reports two separate pieces that were
  // given the same label.
  std::sort(handles.begin(), handles.end());
  ASSERT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end()) << why << " one piece a label";
  EXPECT_EQ(static_cast<int>(t->Regions().size()), n) << why;
  EXPECT_EQ(map->zoneCount, n) << why;

  // The offset of the last pixel in a cell. At shift 2 it is 3, so a piece over cells 1 to 3 has a
  // box from pixel 1 << 2 = 4 to (3 << 2) + 3 = 15.
  const int m = (1 << shift) - 1;
  for (int c = 1; c <= n; ++c) {
    const int handle = handleOf[c];
    EXPECT_EQ(RegionPropGet(handle, kRpType), 0) << why;
    PointList outline{};
    ASSERT_EQ(RegionPropsGet(handle, 0, nullptr, &outline), handle);
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (naive[y * w + x] == c)
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_EQ(outline.box.left, x0 << shift) << why << " piece " << c;
    EXPECT_EQ(outline.box.top, y0 << shift) << why << " piece " << c;
    EXPECT_EQ(outline.box.right, (x1 << shift) + m) << why << " piece " << c;
    EXPECT_EQ(outline.box.bottom, (y1 << shift) + m) << why << " piece " << c;
    // The filler writes no span on target row or column 0: one element on.
    RastImage* fill = Bitmap(w + 2, h + 2);
    // The shifts bring the outline from page pixels back to elements, and the -1 origin moves it
    // by one, so element (x, y) is read at (x + 1, y + 1) below. The bitmap is two larger each way
    // to make room for this.
    ASSERT_EQ(RastFillPolygon(&outline, fill, shift, shift, -1, -1), 0);
    const std::vector<bool> expected = FilledComponent(naive, w, h, c);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(RastGetImagePixel(fill, x + 1, y + 1) != 0, expected[y * w + x])
            << why << " piece " << c << " filled at " << x << "," << y;
    RastFree(&fill);
  }
}

TEST_F(ZoneTraceTest, TracedPiecesMatchANaiveLabellingAndTheirOutlinesFillBackToThem) {
  const struct {
    const char* why;
    Grid grid;
  } shapes[] = {
      {"one element", {"...", ".#.", "..."}},
      {"a bar one element high", {".....", ".###.", "....."}},
      {"a bar one element wide", {"...", ".#.", ".#.", ".#.", "..."}},
      {"a ring: its hole starts no region", {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}},
      {"a ring one element thick around one hole element", {".....", ".###.", ".#.#.", ".###.", "....."}},
      {"pieces touching at a corner stay apart", {"#...", ".#..", "..#.", "...#"}},
      {"a U opening upwards", {"#..#", "#..#", "####"}},
      {"a comb hanging down", {"#####", "#.#.#", "#.#.#"}},
      {"a staircase", {"#....", "##...", ".##..", "..##.", "...##"}},
      {"a piece inside another's hole",
       {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.###.#", "#.....#", "#######"}},
      {"touching the page's right and bottom edge", {"..", ".#"}},
  };
  // Shift 0 makes cells of a single pixel, where the outline's corners fall on the elements
  // themselves; shifts 1 and 2 also test the widening to the far edge of a cell.
  for (int shift : {0, 1, 2})
    for (const auto& s : shapes) {
      SCOPED_TRACE(std::string(s.why) + " at shift " + std::to_string(shift));
      CheckAgainstNaive(this, s.grid, shift, s.why);
      ZoneLabelMapFree(&map_);
      // Without this the regions of the previous shape would still be counted, and the comparison
      // of region count and piece count would fail.
      RegionDeleteKind(kKind);
    }
}

TEST_F(ZoneTraceTest, RandomMasksMatchTheNaiveLabelling) {
  for (unsigned seed = 1; seed <= 12; ++seed)
    for (int percent : {35, 55, 70}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(percent) + " %");
      // A width of 37 is no multiple of 8, so the mask rows end inside a byte. The low density
      // gives many small pieces, the high one large pieces with holes.
      CheckAgainstNaive(this, RandomGrid(seed, 37, 23, percent), 1, "random");
      ZoneLabelMapFree(&map_);
      RegionDeleteKind(kKind);
    }
}

// The traced points are element positions, the shaped ones page pixels at shift 1, where element 1
// covers pixels 2 and 3. A left or top side takes the cell's first pixel and a right or bottom
// side its last. The single element (2,1) appears four times and still gives four different
// corners, (4,2) to (5,3), so the corner depends on the point's neighbours in the list and not on
// its position alone.
TEST_F(ZoneTraceTest, OutlineCornersAreTheCellCornersTheContourTurnsAround) {
  struct Case {
    const char* why;
    std::vector<PointI16> traced;
    std::vector<PointI16> shaped;
  } cases[] = {
      {"a 2 x 2 square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}},
      {"one element: four points on it", {{2, 1}, {2, 1}, {2, 1}, {2, 1}}, {{4, 2}, {5, 2}, {5, 3}, {4, 3}}},
      {"a bar one element high", {{0, 0}, {1, 0}, {1, 0}, {0, 0}}, {{0, 0}, {3, 0}, {3, 1}, {0, 1}}},
      {"a bar one element wide", {{0, 0}, {0, 0}, {0, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 3}, {0, 3}}},
  };
  for (Case& c : cases) {
    std::vector<PointI16> pts = c.traced;
    PointList l{static_cast<int32_t>(pts.size()), RectI16{0, 0, 0, 0}, pts.data()};
    // The points are converted in place, so the results are read from pts. A page of 1000 by 1000
    // is large enough that no clamping takes part.
    ZoneOutlineToShape(&l, 1, 1, 1000, 1000);
    ASSERT_EQ(l.count, static_cast<int32_t>(c.shaped.size())) << c.why;
    for (size_t i = 0; i < c.shaped.size(); ++i) {
      EXPECT_EQ(pts[i].x, c.shaped[i].x) << c.why << " point " << i;
      EXPECT_EQ(pts[i].y, c.shaped[i].y) << c.why << " point " << i;
    }
  }
  // Clamped to a page two pixels narrower and one shorter than the cells.
  std::vector<PointI16> pts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  PointList l{4, RectI16{0, 0, 1, 1}, pts.data()};
  // The box's right and bottom element 1 would end at pixel 3. The page is 2 wide and 3 high, so
  // its last pixels are 1 and 2, and box and points have to stop there.
  ZoneOutlineToShape(&l, 1, 1, 2, 3);
  EXPECT_EQ(l.box.right, 1);
  EXPECT_EQ(l.box.bottom, 2);
  for (int i = 0; i < l.count; ++i) {
    EXPECT_LE(pts[i].x, 1);
    EXPECT_LE(pts[i].y, 2);
  }
}

TEST_F(ZoneTraceTest, AllowedModeZonesOnlyWhereTheMapAllowsItAndTakesOverEarlierLabels) {
  ZoneLabelMap* map = Map(8, 3, 0);
  ASSERT_NE(map, nullptr);
  Pixmap* p = map->labels;
  auto* v = static_cast<uint16_t*>(p->data);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) v[(y + p->margin) * p->stride + p->margin + x] = x < 2 ? 2501 : 7;
  mask_ = MaskOf({"########", "........", "#......#"});
  ASSERT_EQ(ZoneMapTraceRegions(mask_, map, kZmMarkAllowed, kKind, 3), 0);
  const std::vector<int> regions = Regions();
  ASSERT_EQ(regions.size(), 2u) << "the top row's allowed part and the bottom-left element";
  EXPECT_EQ(Element(map, 0, 0), Element(map, 3, 0)) << "the earlier label 7 is taken over";
  EXPECT_EQ(Element(map, 4, 0), 0);
  EXPECT_EQ(Element(map, 7, 2), 0) << "no zoning where the map holds 0";
  EXPECT_EQ(Element(map, 1, 1), 2501) << "unmarked elements keep their value";
  EXPECT_EQ(RegionPropGet(regions[0], kRpType), 3);
  // The labels end at column 3, but the mask's run goes on to column 7, and the extent follows the
  // run.
  EXPECT_EQ(map->zoneExtent.x1, 7) << "marking widens the zone extents by the mask's runs";
}

TEST_F(ZoneTraceTest, BadArgumentsAreRefusedAndAnEmptyMaskMakesNoRegion) {
  ZoneLabelMap* map = Map(6, 4, 0);
  ASSERT_NE(map, nullptr);
  mask_ = Bitmap(6, 4);
  EXPECT_EQ(ZoneMapTraceRegions(nullptr, map, 0, kKind, 0), kZtBadArgument);
  EXPECT_EQ(ZoneMapTraceRegions(mask_, nullptr, 0, kKind, 0), kZtBadArgument);
  RastImage* wrong = Bitmap(7, 4);
  EXPECT_EQ(ZoneMapTraceRegions(wrong, map, 0, kKind, 0), kZtBadArgument) << "sizes differ";
  RastFree(&wrong);
  map->labels->flag = 1;
  EXPECT_EQ(ZoneMapTraceRegions(mask_, map, 0, kKind, 0), kZtBadArgument) << "a flagged label image";
  // The flag is restored so that the next call gets valid arguments and tests the empty mask
  // alone, which is a success with no regions and not an error.
  map->labels->flag = 0;
  EXPECT_EQ(ZoneMapTraceRegions(mask_, map, 0, kKind, 0), 0);
  EXPECT_TRUE(Regions().empty());
}

TEST_F(ZoneTraceTest, MoreThan2500PiecesRunOutOfHandlesAndTheLastMadeRegionGoes) {
  Grid g(60, std::string(200, '.'));
  // Every second element in every second row gives 30 * 100 = 3000 pieces, none touching another
  // even at a corner, so each needs a handle of its own.
  for (int y = 0; y < 60; y += 2)
    for (int x = 0; x < 200; x += 2) g[y][x] = '#';
  ZoneLabelMap* map = Map(200, 60, 0);
  ASSERT_NE(map, nullptr);
  mask_ = MaskOf(g);
  EXPECT_EQ(ZoneMapTraceRegions(mask_, map, kZmMarkAll, kKind, 0), kZtNoHandle);
  for (int h : Regions()) EXPECT_LE(h, kRegionMaxApiSlot);
  // The region that went past the last permitted slot must not be left behind. A missing region
  // gives no positive kind.
  EXPECT_EQ(RegionPropGet(kRegionMaxApiSlot + 1, kRpKind) > 0, false);
}

TEST_F(ZoneTraceTest, PaintingRunsAndClearingALabel) {
  ZoneLabelMap* map = Map(6, 2, 0);
  ASSERT_NE(map, nullptr);
  mask_ = MaskOf({".##..#", "......"});
  EXPECT_EQ(ZoneMapPaintRuns(mask_, map, 9), 0);
  EXPECT_EQ(Element(map, 1, 0), 9);
  EXPECT_EQ(Element(map, 2, 0), 9);
  EXPECT_EQ(Element(map, 3, 0), 0);
  EXPECT_EQ(Element(map, 5, 0), 9);
  // Only elements holding the given label are to be reset to 0, so the same value serves for
  // painting and clearing here.
  ZoneMapClearLabel(map, 9);
  EXPECT_EQ(Element(map, 5, 0), 0);
}

// Counts set pixels inside the image, leaving out the margins, so that a mask's change can be
// checked by its total.
int BlackPixels(const RastImage* b) {
  int n = 0;
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) n += RastGetImagePixel(b, x, y);
  return n;
}

TEST_F(ZoneTraceTest, MasksBecomeRegionsOfTheirKindsRulesAndTextOnlyWhereZoningIsAllowed) {
  // Zoning allowed on the left half of the map only.
  ZoneLabelMap* map = Map(16, 6, 0);
  ASSERT_NE(map, nullptr);
  Pixmap* p = map->labels;
  auto* v = static_cast<uint16_t*>(p->data);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) v[(y + p->margin) * p->stride + p->margin + x] = 2501;
  RastImage* rule = MaskOf({"################", "................", "................", "................",
                            "................", "................"});
  RastImage* picture = MaskOf({"................", "................", "..........####..", "..........####..",
                               "................", "................"});
  RastImage* text = MaskOf({"................", "................", ".#####..........", ".#####..........",
                            "................", "................"});
  RastImage* second = MaskOf({"................", "................", "....##..........", "....##..........",
                              "................", "................"});
  // The masks are passed by position: text, second text, rule, an unused slot, then picture. Null
  // entries stand for masks this test does not supply.
  ZoneWorkMasks masks{text, second, rule, nullptr, picture, nullptr, nullptr, nullptr};
  EXPECT_EQ(ZoneMasksToRegions(ZoneMaskFlags{true, true, true, true}, masks, map), 0);
  // The text starts with 5 * 2 = 10 pixels and the second text covers 2 * 2 = 4 of them, in
  // columns 4 and 5, which leaves 6. This keeps the two from zoning the same elements.
  EXPECT_EQ(BlackPixels(text), 6) << "the second text's pixels leave the text mask";
  std::map<int32_t, int> kinds;
  // Regions() walks the user zone kind only, so the rule is looked up through an iteration of its
  // own kind and the picture through its label in the map.
  for (int h : Regions()) ++kinds[RegionPropGet(h, kRpKind)];
  RegionIterReset(3516);
  const int ruleZone = RegionIterNext(3516);
  ASSERT_GT(ruleZone, 0);
  PointList outline{};
  RegionPropsGet(ruleZone, 0, nullptr, &outline);
  EXPECT_EQ(outline.box.right, 7) << "the rule is zoned only where zoning is allowed";
  EXPECT_EQ(Element(map, 11, 2), Element(map, 12, 3)) << "the picture is zoned anywhere";
  EXPECT_NE(Element(map, 11, 2), 0);
  EXPECT_EQ(kinds[kRegionKindUserZone], 2) << "the text and the second text";
  EXPECT_EQ(RegionPropGet(Element(map, 4, 2), kRpType), 3);
  EXPECT_EQ(RegionPropGet(Element(map, 1, 2), kRpType), 0);
  // Each m is a copy of a pointer, so the four named pointers and those in masks must not be used
  // after this loop.
  for (RastImage* m : {rule, picture, text, second}) RastFree(&m);
}

TEST_F(ZoneTraceTest, GrowingMasksWidensThemByThreePixelsAnAttempt) {
  ZoneLabelMap* map = Map(20, 20, 0);
  ASSERT_NE(map, nullptr);
  // The kernels' bit order and elements, as page acquisition sets them up.
  ASSERT_EQ(StateVarSet(kStateRasterCodePath, 0), 0);
  ASSERT_EQ(MorphSelectImpl(), 0);
  ASSERT_EQ(StrelBuildAll(), 0);
  mask_ = Bitmap(20, 20);
  SetImagePixel(mask_, 10, 10);
  ZoneWorkMasks masks{mask_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // Only the second flag is set, and it governs the first mask. One attempt turns the single pixel
  // into a block of 3 by 3, so 9 pixels; the pixel lies far enough from the edges for the whole
  // block to fit.
  EXPECT_EQ(ZoneMasksGrow(ZoneMaskFlags{false, true, false, false}, masks, 1), 0);
  EXPECT_EQ(BlackPixels(mask_), 9);
  EXPECT_EQ(ZoneMasksGrow(ZoneMaskFlags{false, false, false, false}, masks, 2), 0);
  EXPECT_EQ(BlackPixels(mask_), 9) << "a mask that takes no part stays";
}

TEST_F(ZoneTraceTest, AnAttemptsRegionsAreTheUnmarkedOnesAndRegionsAbsentFromTheMapGo) {
  ZoneLabelMap* map = Map(8, 2, 0);
  ASSERT_NE(map, nullptr);
  const PropRecord zone{kRpKind, kKind, 0, nullptr};
  const int before = RegionPropsSet(kRegionNew, 1, &zone, nullptr);
  std::vector<uint16_t> table;
  // The table records the regions that exist at this point. Whatever is made between this call and
  // RegionsDeleteUnmarked belongs to the attempt and is deleted, so the order of the two calls
  // decides what survives.
  RegionsMarkExisting(table, 2501);
  const int made = RegionPropsSet(kRegionNew, 1, &zone, nullptr);
  RegionsDeleteUnmarked(table, 2501);
  EXPECT_GT(RegionPropGet(before, kRpKind), 0);
  EXPECT_LT(RegionPropGet(made, kRpKind), 0) << "the attempt's region is gone";

  const int absent = RegionPropsSet(kRegionNew, 1, &zone, nullptr);
  const PropRecord hf{kRpKind, kRegionKindHeaderFooter, 0, nullptr};
  const int header = RegionPropsSet(kRegionNew, 1, &hf, nullptr);
  Pixmap* p = map->labels;
  // One element labelled with the older region is enough to keep it; the region in absent gets no
  // element and is dropped.
  static_cast<uint16_t*>(p->data)[p->margin * p->stride + p->margin] = static_cast<uint16_t>(before);
  // The label was written directly and not by tracing, so the highest label is set by hand to
  // cover both handles.
  map->highestLabel = static_cast<int16_t>(std::max(before, absent));
  EXPECT_EQ(ZoneMapDropAbsentRegions(map), 0);
  EXPECT_GT(RegionPropGet(before, kRpKind), 0);
  EXPECT_LT(RegionPropGet(absent, kRpKind), 0);
  EXPECT_GT(RegionPropGet(header, kRpKind), 0) << "header and footer zones stay";
}

}  // namespace
}  // namespace tvk
