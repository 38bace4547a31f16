// Run-based growing and shrinking, the gap filters and the hit-or-miss
// fill groups against references written from their definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/morph_runs.h"
#include "tests/morph/morph_fixture.h"

namespace tvk {
namespace {

using morphref::InnerEqual;
using testbench::WordImage;

// Owns the source and destination of one call under test. In place both pointers name the same
// image, so anything a test writes to dst beforehand also overwrites the input. src has to stay
// declared before dst, because the initialiser of dst reads it.
struct Pair {
  RastImage* src;
  RastImage* dst;
  Pair(const WordImage& image, const RastMargins& m, bool inPlace)
      : src(ToRast(image, m)), dst(inPlace ? src : RastCreate(image.width, image.height, m)) {}
  ~Pair() {
    // In place there is a single image, which must be freed once only.
    if (dst != src) RastFree(&dst);
    RastFree(&src);
  }
};

// Black runs of every row grown (n - 1 to the right, clipped) or, when
// shrinking, those longer than n cut by n - 1 (so n = 1 drops lone pixels).
WordImage NaiveRuns(const WordImage& image, int32_t n, bool grow) {
  WordImage out(image.width, image.height, 1, 32);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      // Only the first pixel of a run goes on; white pixels and pixels with a black left neighbour
      // are skipped, so each run is handled once.
      if (!image.Get(x, y) || (x > 0 && image.Get(x - 1, y))) continue;
      int32_t e = x;
      while (e + 1 < image.width && image.Get(e + 1, y)) ++e;
      if (!grow && e - x + 1 <= n) continue;
      // With n = 3 the run 4..8 grows to 4..10 and shrinks to 4..6; with n = 5 shrinking has
      // already dropped it above. The sum is 64-bit because n may be INT32_MAX. Runs are read from
      // image and not from out, so a grown run that reaches the next one does not lengthen it
      // further.
      const int64_t last = grow ? std::min<int64_t>(int64_t{e} + n - 1, image.width - 1) : e - (n - 1);
      for (int32_t k = x; k <= last; ++k) out.Set(k, y, 1);
    }
  return out;
}

TEST_F(MorphTest, RunsGrowAndShrinkByTheirDefinitions) {
  const WordImage image = RandomImage(83, 20, 61, 0.6);
  // Covers n = 1, where growing adds nothing, up to INT32_MAX, where every run grows to the right
  // edge and shrinking leaves none.
  for (int32_t n : {1, 2, 3, 5, 40, INT32_MAX})
    for (const RastMargins& m : {kWide, kNarrow})
      for (bool inPlace : {false, true}) {
        const std::string what = "n " + std::to_string(n) + (inPlace ? " in place" : "");
        Pair shrink(image, m, inPlace);
        if (!inPlace) RastSetAll(shrink.dst);  // shrinking replaces what was there
        ASSERT_EQ(RastRunsShrinkRight(shrink.src, shrink.dst, n), 0);
        EXPECT_TRUE(InnerEqual(ToWord(shrink.dst), NaiveRuns(image, n, false))) << what;
        // Asked only in place, since the separate destination was filled by RastSetAll before the
        // call.
        EXPECT_TRUE(OutsideWhite(shrink.dst) || !inPlace) << what;
        Pair grow(image, m, inPlace);
        ASSERT_EQ(RastRunsGrowRight(grow.src, grow.dst, n), 0);
        EXPECT_TRUE(InnerEqual(ToWord(grow.dst), NaiveRuns(image, n, true))) << what;
        EXPECT_TRUE(OutsideWhite(grow.dst)) << what;
      }
  // Growing adds to the destination.
  Pair p(image, kWide, false);
  // RastSetPixel takes coordinates 32 larger than RastGetImagePixel for the same pixel: (39, 35)
  // here is read back as (7, 3) below.
  RastSetPixel(p.dst, 32 + 7, 32 + 3, 1);
  ASSERT_EQ(RastRunsGrowRight(p.src, p.dst, 1), 0);
  EXPECT_EQ(RastGetImagePixel(p.dst, 7, 3), 1);
  // A length of 0 and a null destination are both refused with -1.
  EXPECT_EQ(RastRunsGrowRight(p.src, p.dst, 0), -1);
  EXPECT_EQ(RastRunsShrinkRight(p.src, nullptr, 2), -1);
}

TEST_F(MorphTest, GapFiltersMatchTheNaiveRunFilter) {
  const WordImage random = RandomImage(97, 70, 71, 0.7);
  const WordImage page = testbench::FromPbm(testbench::RenderTextPage(160, 90, 14, 4));
  for (const WordImage* image : {&random, &page})
    for (bool vertical : {false, true})
      for (int outside : {0, 1})
        for (int32_t gap : {1, 3, 12})
          for (bool inPlace : {false, true}) {
            Pair p(*image, kWide, inPlace);
            auto filter = vertical ? RastRunFilterRangeV : RastRunFilterRangeH;
            ASSERT_EQ(filter(p.src, p.dst, gap, outside), 0);
            // Colour 0 with mode 1 inverts the white runs of 1 to gap pixels, which is filling the
            // gaps. With outside 0 a gap touching the edge counts as endless and stays; with
            // outside 1 it is measured by its own length and may be filled.
            const WordImage expect = morphref::NaiveRunFilter(*image, vertical, 0, outside, 1, gap, 1);
            const std::string what = std::string(vertical ? "V" : "H") + " outside " +
                                     std::to_string(outside) + " gap " + std::to_string(gap) +
                                     (inPlace ? " in place" : "");
            EXPECT_TRUE(InnerEqual(ToWord(p.dst), expect)) << what;
            EXPECT_TRUE(OutsideWhite(p.dst)) << what;
            EXPECT_EQ(p.dst->wordOrder, 0u) << what;
            if (!inPlace) {
              // Checked for separate images only, as in place the source is meant to be
              // overwritten.
              EXPECT_TRUE(InnerEqual(ToWord(p.src), *image)) << what << ": source changed";
            }
          }
}

TEST_F(MorphTest, GapFilterRowFromTheExamples) {
  // Gap of 3 between runs filled; a gap of 4 and a gap at the row start stay.
  WordImage row(20, 1, 1, 32);
  // The white gaps are 0..1, 4..6, 9..12 and 16..19. Only 4..6 is filled, joining 2..8. The gap
  // 0..1 is short enough for the limit of 3, but with outside 0 it counts as part of the white
  // beyond the row.
  for (int32_t x : {2, 3, 7, 8, 13, 14, 15}) row.Set(x, 0, 1);
  Pair p(row, kWide, false);
  ASSERT_EQ(RastRunFilterRangeH(p.src, p.dst, 3, 0), 0);
  std::string got;
  for (int32_t x = 0; x < 20; ++x) got += char('0' + RastGetImagePixel(p.dst, x, 0));
  EXPECT_EQ(got, "00111111100001110000");
}

TEST_F(MorphTest, GapFilterFailuresAreReportedWithAWhiteDestination) {
  Pair p(RandomImage(40, 40, 81), kNarrow, false);
  EXPECT_EQ(RastRunFilterRangeH(p.src, p.dst, 3, 0), -1) << "needs 32-pixel margins";
  Pair q(RandomImage(40, 40, 82), kWide, false);
  // A gap of 0 and an outside colour other than 0 or 1 are refused as arguments with -1, while the
  // empty image below gets the different code -8.
  EXPECT_EQ(RastRunFilterRangeV(q.src, q.dst, 0, 0), -1);
  EXPECT_EQ(RastRunFilterRangeV(q.src, q.dst, 2, 3), -1);
  // An empty image: the kernel refuses it and the destination is left white,
  // not black from the preparation of a separate destination.
  RastImage* src = RastCreate(0, 40, kWide);
  RastImage* dst = RastCreate(0, 40, kWide);
  for (auto filter : {RastRunFilterRangeH, RastRunFilterRangeV})
    for (RastImage* out : {dst, src}) {
      // Filled again before each call: the previous filter left the same image blank, and without
      // this the check below would pass even if the call did nothing.
      RastSetAll(out);
      EXPECT_EQ(filter(src, out, 3, 0), -8);
      EXPECT_EQ(RastIsBlank(out), 1) << (out == src ? "in place" : "separate");
      EXPECT_EQ(out->wordOrder, 0u);
    }
  RastFree(&src);
  RastFree(&dst);
}

// The fill by its definition: each step ORs the erosions of the state
// before it.
WordImage NaiveFill(const WordImage& image, const std::vector<std::pair<char, std::vector<int>>>& steps,
                    int directions, int iterations) {
  WordImage out = image;
  for (int k = 0; k < iterations; ++k)
    for (const auto& [mark, elements] : steps) {
      // Directions 1 runs the B steps only, 2 the A steps only and 3 both, in the order listed.
      if (mark == 'A' ? directions < 2 : directions == 2) continue;
      // The snapshot keeps the elements of one step from seeing each other's new pixels, while the
      // next step sees them all. Pixels are only ever added, never cleared.
      const WordImage before = out;
      for (int e : elements) {
        const WordImage eroded = morphref::NaiveErode(before, TemplateOf(*StrelSetGet(e)));
        for (int32_t y = 0; y < out.height; ++y)
          for (int32_t x = 0; x < out.width; ++x)
            if (eroded.Get(x, y)) out.Set(x, y, 1);
      }
    }
  return out;
}

TEST_F(MorphTest, HitMissFillGroupsMatchTheirDefinition) {
  const std::vector<std::pair<char, std::vector<int>>> groups[5] = {
      {{'A', {6}}, {'B', {16}}, {'A', {21}}, {'B', {11}}},
      {{'A', {6, 4, 5}}, {'B', {16, 14, 15}}, {'A', {21, 19, 20}}, {'B', {11, 9, 10}}},
      {{'A', {11, 12}}, {'B', {21, 22}}, {'A', {16, 17}}, {'B', {6, 7}}},
      {{'A', {6, 7, 12}}, {'B', {16, 17, 7}}, {'A', {21, 22, 17}}, {'B', {11, 12, 22}}},
      {{'A', {11}}, {'B', {21}}, {'A', {16}}, {'B', {6}}, {'A', {12}}, {'B', {22}}, {'A', {17}}, {'B', {7}}},
  };
  const WordImage image = RandomImage(61, 37, 91, 0.45);
  for (int group = 1; group <= 5; ++group)
    for (int directions = 1; directions <= 3; ++directions) {
      // Groups are numbered from 1 but stored from 0. One expectation serves all four variants
      // below, because neither the margins nor working in place may change the result.
      const WordImage expect = NaiveFill(image, groups[group - 1], directions, 2);
      for (const RastMargins& m : {kWide, kNarrow})
        for (bool inPlace : {false, true}) {
          Pair p(image, m, inPlace);
          ASSERT_EQ(MorphHitMissFill(p.src, p.dst, 3, group, directions, 2), 0);
          EXPECT_TRUE(InnerEqual(ToWord(p.dst), expect))
              << "group " << group << " directions " << directions << (m.left ? " fast" : " portable");
          EXPECT_TRUE(OutsideWhite(p.dst));
        }
    }
  Pair p(image, kWide, false);
  ASSERT_EQ(MorphHitMissFill(p.src, p.dst, 3, 1, 3, 0), 0);
  EXPECT_TRUE(InnerEqual(ToWord(p.dst), image)) << "no iteration copies";
  // The call before left the image in the destination, so it is cleared to show that the refused
  // group 6 still makes the copy.
  RastClear(p.dst);
  EXPECT_EQ(MorphHitMissFill(p.src, p.dst, 3, 6, 3, 1), -1);
  EXPECT_TRUE(InnerEqual(ToWord(p.dst), image)) << "copied before the refusal";
  EXPECT_EQ(MorphHitMissFill(p.src, p.dst, 5, 1, 3, 1), -1);
  EXPECT_EQ(MorphHitMissFill(p.src, p.dst, 3, 1, 0, 1), -1);
  // A step whose elements are gone reports it.
  StrelQuit();
  // Group 2 with directions 3 was accepted above, so this -1 comes from the released elements.
  // Keep it last, as nothing in this test builds them again.
  EXPECT_EQ(MorphHitMissFill(p.src, p.dst, 3, 2, 3, 1), -1);
}

}  // namespace
}  // namespace tvk
