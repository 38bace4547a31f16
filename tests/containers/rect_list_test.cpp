// Rectangle lists: the difference table, clipping, union and closing against
// a pixel-set reference; touch tests, row queries and clustering.
#include "core/rect_list.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "containers/fixture.h"
#include "containers/pixel_set.h"

namespace {

using tvk::RectI16;
using tvk::RectList;

// Headers and arrays come from the pool allocator, so a list made here is released with
// RectListDestroy, not delete.
class RectListTest : public MemoryFixture {
 protected:
  // Capacity is exactly the number of rectangles given, so the list has no spare room and
  // appending to it afterwards would write past its array. The initial check is an EXPECT because
  // an ASSERT cannot return from a function with a result.
  RectList* Make(const std::vector<RectI16>& rects) {
    auto* list = static_cast<RectList*>(tvk::PPAlloc(sizeof(RectList)));
    EXPECT_EQ(tvk::RectListInit(list, static_cast<int32_t>(rects.size()), true), 0);
    for (const auto& r : rects) list->rects[list->count++] = r;
    return list;
  }
  static ref::PixelSet Pixels(const RectList* l) { return ref::Of(l->rects, l->count); }
  static std::vector<RectI16> Rects(const RectList* l) {
    return std::vector<RectI16>(l->rects, l->rects + l->count);
  }
  // True when the list's rectangles are valid and pairwise disjoint.
  static bool Disjoint(const RectList* l) {
    // The pixel set stores a shared pixel once, while an area added up per rectangle counts it
    // again. {0,0,1,0} and {1,0,2,0} add up to 4 but cover 3 pixels, so the two numbers agree only
    // when nothing overlaps.
    return tvk::RectListIsValid(l) && tvk::RectListArea(l) == static_cast<int64_t>(Pixels(l).size());
  }
};

TEST_F(RectListTest, DifferenceTableAgreesWithPixelsOnAllSmallPairs) {
  // Every rectangle pair within a 5 x 5 grid, B also reaching one beyond it.
  std::vector<RectI16> as, bs;
  // Edges are inclusive, so t == b is one row high. Five positions give 15 intervals per axis and
  // 225 rectangles.
  for (int t = 0; t < 5; ++t)
    for (int b = t; b < 5; ++b)
      for (int l = 0; l < 5; ++l)
        for (int r = l; r < 5; ++r) as.push_back({int16_t(l), int16_t(t), int16_t(r), int16_t(b)});
  // Seven positions give 28 intervals per axis and 784 rectangles, so the loops below run 176,400
  // pairs.
  for (int t = -1; t < 6; ++t)
    for (int b = t; b < 6; ++b)
      for (int l = -1; l < 6; ++l)
        for (int r = l; r < 6; ++r) bs.push_back({int16_t(l), int16_t(t), int16_t(r), int16_t(b)});
  // Indexed by overlap case. Case 0 is no overlap and keeps the one rectangle; case 1 leaves
  // nothing. From 1 to 16 the entry equals the number of set bits in code - 1, for example case
  // 11: 10 is 1010 in binary, so two pieces.
  const int expectedPieces[17] = {1, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  for (const auto& a : as) {
    for (const auto& b : bs) {
      // The subtraction rewrites the list, so each pair needs a fresh one.
      RectList* list = Make({a});
      const bool changed = tvk::RectListMinusRect(list, b);
      const int code = tvk::RectOverlapCase(a, b);
      ASSERT_EQ(changed, code != 0);
      ASSERT_EQ(list->count, expectedPieces[code]) << "case " << code;
      // An empty result has to pass before Disjoint is asked, because its validity test refuses a
      // list without an array.
      ASSERT_TRUE(list->count == 0 || Disjoint(list)) << "case " << code;
      ASSERT_EQ(Pixels(list), ref::Minus(ref::Of(&a, 1), ref::Of(&b, 1))) << "case " << code;
      // Released inside the loop; otherwise every one of the pairs would leave a list behind.
      tvk::RectListDestroy(list);
    }
  }
}

TEST_F(RectListTest, DifferencePiecesFollowTableOrder) {
  RectList* inner = Make({{0, 0, 9, 9}});
  ASSERT_TRUE(tvk::RectListMinusRect(inner, {3, 3, 5, 5}));
  // Top and bottom strips take the full width, and the left and right pieces fill only the cut's
  // rows 3 to 5. Comparing whole vectors pins the order too: top, left, right, bottom.
  EXPECT_EQ(Rects(inner), (std::vector<RectI16>{{0, 0, 9, 2}, {0, 3, 2, 5}, {6, 3, 9, 5}, {0, 6, 9, 9}}));
  RectList* corner = Make({{0, 0, 9, 9}});
  // The cut runs past the right and bottom edges, so no piece remains on those sides: only rows 0
  // to 4 at full width and columns 0 to 4 of rows 5 to 9.
  EXPECT_EQ(tvk::RectOverlapCase({0, 0, 9, 9}, {5, 5, 20, 20}), 11);
  ASSERT_TRUE(tvk::RectListMinusRect(corner, {5, 5, 20, 20}));
  EXPECT_EQ(Rects(corner), (std::vector<RectI16>{{0, 0, 9, 4}, {0, 5, 4, 9}}));
  // A fully covered rectangle drops out and its neighbour stays. Repeating the same cut then meets
  // nothing and has to report no change.
  RectList* covered = Make({{2, 2, 3, 3}, {20, 20, 21, 21}});
  ASSERT_TRUE(tvk::RectListMinusRect(covered, {0, 0, 9, 9}));
  EXPECT_EQ(Rects(covered), (std::vector<RectI16>{{20, 20, 21, 21}}));
  EXPECT_FALSE(tvk::RectListMinusRect(covered, {0, 0, 9, 9}));
}

TEST_F(RectListTest, DifferenceKeepsCapacityAndOwnershipTrueToNewArray) {
  RectList* roomy = static_cast<RectList*>(tvk::PPAlloc(sizeof(RectList)));
  ASSERT_EQ(tvk::RectListInit(roomy, 10, true), 0);
  roomy->rects[roomy->count++] = {0, 0, 9, 9};
  ASSERT_TRUE(tvk::RectListMinusRect(roomy, {3, 3, 5, 5}));
  // Capacity has to fall from 10 to the 4 pieces. If it still said 10, the copy of eight below
  // could take the four-entry array for large enough and write past its end.
  EXPECT_EQ(roomy->capacity, roomy->count);
  // A later copy of more rectangles than the pieces must get a fresh array.
  RectList* eight = Make(std::vector<RectI16>(8, RectI16{1, 1, 2, 2}));
  ASSERT_EQ(tvk::RectListCopy(eight, roomy), 0);
  EXPECT_EQ(Rects(roomy), Rects(eight));

  RectI16 callers{0, 0, 9, 9};
  RectList shared;
  // The list borrows a rectangle on the stack, so the subtraction may neither free it nor write
  // the piece {0,0,4,9} into it.
  tvk::RectListInitSingle(&shared, &callers, false);
  EXPECT_EQ(shared.owns, 0);
  ASSERT_TRUE(tvk::RectListMinusRect(&shared, {5, 0, 9, 9}));
  EXPECT_EQ(shared.owns, 1);  // the new array is the list's to free
  EXPECT_NE(shared.rects, &callers);
  EXPECT_EQ(callers.right, 9);
  // Clear rather than Destroy, because this header is a local variable and did not come from the
  // pool.
  tvk::RectListClear(&shared);
}

// The side offset is 0 to maxSide - 1, so no rectangle is inverted and each side has 1 to maxSide
// pixels. With extent 30 and maxSide 12 the largest coordinate is 29 + 11 = 40.
std::vector<RectI16> RandomRects(std::mt19937& rng, int n, int extent, int maxSide) {
  std::vector<RectI16> out;
  for (int i = 0; i < n; ++i) {
    const int l = int(rng() % unsigned(extent)), t = int(rng() % unsigned(extent));
    out.push_back({int16_t(l), int16_t(t), int16_t(l + int(rng() % unsigned(maxSide))),
                   int16_t(t + int(rng() % unsigned(maxSide)))});
  }
  return out;
}

TEST_F(RectListTest, ListOperationsAgreeWithPixelsOnRandomRectangles) {
  // A fixed seed makes a failing round reproducible from its number.
  std::mt19937 rng(113);
  for (int round = 0; round < 150; ++round) {
    RectList* a = Make(RandomRects(rng, 1 + int(rng() % 6), 30, 12));
    // This list may have no rectangles, which also runs the difference and the concatenation with
    // an empty second operand.
    RectList* b = Make(RandomRects(rng, int(rng() % 6), 30, 12));
    const auto pa = Pixels(a), pb = Pixels(b);

    bool changed = false;
    // The inputs have to survive this call, as both are used again further down.
    RectList* diff = tvk::RectListMinusList(a, b, &changed);
    EXPECT_EQ(Pixels(diff), ref::Minus(pa, pb));
    EXPECT_EQ(changed, ref::Minus(pa, pb) != pa) << "round " << round;

    RectList* both = tvk::RectListConcatSorted(a, b);
    auto pu = pa;
    pu.insert(pb.begin(), pb.end());
    EXPECT_EQ(Pixels(both), pu);
    // Only a strict step backwards fails, so equal neighbours are allowed.
    for (int i = 1; i < both->count; ++i)
      EXPECT_FALSE(tvk::RectCompareTopLeft(both->rects[i], both->rects[i - 1]));

    const RectI16 clip = RandomRects(rng, 1, 25, 15)[0];
    RectList* clipped = tvk::RectListDup(a);
    // Clipping edits its list in place, so it works on a duplicate and leaves a for the closing
    // below.
    tvk::RectListClip(clipped, clip);
    ref::PixelSet pc;
    for (const auto& p : pa)
      if (p.first >= clip.left && p.first <= clip.right && p.second >= clip.top && p.second <= clip.bottom)
        pc.insert(p);
    EXPECT_EQ(Pixels(clipped), pc);
    EXPECT_TRUE(tvk::RectListIsValid(clipped));

    const int dx = int(rng() % 4), dy = int(rng() % 4);
    RectList* closed = tvk::RectListClose(a, int16_t(dx), int16_t(dy));
    // Closing is dilation followed by erosion, so narrow gaps fill up. When growing by one column
    // on each side, shapes ending at column 4 and starting at column 7 in the same rows get
    // columns 5 and 6 filled.
    EXPECT_EQ(Pixels(closed), ref::Erode(ref::Dilate(pa, dx, dy), dx, dy)) << "round " << round;

    for (RectList* l : {a, b, diff, both, clipped, closed}) tvk::RectListDestroy(l);
  }
}

TEST_F(RectListTest, SubtractTakesOverResultOnlyWhenChanged) {
  RectList* a = Make({{0, 0, 9, 9}});
  RectList* far = Make({{50, 50, 60, 60}});
  // Comparing the pointer, not just the contents, shows that a subtraction without effect leaves
  // the original array in place.
  RectI16* before = a->rects;
  EXPECT_FALSE(tvk::RectListSubtract(a, far));
  EXPECT_EQ(a->rects, before);
  RectList* half = Make({{0, 0, 4, 9}});
  EXPECT_TRUE(tvk::RectListSubtract(a, half));
  EXPECT_EQ(Rects(a), (std::vector<RectI16>{{5, 0, 9, 9}}));
  // Starts as true so that the check for false can pass only if a call has written the flag.
  bool changed = true;
  EXPECT_EQ(tvk::RectListMinusList(nullptr, half, &changed), nullptr);
  RectList* copy = tvk::RectListMinusList(a, nullptr, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(Rects(copy), Rects(a));
}

TEST_F(RectListTest, TouchAndOverlapCases) {
  // With inclusive edges, right 9 and left 10 have no pixel between them: they touch without
  // overlapping. Left 11 leaves column 10 free, which ends the touch. Diagonal neighbours count as
  // touching.
  struct Case {
    const char* why;
    RectI16 a, b;
    bool overlap, touch;
  } cases[] = {
      {"side by side", {0, 0, 9, 9}, {10, 0, 19, 9}, false, true},
      {"one column gap", {0, 0, 9, 9}, {11, 0, 19, 9}, false, false},
      {"corners meet", {0, 0, 9, 9}, {10, 10, 12, 12}, false, true},
      {"one pixel shared", {0, 0, 9, 9}, {9, 9, 12, 12}, true, true},
      {"below with gap", {0, 0, 9, 9}, {0, 11, 9, 12}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tvk::RectsOverlap(c.a, c.b), c.overlap) << c.why;
    EXPECT_EQ(tvk::RectsTouch(c.a, c.b), c.touch) << c.why;
    EXPECT_EQ(tvk::RectsTouch(c.b, c.a), c.touch) << c.why;
  }
}

TEST_F(RectListTest, ListsTouchAgreesWithPairwiseCheck) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    RectList* a = Make(RandomRects(rng, 1 + int(rng() % 5), 60, 20));
    RectList* b = Make(RandomRects(rng, 1 + int(rng() % 5), 60, 20));
    bool any = false;
    // The plain pairwise answer is worked out before the call, on lists in random order, so the
    // function cannot count on sorted input.
    for (int i = 0; i < a->count; ++i)
      for (int j = 0; j < b->count; ++j) any = any || tvk::RectsTouch(a->rects[i], b->rects[j]);
    EXPECT_EQ(tvk::RectListsTouch(a, b), any);
  }
  EXPECT_FALSE(tvk::RectListsTouch(nullptr, nullptr));
}

TEST_F(RectListTest, QueriesOnSmallLists) {
  RectList* one = Make({{0, 0, 0, 0}});
  EXPECT_EQ(tvk::RectListArea(one), 1);
  RectList* empty = Make({});
  RectI16 box{};
  EXPECT_EQ(tvk::RectListBounds(empty, &box), -1);
  EXPECT_EQ(tvk::RectListArea(empty), 0);
  EXPECT_FALSE(tvk::RectListIsValid(empty));  // no array
  // The second rectangle has left 5 and right 4; one inverted entry is enough to make the whole
  // list invalid.
  RectList* inverted = Make({{0, 0, 4, 4}, {5, 5, 4, 9}});
  EXPECT_FALSE(tvk::RectListIsValid(inverted));
  // The bounds mix both rectangles: left and nothing else comes from the second one, and top,
  // right and bottom come from the first.
  RectList* wide = Make({{3, 1, 4, 8}, {-2, 5, 0, 6}});
  ASSERT_EQ(tvk::RectListBounds(wide, &box), 0);
  EXPECT_EQ(box, (RectI16{-2, 1, 4, 8}));

  RectList* outside = Make({{0, 0, 4, 4}});
  RectI16* array = outside->rects;
  tvk::RectListClip(outside, {10, 10, 20, 20});
  EXPECT_EQ(outside->count, 0);
  // Clipping everything away only empties the list; its array stays attached.
  EXPECT_EQ(outside->rects, array);

  tvk::PointList points{};
  ASSERT_EQ(tvk::RectListToPointList(wide, &points, true), 0);
  // Two corners per rectangle, so index 3 is the bottom right corner of the second rectangle, (0,
  // 6).
  EXPECT_EQ(points.count, 4);
  EXPECT_EQ(points.box, (RectI16{-2, 1, 4, 8}));
  EXPECT_EQ(points.points[3].x, 0);
  EXPECT_EQ(points.points[3].y, 6);
  RectList* inflated = tvk::RectListInflate(wide, 1, 2);
  // Each side moves outwards, by 1 in x and 2 in y: {3,1,4,8} becomes {2,-1,5,10}.
  EXPECT_EQ(inflated->rects[0], (RectI16{2, -1, 5, 10}));
  EXPECT_EQ(tvk::RectListConcat(nullptr, nullptr), nullptr);
}

TEST_F(RectListTest, RowQueryStopsAtFirstLaterStart) {
  // Sorted by top: the third starts below row 3 and ends the walk, so the
  // fourth, which would also cover row 3 if considered alone, is not seen.
  std::vector<RectI16> rects = {{0, 0, 5, 5}, {0, 1, 5, 2}, {0, 4, 5, 9}, {9, 0, 9, 9}};
  std::vector<RectI16> out(rects.size());
  // The first rectangle covers row 3, and the second ends at row 2 and is skipped without ending
  // the walk.
  EXPECT_EQ(tvk::RectsAtRow(rects.data(), out.data(), 4, 3), 1);
  EXPECT_EQ(out[0], rects[0]);
  // Input and output may be the same array, since there are never more matches written than
  // rectangles read.
  EXPECT_EQ(tvk::RectsAtRow(rects.data(), rects.data(), 4, 1), 2);  // in place
  EXPECT_EQ(rects[1], (RectI16{0, 1, 5, 2}));
}

TEST_F(RectListTest, GroupTouchingSplitsIntoClustersInSeedOrder) {
  std::vector<RectList*> clusters;
  // The lone rectangle comes first in the input but last in the result, so clusters follow
  // top-left order and not input order.
  RectList* pairFirst = Make({{50, 50, 55, 55}, {10, 0, 19, 9}, {0, 0, 9, 9}});
  ASSERT_TRUE(tvk::RectListGroupTouching(pairFirst, &clusters, 0));
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(Rects(clusters[0]), (std::vector<RectI16>{{0, 0, 9, 9}, {10, 0, 19, 9}}));
  EXPECT_EQ(Rects(clusters[1]), (std::vector<RectI16>{{50, 50, 55, 55}}));

  clusters.clear();
  RectList* singleFirst = Make({{0, 60, 9, 69}, {0, 0, 3, 3}, {4, 64, 9, 70}});
  ASSERT_TRUE(tvk::RectListGroupTouching(singleFirst, &clusters, 0));
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0]->count, 1);
  EXPECT_EQ(clusters[1]->count, 2);

  clusters.clear();
  // With a last argument of 1 the answer is still true for a list that splits, but no cluster is
  // handed out.
  EXPECT_TRUE(tvk::RectListGroupTouching(pairFirst, &clusters, 1));
  EXPECT_TRUE(clusters.empty());
  // The first and third rectangles do not touch, but both meet the middle one at a corner. That
  // makes a single cluster, for which the call returns false and adds nothing.
  RectList* chained = Make({{0, 0, 2, 2}, {3, 3, 5, 5}, {6, 0, 8, 2}});
  EXPECT_FALSE(tvk::RectListGroupTouching(chained, &clusters, 0));
  EXPECT_TRUE(clusters.empty());
  EXPECT_FALSE(tvk::RectListGroupTouching(Make({{0, 0, 1, 1}}), &clusters, 0));
}

TEST_F(RectListTest, GroupTouchingMatchesConnectedComponents) {
  std::mt19937 rng(21);
  for (int round = 0; round < 200; ++round) {
    RectList* list = Make(RandomRects(rng, 2 + int(rng() % 8), 40, 8));
    const int n = list->count;
    tvk::RectListSort(list);
    // Reference: label propagation over the touch relation.
    std::vector<int> label(n);
    for (int i = 0; i < n; ++i) label[i] = i;
    // Each label falls to the lowest one among touching rectangles until a pass changes nothing.
    // If 0 touches 2 and 2 touches 1, the first pass gives 2 the label 0, the second gives it to
    // 1, and the third ends the loop. Labels only decrease, so it terminates.
    for (bool moved = true; moved;) {
      moved = false;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (tvk::RectsTouch(list->rects[i], list->rects[j]) && label[j] < label[i]) {
            label[i] = label[j];
            moved = true;
          }
    }
    std::set<int> distinct(label.begin(), label.end());
    std::vector<RectList*> clusters;
    const bool split = tvk::RectListGroupTouching(list, &clusters, 0);
    ASSERT_EQ(split, distinct.size() > 1);
    if (!split) continue;
    ASSERT_EQ(clusters.size(), distinct.size());
    // Together with the equal cluster count and the check below, this pins the grouping: joining
    // two components would force another to be split, and its parts would touch.
    int total = 0;
    for (RectList* c : clusters) total += c->count;
    EXPECT_EQ(total, n);
    // Every cluster is connected within itself and touches no other cluster.
    for (size_t x = 0; x < clusters.size(); ++x)
      for (size_t y = x + 1; y < clusters.size(); ++y)
        EXPECT_FALSE(tvk::RectListsTouch(clusters[x], clusters[y]));
  }
}

}  // namespace
