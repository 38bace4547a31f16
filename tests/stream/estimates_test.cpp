// Reference-line estimates at 300 dpi (span 1200, half an inch 150,
// steep 4, near 90): slope correction and samples, queries between and
// outside entries, heights from each pair of lines, chunk estimates from
// the readings' position classes, and the cleaning against the baseline.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "recog/ref_estimates.h"
#include "records/chunk.h"
#include "tests/stream/stream_fixture.h"

namespace tvk {
namespace {

using Estimates = StreamTest;

// The list is an index into the estimate's lists, one of the kEst values. Rows grow downwards, so
// a line above the baseline has the smaller y.
struct E {
  int list, y, left, right, weight;
};

// The caller owns the estimate and releases it with EstimateFree.
Estimate* Make(const std::vector<E>& entries, uint16_t quality = 0, int32_t slope = kSlopeFlat) {
  Estimate* e = EstimateNew();
  e->quality = quality;
  e->slope = slope;
  for (const E& n : entries) {
    EstEntry* a = EstEntryNew();
    *a = EstEntry{nullptr,
                  n.y,
                  static_cast<int16_t>(n.y),
                  static_cast<int16_t>(n.left),
                  static_cast<int16_t>(n.right),
                  static_cast<uint16_t>(n.weight),
                  1};
    // Each entry goes to the tail, so a list keeps the order in which a test writes it. The slope
    // and query tests depend on that order from left to right.
    EstEntry** tail = &e->lists[n.list];
    while (*tail) tail = &(*tail)->next;
    *tail = a;
  }
  return e;
}

TEST_F(Estimates, SlopeCorrectionRoundsHalvesAwayFromZeroAndNeedsQuality) {
  struct Case {
    // The slope is a number of columns per row: 50 columns at 100 give half a row and round to
    // 201, and 150 at -100 give -1.5 and round to -2, so 198. With quality 0 the slope is not
    // used, though 500 columns would move the row by 5.
    const char* why;
    uint16_t quality;
    int32_t slope;
    int dx, want;
  } cases[] = {
      {"quality 0 keeps the stored row", 0, 100, 500, 200},
      {"half a row rounds up", 2, 100, 50, 201},
      {"just under half a row stays", 2, 100, 49, 200},
      {"negative dx rounds away from zero", 2, 100, -50, 199},
      {"negative slope", 4, -100, 150, 198},
      {"flat slope moves nothing over a page", 4, kSlopeFlat, 2400, 200},
  };
  for (const Case& c : cases) {
    Estimate* e = Make({}, c.quality, c.slope);
    EXPECT_EQ(EstimateSlopeAdjust(e, c.dx, 200), c.want) << c.why;
    EstimateFree(e);
  }
}

TEST_F(Estimates, BaselineSamplesNeedHalfAnInchAndSmallSlopesAreRaisedToSteep) {
  struct Case {
    // The slope is the distance across divided by the change in rows: 1300 / 10 = 130. For 600
    // columns the quotients are 600 / -300 = -2 and 600 / 300 = 2, both smaller in size than 4, so
    // they are raised to -4 and 4.
    const char* why;
    int bLeft, bY;
    uint16_t quality;
    int32_t slope;
  } cases[] = {
      {"less than half an inch apart: no sample", 150, 140, kSlopeNone, kSlopeFlat},
      {"negative slope of small magnitude becomes -steep", 600, -200, kSlopeProvisional, -4},
      {"positive slope of small magnitude becomes +steep", 600, 400, kSlopeProvisional, 4},
      {"level baseline: flat", 600, 100, kSlopeProvisional, kSlopeFlat},
      {"four inches of samples are reliable", 1300, 110, kSlopeReliable, 130},
  };
  for (const Case& c : cases) {
    Estimate* e = Make({{kEstBaseline, 100, 0, 50, 4}, {kEstBaseline, c.bY, c.bLeft, c.bLeft + 50, 4}});
    EstimateBaselineSlope(e, e->lists[0], e->lists[0]->next);
    EXPECT_EQ(e->quality, c.quality) << c.why;
    EXPECT_EQ(e->slope, c.slope) << c.why;
    EstimateFree(e);
  }
}

TEST_F(Estimates, QueriesTakeTheBestEntryAndWeighAtMostTwoOutsideIt) {
  // The gap from 100 to 500 leaves room for a query between the entries. Column 300 is equally far
  // from both, so the weight decides, and 4 wins over 3.
  Estimate* e = Make({{kEstBaseline, 200, 0, 100, 4}, {kEstBaseline, 210, 500, 600, 3}});
  struct Case {
    const char* why;
    int column, y, weight;
  } cases[] = {
      {"inside the first entry", 50, 200, 4},
      {"between: the heavier entry, weight cut to 2", 300, 200, 2},
      {"inside the second entry", 550, 210, 3},
      {"right of every entry: the last", 900, 210, 2},
      {"left of every entry: the first", -40, 200, 2},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the weight is written on each query; an empty list must store 0
    // there too.
    int weight = -1;
    EXPECT_EQ(EstimateQueryAt(kEstBaseline, e, c.column, &weight), c.y) << c.why;
    EXPECT_EQ(weight, c.weight) << c.why;
  }
  int weight = -1;
  EXPECT_EQ(EstimateQueryAt(kEstCap, e, 50, &weight), 0) << "an empty list";
  EXPECT_EQ(weight, 0);
  EstimateFree(e);
}

TEST_F(Estimates, HeightComesFromTheFirstPairOfLinesThatExists) {
  struct Case {
    // Distances count both end rows: 130 - 100 + 1 = 31. Descender to cap is 40 rows, and three
    // quarters of that is 30; baseline to x-height is 20 rows, and five quarters make 25.
    const char* why;
    std::vector<E> entries;
    int want;
  } cases[] = {
      {"baseline to cap", {{kEstBaseline, 130, 0, 9, 4}, {kEstCap, 100, 0, 9, 4}}, 31},
      {"descender to cap, three quarters", {{kEstDescender, 139, 0, 9, 4}, {kEstCap, 100, 0, 9, 4}}, 30},
      {"descender to x-height", {{kEstDescender, 139, 0, 9, 4}, {kEstXHeight, 110, 0, 9, 4}}, 30},
      {"baseline to x-height, five quarters",
       {{kEstBaseline, 130, 0, 9, 4}, {kEstXHeight, 111, 0, 9, 4}},
       25},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    Estimate* e = Make(c.entries);
    EXPECT_EQ(EstimateHeight(e), c.want) << c.why;
    EstimateFree(e);
  }
  // With no lines at all the box is the last source of a height: its rows run from 100 to 140, and
  // three quarters of 40 is 30.
  Estimate* boxed = Make({});
  boxed->box = {100, 140, 0, 50};
  EXPECT_EQ(EstimateHeight(boxed), 30) << "three quarters of the box";
  EstimateFree(boxed);
}

TEST_F(Estimates, CleaningDropsLinesTooCloseToTheBaseline) {
  struct Case {
    const char* why;
    std::vector<E> entries;
    bool cap, x, desc;
  } cases[] = {
      {"cap 5 rows above the baseline without x-height",
       {{kEstBaseline, 130, 0, 9, 4}, {kEstCap, 125, 0, 9, 4}},
       false,
       false,
       false},
      {"cap 6 rows above stays", {{kEstBaseline, 130, 0, 9, 4}, {kEstCap, 124, 0, 9, 4}}, true, false, false},
      {"x-height 3 rows above the baseline",
       {{kEstBaseline, 130, 0, 9, 4}, {kEstXHeight, 127, 0, 9, 4}},
       false,
       false,
       false},
      {"descender 1 row below the baseline",
       {{kEstBaseline, 130, 0, 9, 4}, {kEstDescender, 131, 0, 9, 4}},
       false,
       false,
       false},
      {"cap below x-height: the lighter goes",
       {{kEstBaseline, 130, 0, 9, 4}, {kEstCap, 112, 0, 9, 2}, {kEstXHeight, 111, 0, 9, 4}},
       false,
       true,
       false},
      {"equal weights and counts: both go",
       {{kEstBaseline, 130, 0, 9, 4}, {kEstCap, 112, 0, 9, 3}, {kEstXHeight, 111, 0, 9, 3}},
       false,
       false,
       false},
      {"no baseline: nothing is checked",
       {{kEstCap, 129, 0, 9, 4}, {kEstDescender, 131, 0, 9, 4}},
       true,
       false,
       true},
  };
  for (const Case& c : cases) {
    Estimate* e = Make(c.entries);
    EstimateClean(e);
    EXPECT_EQ(e->lists[kEstCap] != nullptr, c.cap) << c.why;
    EXPECT_EQ(e->lists[kEstXHeight] != nullptr, c.x) << c.why;
    EXPECT_EQ(e->lists[kEstDescender] != nullptr, c.desc) << c.why;
    EstimateFree(e);
  }
}

TEST_F(Estimates, ChunkEstimatesKeepOnlyTheClassesAllReadingsAgreeOn) {
  struct Case {
    // Readings that differ in height but share the baseline, like x and X, keep only the bottom
    // line; p and o share the x-height but not the bottom. The weight follows the confidence: 900
    // gives 4, 700 gives 3 and 500 gives 2.
    const char* why;
    std::vector<const char*> readings;
    int confidence;
    bool base, x, cap, desc;
    int weight;
  } cases[] = {
      {"x: x-height and baseline", {"x"}, 900, true, true, false, false, 4},
      {"x or X disagree on the top: bottom lists only", {"x", "X"}, 700, true, false, false, false, 3},
      {"p or o disagree on the bottom", {"p", "o"}, 500, false, true, false, false, 2},
      {"d: cap line", {"d"}, 900, true, false, true, false, 4},
  };
  for (const Case& c : cases) {
    // The vector gets its full size at once because the readings are linked by address; growing it
    // later would leave the next pointers dangling.
    std::vector<Guess> guesses(c.readings.size());
    for (size_t i = 0; i < guesses.size(); ++i) {
      guesses[i] = Guess{};
      guesses[i].confidence = static_cast<uint16_t>(c.confidence);
      std::strcpy(guesses[i].text, c.readings[i]);
      if (i + 1 < guesses.size()) guesses[i].next = &guesses[i + 1];
    }
    Schunk chunk{};
    chunk.box = {100, 130, 10, 20};
    // The chunk only points at the readings, so the vector must outlive the call.
    chunk.firstGuess = guesses.data();
    Estimate* e = nullptr;
    ASSERT_EQ(EstimateFromChunk(&chunk, &e), 1) << c.why;
    EXPECT_EQ(e->lists[kEstBaseline] != nullptr, c.base) << c.why;
    EXPECT_EQ(e->lists[kEstXHeight] != nullptr, c.x) << c.why;
    EXPECT_EQ(e->lists[kEstCap] != nullptr, c.cap) << c.why;
    EXPECT_EQ(e->lists[kEstDescender] != nullptr, c.desc) << c.why;
    // Every list that was made carries the same weight, since they all come from the same
    // readings.
    for (const EstEntry* list : e->lists) {
      if (list) {
        EXPECT_EQ(list->weight, c.weight) << c.why;
      }
    }
    EstimateFree(e);
  }
  Guess noBaseline{};
  // The text alone would give an estimate, as the first case shows, so the kind is what makes the
  // answer 0.
  noBaseline.kind = 2;
  std::strcpy(noBaseline.text, "x");
  Schunk chunk{};
  chunk.firstGuess = &noBaseline;
  Estimate* e = nullptr;
  EXPECT_EQ(EstimateFromChunk(&chunk, &e), 0) << "a reading of kind 2 gives no estimate";
}

}  // namespace
}  // namespace tvk
