// Region registry: handles and slots, the busy range, deletion with child
// chains, iteration by kind and in the two orders (against a naive
// reference), outline checks, the scale rule, the half turn and the
// ownership of pointer properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "core/steps/page_steps.h"
#include "tests/support/engine_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

using Regions = testbench::OpenPageTest;

// Builds the record for an integer property. The last two fields, which hold a length and a
// pointer for text and pointer properties, stay zero and null.
PropRecord Int(int id, int32_t v) { return PropRecord{id, v, 0, nullptr}; }

// Passes the result through unchanged: the new slot, or a negative error code. Without arguments
// the count is 0 and the region takes the defaults, which the first test shows to include the
// user-zone kind.
int AddZone(std::vector<PropRecord> props = {}, const PointList* outline = nullptr) {
  return RegionAdd(kRegionNew, static_cast<int>(props.size()), props.data(), outline);
}

// The position belongs to the registry, not to this function, so two loops over the same handle
// would disturb each other. The loop stops at zero and at a negative code alike, so a refused
// handle looks the same as an empty set.
std::vector<int> Iterate(int handle) {
  std::vector<int> out;
  RegionIterReset(handle);
  for (int s; (s = RegionIterNext(handle)) > 0;) out.push_back(s);
  return out;
}

TEST_F(Regions, NewRegionsTakeTheLowestFreeSlotAndKeysFollowCreation) {
  EXPECT_EQ(AddZone(), 1);
  EXPECT_EQ(AddZone(), 2);
  EXPECT_EQ(AddZone(), 3);
  EXPECT_EQ(RegionPropGet(2, kRpOrder), 2);
  EXPECT_EQ(RegionPropGet(2, kRpHostZoneIndex), 2);
  // Deleting slot 1 leaves a gap below 2 and 3, which the next add has to fill rather than take
  // slot 4.
  ASSERT_EQ(RegionDelete(1), 0);
  EXPECT_EQ(AddZone(), 1);
  EXPECT_EQ(RegionKindCount(kRegionAll), 3);
  EXPECT_EQ(RegionKindCount(kRegionKindUserZone), 3);
  // The ordered handles serve iteration only and cannot be counted.
  EXPECT_EQ(RegionKindCount(kRegionOrderedA), kErrRegionHandle);
  // An empty slot fails on the handle, while a filled slot with a bad id, as in the next check,
  // fails on the property.
  EXPECT_EQ(RegionPropGet(9, kRpKind), kErrRegionHandle);
  EXPECT_EQ(RegionPropGet(1, 99), kErrPropertyId);
  EXPECT_EQ(RegionFlagsTest(1, kRfCallerAdded), 1);
}

TEST_F(Regions, CallerRequestsOfReservedValuesAddNothing) {
  struct Case {
    const char* why;
    PropRecord request;
    int result;
  } cases[] = {
      {"type 17", Int(kRpType, 17), kErrInvalidArgument},
      {"type 18", Int(kRpType, 18), kErrInvalidArgument},
      {"property 8 = 2", Int(kRpScaleA, 2), kErrInvalidArgument},
      {"unknown id", Int(99, 1), kErrPropertyId},
      {"type 16 is allowed", Int(kRpType, 16), 1},
  };
  for (const Case& c : cases) {
    // Each case starts with the caller's slots empty, which is why the allowed type lands in slot
    // 1.
    RegionDelete(kRegionEverything);
    const int before = RegionKindCount(kRegionAll);
    EXPECT_EQ(RegionAdd(kRegionNew, 1, &c.request, nullptr), c.result) << c.why;
    // The unknown id is left out of the count check, so for that case only the error code is
    // pinned.
    if (c.result < 0 && c.result != kErrPropertyId) {
      EXPECT_EQ(RegionKindCount(kRegionAll), before) << c.why;
    }
  }
}

TEST_F(Regions, AddsStopAt2500WhileTheEngineCanUseTheLastTenSlots) {
  for (int i = 1; i <= kRegionMaxApiSlot; ++i) ASSERT_EQ(AddZone(), i);
  EXPECT_EQ(AddZone(), kErrRegionHandle);
  const PropRecord mask = Int(kRpKind, kRegionKindPageMask);
  // Setting properties on the new-region handle is the engine's way in. It is not bound by the
  // 2500 limit that stopped the add above, so the region goes to 2501.
  EXPECT_EQ(RegionPropsSet(kRegionNew, 1, &mask, nullptr), 2501);
  // A type-18 region cannot be deleted, and the refusal leaves no add or
  // delete in progress.
  ASSERT_EQ(RegionPropSet(5, kRpType, kRegionTypeProtected), 5);
  EXPECT_EQ(RegionDelete(5), kErrRegionInUse);
  EXPECT_EQ(RegionPropGet(5, kRpType), kRegionTypeProtected);
  // The page record has a handle of its own but is not a region that can be deleted by it.
  EXPECT_EQ(RegionDelete(kRegionPage), kErrRegionHandle);
  // No records at all still creates a region, in the next slot of the engine's range.
  EXPECT_EQ(RegionPropsSet(kRegionNew, 0, nullptr, nullptr), 2502);
  EXPECT_EQ(RegionKindCount(kRegionKindPageMask), 1);
  // The API's delete-all reaches only the caller's range; the engine's own
  // regions above 2500 go with the engine's delete by kind.
  EXPECT_EQ(RegionDelete(kRegionEverything), 0);
  // Slot 5 is gone too: its protected type blocks a delete by slot number but not the delete of
  // the whole range.
  EXPECT_EQ(Iterate(kRegionAll), (std::vector<int>{2501, 2502}));
  RegionDeleteKind(kRegionAll);
  EXPECT_EQ(RegionKindCount(kRegionAll), 0);
  EXPECT_EQ(AddZone(), 1);
}

TEST_F(Regions, DeletingAParentRemovesItsChainAndAChildOnlyItself) {
  // Slot 6 stays outside both chains, to show that deleting a chain leaves strangers alone.
  for (int i = 0; i < 6; ++i) AddZone();
  // Chain 1 -> 2 -> 3 (children name 1 as parent); 4 -> 5 likewise.
  RegionPropSet(1, kRpChild, 2);
  RegionPropSet(2, kRpChild, 3);
  RegionPropSet(2, kRpParent, 1);
  RegionPropSet(3, kRpParent, 1);
  RegionPropSet(4, kRpChild, 5);
  RegionPropSet(5, kRpParent, 4);
  // None of these regions has an outline, so no child can contain the point and the search ends
  // with 0.
  EXPECT_EQ(RegionFindChildContaining(1, 0, 0, 0, 0), 0);
  ASSERT_EQ(RegionDelete(5), 0);  // a child: only itself
  EXPECT_EQ(Iterate(kRegionAll), (std::vector<int>{1, 2, 3, 4, 6}));
  ASSERT_EQ(RegionDelete(1), 0);  // a parent: its whole chain
  EXPECT_EQ(Iterate(kRegionAll), (std::vector<int>{4, 6}));
  EXPECT_EQ(RegionKindCount(kRegionAll), 2);
}

TEST_F(Regions, FindChildContainingWalksTheChain) {
  PointI16 big[2] = {{0, 0}, {100, 100}};
  PointI16 small[2] = {{10, 10}, {20, 20}};
  PointList a{2, {0, 0, 100, 100}, big}, b{2, {10, 10, 20, 20}, small};
  AddZone();
  // Slots follow the order of the adds, so the small box is slot 2 and the big one slot 3. The
  // links set below depend on that.
  AddZone({}, &b);
  AddZone({}, &a);
  RegionPropSet(1, kRpChild, 2);
  RegionPropSet(2, kRpChild, 3);
  // Both boxes contain this range, and the one met first on the chain wins.
  EXPECT_EQ(RegionFindChildContaining(1, 12, 18, 12, 18), 2);
  // The range lies outside the small box, which ends at 20, so the walk goes on to slot 3.
  EXPECT_EQ(RegionFindChildContaining(1, 30, 40, 30, 40), 3);
  // 400 is beyond both boxes, and the end of the chain gives 0.
  EXPECT_EQ(RegionFindChildContaining(1, 30, 400, 30, 40), 0);
}

TEST_F(Regions, IterationByKindAndInBothOrdersAgreesWithANaiveReference) {
  // The fixed seed makes each run produce the same regions.
  std::mt19937 rng(7);
  // 3513 appears three times to give that kind more members. 3516 and 3518 are missing, so the
  // loop over kinds below also meets empty sets.
  const int32_t kinds[] = {3512, 3513, 3514, 3515, 3513, 3519, 3517, 3513};
  // The map is sorted by slot, so walking it yields slots in the ascending order that iteration by
  // kind must follow.
  std::map<int, std::pair<int32_t, std::pair<int32_t, int32_t>>> model;  // slot -> kind, (key3, key10)
  for (int i = 0; i < 60; ++i) {
    const int32_t kind = kinds[rng() % 8];
    const int32_t k3 = static_cast<int32_t>(rng() % 1000), k10 = static_cast<int32_t>(rng() % 1000);
    const int slot = AddZone({Int(kRpKind, kind), Int(kRpOrder, k3), Int(kRpHostZoneIndex, k10)});
    ASSERT_GT(slot, 0);
    model[slot] = {kind, {k3, k10}};
  }
  // The deletions leave holes in the slot range and in both orders, which iteration has to step
  // over.
  for (int victim : {3, 17, 40}) {
    ASSERT_EQ(RegionDelete(victim), 0);
    model.erase(victim);
  }
  for (int32_t kind = 3512; kind <= 3519; ++kind) {
    std::vector<int> want;
    for (const auto& [slot, v] : model)
      if (v.first == kind) want.push_back(slot);
    EXPECT_EQ(Iterate(kind), want) << kind;
    EXPECT_EQ(RegionKindCount(kind), static_cast<int>(want.size())) << kind;
  }
  // Turns the iterated slots into their keys. Sixty keys drawn from 1000 values can repeat, so
  // comparing keys rather than slots leaves the order among equal keys open.
  auto keysOf = [&](int handle, bool byKey3) {
    std::vector<int32_t> keys;
    for (int slot : Iterate(handle))
      keys.push_back(byKey3 ? model[slot].second.first : model[slot].second.second);
    return keys;
  };
  // The order by key 3 runs over regions of every kind, the order by key 10 over user zones only,
  // so the two references are collected differently.
  std::vector<int32_t> all3, zones10;
  for (const auto& [slot, v] : model) {
    all3.push_back(v.second.first);
    if (v.first == kRegionKindUserZone) zones10.push_back(v.second.second);
  }
  std::sort(all3.begin(), all3.end());
  std::sort(zones10.begin(), zones10.end());
  EXPECT_EQ(keysOf(kRegionOrderedB, true), all3);
  EXPECT_EQ(keysOf(kRegionOrderedA, false), zones10);
}

TEST_F(Regions, IteratorsSurviveASaveAndRestore) {
  for (int i = 0; i < 4; ++i) AddZone();
  RegionIterReset(kRegionAll);
  EXPECT_EQ(RegionIterNext(kRegionAll), 1);
  RegionIterState saved;
  // Saved after slot 1 was returned. The restore must therefore give 2 again, although the
  // iterator has moved on to 3 in between.
  RegionIterSave(&saved);
  EXPECT_EQ(RegionIterNext(kRegionAll), 2);
  EXPECT_EQ(RegionIterNext(kRegionAll), 3);
  RegionIterRestore(&saved);
  EXPECT_EQ(RegionIterNext(kRegionAll), 2);
  // Resetting with this handle also rewinds the iterator of kRegionAll, which then starts again at
  // slot 1.
  EXPECT_EQ(RegionIterReset(kRegionEverything), 0);
  EXPECT_EQ(RegionIterNext(kRegionAll), 1);
}

TEST_F(Regions, RectangleOutlinesAreCheckedButKept) {
  // The engine's default shape kind is 1; rectangle lists are kind 2.
  PointI16 three[3] = {{0, 0}, {10, 10}, {20, 20}};
  PointI16 backwards[2] = {{10, 10}, {0, 0}};
  // Two corner pairs, (0,0)-(10,10) and (5,20)-(30,40). Their common box is 0 to 30 across and 0
  // to 40 down, which the checks after the loop expect.
  PointI16 good[4] = {{0, 0}, {10, 10}, {5, 20}, {30, 40}};
  struct Case {
    const char* why;
    PointI16* points;
    int32_t count;
    bool ok;
  } cases[] = {{"odd point count", three, 3, false},
               {"corners out of order", backwards, 2, false},
               {"two rectangles", good, 4, true}};
  for (const Case& c : cases) {
    // The box goes in empty; the registry works it out from the points.
    PointList outline{c.count, {}, c.points};
    const int r = AddZone({Int(kRpShapeKind, 2)}, &outline);
    EXPECT_EQ(r > 0, c.ok) << c.why;
    if (!c.ok) {
      EXPECT_EQ(r, kErrRegionRects) << c.why;
    }
    PointList stored{};
    // A refused outline returns an error instead of a slot, so the slot is found another way. With
    // the new-region handle the call gives the slot the next add would take: 2 after the first
    // case, so the region just added is 1. This holds because nothing is deleted in the loop.
    const int slot = RegionIterNext(kRegionNew) - 1;
    ASSERT_GT(RegionPropsGet(slot, 0, nullptr, &stored), 0);
    EXPECT_EQ(stored.count, c.count) << c.why;
  }
  PointList stored{};
  RegionPropsGet(3, 0, nullptr, &stored);
  EXPECT_EQ(stored.box.left, 0);
  EXPECT_EQ(stored.box.right, 30);
  EXPECT_EQ(stored.box.bottom, 40);
  EXPECT_EQ(StateVarGet(kStateMaxOutlinePoints), 4);  // the largest outline
}

TEST_F(Regions, ScaleRuleOnAdd) {
  // The resolutions 600 and 300 are what the divisors in the cases are measured against.
  ASSERT_EQ(PageImageLoad(1, 6, 600, 300, 0, 0, 10, 10, 1, 4, 0, 10, 0, 0, 0), 0);
  // The fields are named after property ids. With 300 and 150 both axes give factor 2 (600/300,
  // 300/150), with 150 and 75 factor 4. 200 and 100 divide evenly but give 3, which is refused,
  // and 600/290 leaves a remainder.
  struct Case {
    const char* why;
    int32_t p14, p11, p8, p12, p13;
    bool passes;
  } cases[] = {
      {"factor 2", 4, 100, 8, 300, 150, true},
      {"factor 4", 4, 100, 8, 150, 75, true},
      {"factor 3", 4, 100, 8, 200, 100, false},
      {"inexact", 4, 100, 8, 290, 145, false},
      {"property 11 not 100", 4, 99, 8, 300, 150, false},
      {"property 8 not 8", 4, 100, 7, 300, 150, false},
      {"property 14 neither 1 nor 4", 3, 100, 8, 300, 150, false},
  };
  for (const Case& c : cases) {
    const int r = AddZone({Int(kRpScale, c.p14), Int(kRpScaleB, c.p11), Int(kRpScaleA, c.p8),
                           Int(kRpXDivisor, c.p12), Int(kRpYDivisor, c.p13)});
    EXPECT_EQ(r > 0, c.passes) << c.why;
    if (!c.passes) {
      // The code is the handle error even though the region exists, so a caller cannot read it as
      // proof that nothing was added.
      EXPECT_EQ(r, kErrRegionHandle) << c.why;
    }
  }
  EXPECT_EQ(RegionKindCount(kRegionAll), 7);  // failed regions stay
}

TEST_F(Regions, HalfTurnMapsBoxesAndRectanglesAndTwiceIsTheIdentity) {
  constexpr int W = 200, H = 120;
  // The height is passed before the width.
  ASSERT_EQ(PageImageLoad(1, 6, 300, 300, 0, 0, H, W, 1, 28, 0, H, 0, 0, 0), 0);
  std::mt19937 rng(3);
  std::vector<std::vector<PointI16>> before;
  for (int i = 0; i < 12; ++i) {
    // Odd indexes make rectangle lists and even ones plain outlines, and the checks below use the
    // same parity.
    const bool rects = i % 2;
    std::vector<PointI16> pts;
    for (int k = 0; k < 6; k += 2) {
      const auto x0 = static_cast<int16_t>(rng() % 150), y0 = static_cast<int16_t>(rng() % 90);
      pts.push_back({x0, y0});
      // The second corner is never left of or above the first, so the rectangle check passes. The
      // largest values are 149 + 39 = 188 and 89 + 19 = 108, inside the 200 by 120 page.
      pts.push_back({static_cast<int16_t>(x0 + rng() % 40), static_cast<int16_t>(y0 + rng() % 20)});
    }
    PointList outline{6, {}, pts.data()};
    ASSERT_GT(AddZone({Int(kRpShapeKind, rects ? 2 : 1)}, &outline), 0);
    PointList stored{};
    RegionPropsGet(i + 1, 0, nullptr, &stored);
    // The points are copied out, so the reference does not change when the regions are turned.
    before.emplace_back(stored.points, stored.points + 6);
  }
  RegionsRotate180();
  for (int i = 0; i < 12; ++i) {
    PointList o{};
    RegionPropsGet(i + 1, 0, nullptr, &o);
    // The start values lie outside the page on the far side, so the first point replaces all four.
    int16_t l = 32767, t = 32767, r = -1, b = -1;
    for (const PointI16& p : before[i]) {
      l = std::min<int16_t>(l, p.x), r = std::max<int16_t>(r, p.x);
      t = std::min<int16_t>(t, p.y), b = std::max<int16_t>(b, p.y);
    }
    // A half turn sends x to W - 1 - x, so the old right edge becomes the new left one: a right
    // edge of 188 gives 200 - 1 - 188 = 11.
    EXPECT_EQ(o.box.left, W - 1 - r);
    EXPECT_EQ(o.box.right, W - 1 - l);
    EXPECT_EQ(o.box.top, H - 1 - b);
    EXPECT_EQ(o.box.bottom, H - 1 - t);
    if (i % 2) {  // each rectangle starts at its top-left; sorted by top, then left
      for (int k = 0; k < 6; k += 2) {
        EXPECT_LE(o.points[k].x, o.points[k + 1].x);
        EXPECT_LE(o.points[k].y, o.points[k + 1].y);
        // Only the tops of neighbouring rectangles are compared; the order among equal tops is not
        // checked here.
        if (k > 0) {
          EXPECT_LE(o.points[k - 2].y, o.points[k].y);
        }
      }
    }
  }
  RegionsRotate180();
  for (int i = 0; i < 12; ++i) {
    PointList o{};
    RegionPropsGet(i + 1, 0, nullptr, &o);
    std::vector<PointI16> now(o.points, o.points + 6), was = before[i];
    auto key = [](const PointI16& p) { return std::pair(p.y, p.x); };
    if (i % 2) {  // rectangles may come back re-sorted: compare as a set of rectangles
      // Corners stay paired while the rectangles are sorted, so a corner that moved to another
      // rectangle, or two swapped corners, would still show as a difference.
      auto rects = [&](const std::vector<PointI16>& v) {
        std::vector<std::pair<std::pair<int16_t, int16_t>, std::pair<int16_t, int16_t>>> out;
        for (size_t k = 0; k < v.size(); k += 2) out.push_back({key(v[k]), key(v[k + 1])});
        std::sort(out.begin(), out.end());
        return out;
      };
      EXPECT_EQ(rects(now), rects(was)) << i;
    } else {
      // A plain outline must come back point by point in its first order, since reordering would
      // change the shape.
      for (int k = 0; k < 6; ++k) EXPECT_TRUE(now[k].x == was[k].x && now[k].y == was[k].y) << i;
    }
  }
}

TEST_F(Regions, AddPageCoversTheDeclaredImage) {
  ASSERT_EQ(PageImageLoad(1, 6, 300, 300, 0, 0, 50, 64, 1, 8, 0, 50, 0, 0, 0), 0);
  const int slot = RegionAddPage(kRegionKindUserZone);
  ASSERT_GT(slot, 0);
  PointList o{};
  RegionPropsGet(slot, 0, nullptr, &o);
  ASSERT_EQ(o.count, 4);  // shape kind 1 by default: the four corners
  // Edges are inclusive: a page 64 wide and 50 high ends at 63 and 49.
  EXPECT_EQ(o.box.right, 63);
  EXPECT_EQ(o.box.bottom, 49);
  // The flag test answers with the slot number when the flag is set, and with 0 when it is not.
  EXPECT_EQ(RegionFlagsTest(slot, kRfEngineMade), slot);
  // A page region gets no place in the creation order; its key is -1 rather than a running number.
  EXPECT_EQ(RegionPropGet(slot, kRpOrder), -1);
  RegionDeleteAutoOfKind(kRegionKindUserZone);
  EXPECT_EQ(RegionKindCount(kRegionAll), 0);
}

// Pointer properties: each stored pointer reaches its destructor exactly
// once (AddressSanitizer reports a second release or a leak).
std::map<int, int> g_destroyed;
// Counts by the tag's value before freeing it. A pointer handed to a property with this destructor
// must come from new int, and the region owns it from then on.
void DestroyTagged(void* p) {
  int* tag = static_cast<int*>(p);
  ++g_destroyed[*tag];
  delete tag;
}

TEST_F(Regions, PointerPropertiesAreReleasedExactlyOnce) {
  // The counts are global and would otherwise carry over from another test.
  g_destroyed.clear();
  for (int id : {23, 24, 31}) ASSERT_EQ(RegionPropSetDestructor(id, DestroyTagged), 0);
  EXPECT_EQ(RegionPropSetDestructor(99, DestroyTagged), kErrPropertyId);
  ASSERT_EQ(AddZone(), 1);
  ASSERT_EQ(AddZone(), 2);
  int tag = 0;
  // Each call allocates the next tag, so the tags in the expected maps follow the order of these
  // calls.
  auto set = [&](int slot, int id) { return RegionPropSetPtr(slot, id, new int(++tag)); };
  ASSERT_EQ(set(1, 23), 0);  // tag 1
  ASSERT_EQ(set(1, 24), 0);  // tag 2
  ASSERT_EQ(set(1, 31), 0);  // tag 3
  ASSERT_EQ(set(1, 31), 0);  // tag 4 replaces tag 3
  EXPECT_EQ(g_destroyed, (std::map<int, int>{{3, 1}}));
  EXPECT_EQ(RegionPropSetPtr(9, 31, nullptr), 0);               // empty slot: nothing happens
  ASSERT_EQ(RegionPropSet(1, kRpKind, kRegionKindPicture), 1);  // a kind change drops 23 and 24
  // Tags 1 and 2 went with the kind change. Tag 4 on property 31 is still held, so it is not
  // counted yet.
  EXPECT_EQ(g_destroyed, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(RegionPropGetPtr(1, 31), reinterpret_cast<void*>(RegionPropRaw(1, 31)));
  ASSERT_EQ(set(2, 31), 0);  // tag 5
  // The length 5 covers the letters of the name without the closing zero.
  PropRecord name{16, 0, 5, const_cast<char*>("zone1")};
  ASSERT_EQ(RegionPropsSet(2, 1, &name, nullptr), 2);
  ASSERT_EQ(RegionDelete(1), 0);
  EXPECT_EQ(g_destroyed[4], 1);
  ASSERT_EQ(RegionDelete(kRegionEverything), 0);
  EXPECT_EQ(g_destroyed, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
  // Taken back so that pointers stored by other code never reach a function that deletes them as
  // int.
  for (int id : {23, 24, 31}) RegionPropSetDestructor(id, nullptr);
}

TEST_F(Regions, NewRegionsTakeThePageDefaultsButNotItsPointers) {
  g_destroyed.clear();
  ASSERT_EQ(RegionPropSetDestructor(31, DestroyTagged), 0);
  const PropRecord lang{kRpLanguageSet, 6, 0, nullptr};
  ASSERT_EQ(RegionAdd(kRegionPage, 1, &lang, nullptr), 0);
  // The page record owns this pointer. If a new region took it over with the other defaults, both
  // would release it.
  PropRecord layout{31, 0, 0, new int(1)};
  ASSERT_EQ(RegionPropsSet(kRegionPage, 1, &layout, nullptr), 0);
  ASSERT_EQ(AddZone(), 1);
  EXPECT_EQ(RegionPropGet(1, kRpLanguageSet), 6);
  // The language above was inherited, the pointer was not.
  EXPECT_EQ(RegionPropGetPtr(1, 31), nullptr);
  RegionDeleteAll();  // releases the page record's pointer, once
  EXPECT_EQ(g_destroyed, (std::map<int, int>{{1, 1}}));
  RegionPropSetDestructor(31, nullptr);
}

TEST_F(Regions, TableCellsSurviveTheTreeDeletesOfAPageClose) {
  g_destroyed.clear();
  ASSERT_EQ(RegionPropSetDestructor(kRpTable, DestroyTagged), 0);
  for (int i = 0; i < 3; ++i) AddZone();
  ASSERT_EQ(RegionPropSet(2, kRpType, kRegionTypeProtected), 2);
  ASSERT_EQ(RegionPropSetPtr(2, kRpTable, new int(1)), 0);
  // Slots 1 and 3 go, while the protected region and its table stay, so the destructor has not
  // run.
  RegionDeleteAll();
  EXPECT_EQ(Iterate(kRegionAll), std::vector<int>{2});
  EXPECT_TRUE(g_destroyed.empty());
  // The delete by kind does not spare the protected region, and its table is released here for the
  // first time.
  RegionDeleteKind(kRegionAll);
  EXPECT_EQ(g_destroyed, (std::map<int, int>{{1, 1}}));
  RegionPropSetDestructor(kRpTable, nullptr);
}

TEST_F(Regions, LanguageSetsAndRecognisableTypes) {
  AddZone({Int(kRpLanguageSet, 3), Int(kRpType, 2)});
  AddZone({Int(kRpLanguageSet, 4), Int(kRpType, 5)});
  EXPECT_EQ(RegionLangSetDiffers(1, 2), 1);
  EXPECT_EQ(RegionLangSetDiffers(1, 1), 0);
  // Slot 7 is empty, and a comparison with it is an error rather than a difference.
  EXPECT_EQ(RegionLangSetDiffers(1, 7), kErrRegionHandle);
  EXPECT_TRUE(RegionIsRecognizable(1));
  EXPECT_FALSE(RegionIsRecognizable(2));
  EXPECT_EQ(RegionFlagsSet(2, 0x40), 2);
  EXPECT_EQ(RegionFlagsTest(2, 0x40), 2);
  // A negative mask clears the bits of its absolute value instead of setting them.
  EXPECT_EQ(RegionFlagsSet(2, -0x40), 2);
  EXPECT_EQ(RegionFlagsTest(2, 0x40), 0);
  EXPECT_EQ(RegionFlagsSet(8, 0x40), 0);  // an empty slot names no region
}

}  // namespace
}  // namespace tvk
