// Chains of component boxes and their line fit: a row of letter boxes is one
// chain and accepted, a lone box, a scattered cloud, a chain too long to fit
// and a steep staircase are rejected, and a row with one box dropped below
// the line loses only that box. The strip coverage refuses empty input and
// measures lines of letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pageprep/box_chains.h"

namespace tvk {
namespace {

struct Boxes {
  std::vector<CcrComponent> store;
  std::vector<CcrComponent*> ptrs;
  void Add(int x, int y, int w, int h) {
    CcrComponent c{};
    c.index = static_cast<uint32_t>(store.size());
    c.x = static_cast<uint16_t>(x), c.y = static_cast<uint16_t>(y);
    c.width = static_cast<uint16_t>(w), c.height = static_cast<uint16_t>(h);
    c.pixels = static_cast<uint32_t>(w * h / 2);
    store.push_back(c);
  }
  CcrComponent* const* Get() {
    ptrs.clear();
    for (auto& c : store) ptrs.push_back(&c);
    return ptrs.data();
  }
  int n() const { return static_cast<int>(store.size()); }
};

// A row of n letter boxes 30 high, 20 wide, 8 apart; rise pixels per box.
Boxes Row(int n, int rise = 0, int x0 = 100, int y0 = 500) {
  Boxes b;
  for (int i = 0; i < n; ++i) b.Add(x0 + 28 * i, y0 + rise * i, 20, 30);
  return b;
}

size_t Accepted(Boxes& b) {
  BoxPartition p;
  EXPECT_TRUE(BoxGroupPartition(300, 300, b.Get(), b.n(), &p, nullptr, nullptr));
  EXPECT_EQ(p.accepted.size() + p.rejected.size(), static_cast<size_t>(b.n())) << "every member is sorted";
  return p.accepted.size();
}

TEST(BoxChains, PartitionByChainAndFit) {
  struct Case {
    const char* name;
    Boxes boxes;
    size_t accepted;
  };
  Boxes cloud;
  for (int i = 0; i < 12; ++i) cloud.Add(100 + 400 * (i % 4), 100 + 400 * (i / 4), 20, 30);
  std::vector<Case> cases = {
      {"a straight row", Row(10), 10},
      {"a gently rising row", Row(12, 1), 12},
      {"a lone box", Row(1), 0},
      {"scattered boxes form no chain", cloud, 0},
      {"a chain of 250 is not fitted", Row(250), 0},
      {"a staircase steeper than the slope limit", Row(12, 12), 0},
  };
  for (Case& c : cases) EXPECT_EQ(Accepted(c.boxes), c.accepted) << c.name;
}

TEST(BoxChains, AnOutlierBelowTheLineIsSplitOff) {
  Boxes b = Row(11);
  b.store[5].y = static_cast<uint16_t>(b.store[5].y + 80);
  BoxPartition p;
  ASSERT_TRUE(BoxGroupPartition(300, 300, b.Get(), b.n(), &p, nullptr, nullptr));
  ASSERT_EQ(p.rejected.size(), 1u);
  EXPECT_EQ(p.rejected[0]->index, 5u);
  EXPECT_EQ(p.accepted.size(), 10u);
}

TEST(BoxChains, ContainedAndOverlappingBoxesAreListed) {
  Boxes b = Row(3);
  b.Add(105, 505, 5, 5);   // inside box 0
  b.Add(110, 520, 30, 5);  // across boxes 0 and 1
  BoxNeighbourGraph* g = BoxNeighbourGraphBuild(b.Get(), b.n(), 1, 1, 300, false, 1, 1);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->entries[0].contained, std::vector<uint16_t>{3});
  EXPECT_NE(std::find(g->entries[1].overlaps.begin(), g->entries[1].overlaps.end(), 4),
            g->entries[1].overlaps.end());
  BoxNeighbourGraphFree(&g);
  EXPECT_EQ(g, nullptr);
}

TEST(BoxChains, GridAndFullSearchFindTheSameChains) {
  Boxes b;
  for (int line = 0; line < 40; ++line)
    for (int i = 0; i < 30; ++i) b.Add(100 + 28 * i, 100 + 60 * line, 20, 30);
  BoxNeighbourGraph* full = BoxNeighbourGraphBuild(b.Get(), b.n(), 1, 1, 300, false, 1, 1);
  BoxNeighbourGraph* grid = BoxNeighbourGraphBuild(b.Get(), b.n(), 1, 1, 300, true, 75, 75);
  ASSERT_TRUE(full && grid);
  EXPECT_EQ(full->groups, grid->groups);
  EXPECT_EQ(full->groups.size(), 40u);
  BoxNeighbourGraphFree(&full);
  BoxNeighbourGraphFree(&grid);
}

TEST(BoxChains, StripCoverage) {
  Boxes none;
  int32_t value = 0, total = 0;
  EXPECT_EQ(CcrStripCoverage(none.Get(), 0, 0, 100, 0, 100, 32768, 0, 32768, 10, &value, &total), -1);
  Boxes one = Row(1);
  EXPECT_EQ(CcrStripCoverage(one.Get(), 1, 0, 100, 0, 100, 32768, 0, 32768, 0, &value, &total), -1);
  // Lines of letters: steps in both projections, the slanted one never
  // sharper than the steep one.
  Boxes text;
  for (int line = 0; line < 6; ++line)
    for (int i = 0; i < 20; ++i) text.Add(28 * i, 60 * line, 20, 30);
  ASSERT_EQ(CcrStripCoverage(text.Get(), text.n(), 0, 560, 0, 360, 32768, 16384, 32768, 100, &value, &total),
            0);
  EXPECT_GT(total, 0);
  EXPECT_GE(value, 0);
  EXPECT_LE(value, total);
}

}  // namespace
}  // namespace tvk
