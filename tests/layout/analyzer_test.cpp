// The analyser's run orders and queries, the caption networks and the
// table group summary.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "layout/lay_analyzer.h"
#include "layout/lay_caption_nets.h"

namespace tvk {
namespace {

// The box runs top, left, bottom, right, with both ends included: top 100 and bottom 948 make a
// height of 849. The analyser takes the element, and the returned pointer lets a test look at it
// after a run.
LayTextElement* AddText(LayAnalyzer& a, int32_t id, int32_t top, int32_t left, int32_t bottom,
                        int32_t right) {
  auto* t = new LayTextElement;
  t->Init(id, &a.Store(), top, left, bottom, right, 0, 0, 0, 20, 3, 0, false, false);
  a.AddText(t);
  return t;
}

// Converts to strings because comparing vectors of const char* would compare addresses and not
// text.
std::vector<std::string> Names(const std::vector<const char*>& trace) { return {trace.begin(), trace.end()}; }

TEST(LayRunOrders, EachOrderRunsItsPassesInTurnAndPreparesOnce) {
  LayAnalyzer a(2100, 2970, nullptr);
  AddText(a, 1, 100, 100, 1500, 1900);  // a long page: the edge passes run
  std::vector<const char*> trace;
  // The analyser keeps this pointer and appends to the vector in later runs too, so the vector has
  // to stay in place while passes run.
  a.SetPassTrace(&trace);
  a.SetOptionsAndRun(0, 0, 1, 1, 1, 0);
  // Passes appear once per call, so repeats are part of the expectation: the neighbour sets are
  // built again after headers and footers are marked and aligned, and the alignment itself runs a
  // second time after the grid tables.
  const std::vector<std::string> layout = {
      "Prepare",        "MarkWideElements",    "RuleFramePass",       "AreaTextPass", "MarkRightMarginText",
      "MarkSandwiched", "BuildNeighbourSets",  "MarkSideNeighbours",  "AreaPass",     "MarkHeaders",
      "MarkFooters",    "AlignHeadersFooters", "BuildNeighbourSets",  "NetScorePass", "CompositeFinishPass",
      "MarkGridTables", "AlignHeadersFooters", "GroupHeadersFooters", "ListPass"};
  EXPECT_EQ(Names(trace), layout);
  EXPECT_EQ(a.Option(kOptMergeNeighbours), 1);
  EXPECT_EQ(a.Option(kOptSkipOverlapTest), 1);

  // Emptied so that the next list shows the main run alone. That list has no "Prepare", which is
  // how the test proves that preparation is not repeated.
  trace.clear();
  a.RunMain(1, 1, 1, 0, 1, 0, 0);
  // A page of one wide element wants its frames grouped. The band
  // boundaries build the neighbour sets before and after giving bands; the
  // merge walk rebuilds them after each of its two walks and after the
  // area extents; the band builder looks for tables between its two
  // stages and walks the bands again.
  const std::vector<std::string> main = {"FrameGroupingWanted",
                                         "MarkSideNeighbours",
                                         "GroupFrames",
                                         "ClearHeadersFooters",
                                         "CacheAreaExtents",
                                         "AreaPass",
                                         "BuildBandBoundaries",
                                         "BuildNeighbourSets",
                                         "BuildNeighbourSets",
                                         "MergeNeighbourPass",
                                         "BuildNeighbourSets",
                                         "BuildNeighbourSets",
                                         "AreaTextPass",
                                         "BuildNeighbourSets",
                                         "BuildBands",
                                         "TableGroupPass",
                                         "MarkSideNeighbours",
                                         "BuildNeighbourSets",
                                         "BuildNeighbourSets",
                                         "AreaTextPass",
                                         "WidenAreasToColumns",
                                         "AppendResultTail",
                                         "Output"};
  EXPECT_EQ(Names(trace), main);
  // The main run sets options from its own arguments: this one was 1 after the layout run and is 0
  // now.
  EXPECT_EQ(a.Option(kOptSkipOverlapTest), 0);
}

TEST(LayRunOrders, OptionsChooseBetweenClearingAndGroupingHeadersAndFooters) {
  LayAnalyzer a(2100, 2970, nullptr);
  LayTextElement* h = AddText(a, 1, 10, 100, 40, 900);  // a short page: no header marking
  // Made a header by hand, since no marking pass runs on this page. Without it the clearing at the
  // end would have nothing visible to change.
  h->MakeHeader(kLayAlignCentre);
  std::vector<const char*> trace;
  a.SetPassTrace(&trace);
  a.SetOptionsAndRun(1, 1, 1, 0, 1, 0);
  // Compared with the long page, the right margin, header and footer marking passes are missing,
  // and so is the first alignment. The other options also replace the closing align, group and
  // list passes with merging and clearing.
  const std::vector<std::string> expected = {"Prepare",
                                             "MarkWideElements",
                                             "RuleFramePass",
                                             "AreaTextPass",
                                             "MarkSandwiched",
                                             "BuildNeighbourSets",
                                             "MarkSideNeighbours",
                                             "AreaPass",
                                             "BuildNeighbourSets",
                                             "NetScorePass",
                                             "CompositeFinishPass",
                                             "MarkGridTables",
                                             "MergeHeadersFooters",
                                             "ClearHeadersFooters"};
  EXPECT_EQ(Names(trace), expected);
  // Clearing does not remove the element; it turns the header back into body text.
  EXPECT_EQ(h->Kind(), kLekBody);
}

TEST(LayAnalyzerQueries, ShortnessIsDecidedOnceAndSpansAreKept) {
  LayAnalyzer a(2100, 2970, nullptr);
  // The height counts both edges: 948 - 100 + 1 = 849, which is still short.
  AddText(a, 1, 100, 100, 948, 900);  // 849 high
  a.ComputePageStats();
  EXPECT_TRUE(a.IsShortPage());
  AddText(a, 2, 100, 100, 2000, 900);
  a.ComputePageStats();
  // The content is now 1901 high, yet the first answer stands. An analyser therefore cannot be
  // reused for a page that grows.
  EXPECT_TRUE(a.IsShortPage());
  // This first request comes before element 3 is added, and the span stays 100 to 900 afterwards.
  EXPECT_EQ(a.HeaderSpan(), (std::pair<int32_t, int32_t>{100, 900}));
  AddText(a, 3, 100, 50, 200, 1950);
  a.ComputePageStats();
  EXPECT_EQ(a.HeaderSpan(), (std::pair<int32_t, int32_t>{100, 900}));
  // The footer span is asked for only after element 3 was added, so it takes in the wider 50 to
  // 1950.
  EXPECT_EQ(a.FooterSpan(), (std::pair<int32_t, int32_t>{50, 1950}));
}

TEST(LayAnalyzerQueries, MemberStylesAverageIntoTheGroupByLines) {
  LayAnalyzer a(2100, 2970, nullptr);
  auto* g = new LayGroupElement;
  g->Init(40, &a.Store(), 0, 0, 100, 100, 1, 1);  // size 0, 12 lines
  a.AddGroup(g);
  // Sizes are averaged by line count: (0 * 12 + 30 * 12) / 24 = 15. The 12 new lines do not
  // outvote the group's 12, so its bold vote stays.
  a.AccumulateTextSize(40, 2, 0, 0, 30, 12);
  EXPECT_EQ(g->TextSize(), 15);
  EXPECT_EQ(g->LineCount(), 24);
  EXPECT_EQ(g->BoldVote(), 1);  // fewer lines than the group's own: keeps its votes
  a.AccumulateTextSize(40, 2, 2, 0, 60, 30);
  // This works out as (360 + 1800) / 54 = 40. The 30 new lines outnumber the 24 collected so far,
  // so this time the bold vote changes to 2.
  EXPECT_EQ(g->TextSize(), (15 * 24 + 60 * 30) / 54);
  EXPECT_EQ(g->BoldVote(), 2);
  a.AccumulateTextSize(41, 2, 2, 0, 60, 30);  // no such group
  // The count is still 54, so an unknown group id is ignored and no group is created for it.
  EXPECT_EQ(g->LineCount(), 54);
}

TEST(LayCaptionNets, OutputsMatchAnIndependentEvaluationOfTheConstantTables) {
  // Expected values come from a separate evaluation of the three networks'
  // tables (parsed from their published text, float weights, double sums).
  struct Case {
    // Each case has 18 inputs and the two expected outputs of each network. The second case uses
    // uneven values, so that inputs taken in the wrong order would show.
    std::vector<float> x;
    float a[2], b[2], c[2];
  } cases[] = {
      {std::vector<float>(18, 0.5f),
       {0.862504184f, -0.846864581f},
       {-0.442360997f, 0.433385879f},
       {-0.825486779f, 0.827966154f}},
      {{0, 0.5f, 1, 0.25f, 0.75f, 0, 0.5f, 1, 0.25f, 0.75f, 0, 0.5f, 1, 0.25f, 0.75f, 0, 0.5f, 1},
       {0.862516224f, -0.846867085f},
       {0.805163264f, -0.877370715f},
       {-0.965416253f, 0.843885243f}},
  };
  for (const Case& c : cases) {
    float out[2];
    LayNetScoreA(c.x.data(), out);
    // The networks answer in float while the expected values were summed in double, so a small
    // rounding difference is allowed.
    EXPECT_NEAR(out[0], c.a[0], 2e-6);
    EXPECT_NEAR(out[1], c.a[1], 2e-6);
    LayNetScoreB(c.x.data(), out);
    EXPECT_NEAR(out[0], c.b[0], 2e-6);
    EXPECT_NEAR(out[1], c.b[1], 2e-6);
    LayNetScoreC(c.x.data(), out);
    EXPECT_NEAR(out[0], c.c[0], 2e-6);
    EXPECT_NEAR(out[1], c.c[1], 2e-6);
  }
}

TEST(LayCaptionNets, OutputsStayInRangeAndOnlyTheAboveNetworkReadsThePitchVote) {
  // The constant seed gives the same inputs on every run with the same standard library, so a
  // failing round can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-50, 50);
  for (int round = 0; round < 2000; ++round) {
    // The array is longer than the 18 inputs used by the other tests; all of it is filled, so no
    // network can read an unset value.
    float x[29];
    for (float& v : x) v = d(rng);
    float a[2], b[2], c[2], a2[2], b2[2], c2[2];
    LayNetScoreA(x, a), LayNetScoreB(x, b), LayNetScoreC(x, c);
    // Networks A and C share their limits: output 0 is lopsided, from about -1.15 to 10.34, and
    // output 1 stays within about 1.25 of zero. Both outputs of B stay within 1.25.
    for (const float* o : {a, c}) {
      ASSERT_GE(o[0], -1.1487499f);
      ASSERT_LE(o[0], 10.3387495f);
      ASSERT_GT(o[1], -1.2500001f);
      ASSERT_LT(o[1], 1.2500001f);
    }
    ASSERT_LE(std::fabs(b[0]), 1.25f);
    ASSERT_LE(std::fabs(b[1]), 1.25f);
    x[9] += 3;
    LayNetScoreA(x, a2), LayNetScoreB(x, b2), LayNetScoreC(x, c2);
    // Exact equality is intended: an input that is not read cannot change even the last bit. B's
    // reaction to the change is left to the next test.
    ASSERT_EQ(a[0], a2[0]);
    ASSERT_EQ(c[1], c2[1]);
  }
}

TEST(LayCaptionNets, ThePitchVoteMovesTheAboveNetworkOnly) {
  float x[18], a[2], b[2], c[2], a2[2], b2[2], c2[2];
  // Moderate inputs are the base here, and only x[9] moves, from 0.5 to -1. A difference in B can
  // therefore come from that input alone.
  for (float& v : x) v = 0.5f;
  LayNetScoreA(x, a), LayNetScoreB(x, b), LayNetScoreC(x, c);
  x[9] = -1;
  LayNetScoreA(x, a2), LayNetScoreB(x, b2), LayNetScoreC(x, c2);
  EXPECT_EQ(a[0], a2[0]);
  EXPECT_EQ(c[1], c2[1]);
  EXPECT_NE(b[0], b2[0]);
}

// A table group with member boxes (top, left, bottom, right).
struct GroupFixture {
  // Declared before group and the boxes so that it exists when the constructor body passes its
  // address to Init.
  LayElementStore store;
  LayGroupElement* group = new LayGroupElement;
  explicit GroupFixture(const std::vector<std::array<int32_t, 4>>& boxes) {
    // The group's id 5 is also the last argument of each member's Init below, which ties the
    // members to this group.
    group->Init(5, &store, 0, 0, 2000, 2000, 1, 1);
    store.AddGroup(group);
    // Member ids start at 100 to stay clear of the group's id and follow the order of the boxes.
    int32_t id = 100;
    for (const auto& b : boxes) {
      auto* m = new LayMemberElement;
      m->Init(id++, b[0], b[1], b[2], b[3], 0, 0, 0, 0, 5);
      store.AddMember(m);
    }
  }
  // Gives first row, last row, first column and last column, counted from 0, for member i in the
  // order it was added.
  std::vector<int32_t> Cells(int i) {
    const LayMemberElement* m = store.Members().At(i);
    return {m->Cell(0), m->Cell(1), m->Cell(2), m->Cell(3)};
  }
};

TEST(LayTableSummary, ARuledGridGivesItsRowsColumnsAndReadingOrder) {
  // Cells of a ruled table share their edges; listed right to left.
  std::vector<std::array<int32_t, 4>> boxes;
  // Row 0 starts with column 2, the box {100, 1200, 220, 1700}. Its bottom edge 220 is the top
  // edge of row 1.
  for (int r = 0; r < 4; ++r)
    for (int c = 2; c >= 0; --c)
      boxes.push_back({100 + 120 * r, 200 + 500 * c, 220 + 120 * r, 700 + 500 * c});
  GroupFixture f(boxes);
  f.group->Summarize(&f.store, 50);
  EXPECT_EQ(f.group->RowCount(), 4);
  EXPECT_EQ(f.group->ColumnCount(), 3);
  EXPECT_EQ(f.Cells(0), (std::vector<int32_t>{0, 0, 2, 2}));
  EXPECT_EQ(f.Cells(11), (std::vector<int32_t>{3, 3, 0, 0}));
  // Three columns have four bounds, given relative to the origin passed in: the edges 200, 700,
  // 1200 and 1700 less 50.
  EXPECT_EQ(f.group->ColumnBounds(), (std::vector<int32_t>{150, 650, 1150, 1650}));
  // The gathered list is sorted by row and then column, while Members() keeps the order of adding.
  // Entry 7 is row 2, column 1, since 7 / 3 = 2 and 7 % 3 = 1.
  ASSERT_EQ(f.store.Gathered().Count(), 12);
  for (int i = 0; i < 12; ++i) {
    const LayMemberElement* m = f.store.Gathered().At(i);
    EXPECT_EQ(m->Cell(0), i / 3);
    EXPECT_EQ(m->Cell(2), i % 3);
  }
}

TEST(LayTableSummary, EdgeCasesOfTheGrid) {
  {
    GroupFixture f({{100, 100, 200, 400}});
    // With no origin given, the first column bound becomes the origin and is reported as 0.
    f.group->Summarize(&f.store, kLayUnset);
    EXPECT_EQ(f.group->RowCount(), 1);
    EXPECT_EQ(f.group->ColumnCount(), 1);
    EXPECT_EQ(f.Cells(0), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(f.group->ColumnBounds().front(), 0);  // relative to its own first bound
  }
  {
    // The boxes overlap in height from 150 to 200, but the second starts lower and so gets a row
    // of its own. Its width lies inside the first box, so both share column 0.
    GroupFixture f({{100, 100, 200, 400}, {150, 120, 230, 380}});  // one cell, the second lower
    f.group->Summarize(&f.store, 100);
    EXPECT_EQ(f.group->RowCount(), 2);
    EXPECT_EQ(f.Cells(0), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(f.Cells(1), (std::vector<int32_t>{1, 1, 0, 0}));
  }
  {
    GroupFixture f({});
    // With no members the summary must still leave defined results: zero counts and no bounds.
    f.group->Summarize(&f.store, 0);
    EXPECT_EQ(f.group->MemberCount(), 0);
    EXPECT_EQ(f.group->RowCount(), 0);
    EXPECT_TRUE(f.group->ColumnBounds().empty());
  }
}

}  // namespace
}  // namespace tvk
