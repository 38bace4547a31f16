// Layout elements, the element store with its merge chains, and the page
// statistics.
#include <gtest/gtest.h>

#include <vector>

#include "layout/lay_element_store.h"
#include "layout/lay_page_stats.h"

namespace tvk {
namespace {

// Checks the layout elements by themselves, then the store that links, merges and removes them,
// and last the statistics gathered from them, without a page image or a zone table. The Text
// helper builds most of the elements: it initialises one against a store and adds it there, so a
// test can keep the pointer while the store finds the same element by id. Neighbours and chains
// refer to elements by id, so ids must differ within one store.
LayTextElement* Text(LayElementStore& s, int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right,
                     int32_t size = 20, int32_t lines = 3) {
  auto* t = new LayTextElement;
  t->Init(id, &s, top, left, bottom, right, 0, 0, 0, size, lines, 0, false, false);
  s.AddText(t);
  return t;
}

// Box edges are inclusive, so a box from 0 to 189 is 190 units wide and just misses the limit,
// while 0 to 190 is 191.
TEST(LayText, WideStartsAt191UnitsAndKindThreeHasNoNeighbours) {
  LayElementStore s;
  EXPECT_FALSE(Text(s, 1, 0, 0, 10, 189)->Wide());
  EXPECT_TRUE(Text(s, 2, 0, 0, 10, 190)->Wide());
  auto* k3 = new LayTextElement;
  k3->Init(3, &s, 0, 0, 10, 10, 0, 0, 0, 10, 1, 0, true, false);
  s.AddText(k3);
  EXPECT_EQ(k3->Kind(), kLekNoNeighbours);
  // This kind carries no neighbour record at all, so code that walks neighbours has to test the
  // pointer first.
  EXPECT_EQ(k3->Neighbours(), nullptr);
  EXPECT_FALSE(k3->IsPlain());
}

TEST(LayText, TableReferenceExistsExactlyWhileTheKindIsACell) {
  LayElementStore s;
  LayTextElement* t = Text(s, 1, 0, 0, 10, 10);
  t->SetKind(kLekCell);
  ASSERT_NE(t->TableRef(), nullptr);
  // Values unlike the defaults are written here, so that the checks at the end can tell a new
  // record (index 0, flag 1) from the old one kept across the change of kind.
  t->TableRef()->index = 7, t->TableRef()->flag = 0;
  t->SetKind(kLekBody);
  EXPECT_EQ(t->TableRef(), nullptr);
  t->SetKind(kLekCell);
  ASSERT_NE(t->TableRef(), nullptr);
  EXPECT_EQ(t->TableRef()->index, 0);
  EXPECT_EQ(t->TableRef()->flag, 1);
}

// Both codes use 1 for undecided. For the last line, 2 means it runs nearly to the right edge and
// 0 that it stops short. The last line's own end does not count against the alignment: ending at
// 860 or at 500 under lines ending near 900, the block still gets 2.
TEST(LayText, LineStatsJudgeAlignmentAndTheLastLine) {
  struct Case {
    const char* why;
    std::vector<int32_t> starts, ends;
    int32_t align, last;
  } cases[] = {
      {"two lines can never be aligned", {100, 100}, {900, 900}, 0, 1},
      {"a justified block with a full last line", {100, 101, 99, 100, 100}, {900, 899, 901, 900, 860}, 2, 2},
      {"a justified block with a short last line", {100, 101, 99, 100, 100}, {900, 899, 901, 900, 500}, 2, 0},
      {"ragged right edges", {100, 100, 100, 100, 100}, {900, 700, 820, 600, 500}, 0, 1},
      {"one line says nothing", {100}, {900}, 1, 1},
  };
  for (const Case& c : cases) {
    LayElementStore s;
    LayTextElement* t = Text(s, 1, 0, 0, 100, 1000);
    t->SetLineStats(static_cast<int>(c.starts.size()), c.starts.data(), c.ends.data());
    EXPECT_EQ(t->LineAlignCode(), c.align) << c.why;
    EXPECT_EQ(t->LastLineCode(), c.last) << c.why;
  }
}

// The kind does not depend on which element absorbs: a footer takes over the body kind, but a
// header keeps its own against a footer. The size is a mean weighted by lines in whole numbers,
// (10 + 120) / 4 = 32, so the three-line element dominates. Neither the line count nor the width
// flag may go stale: the box grows from 101 to 401 units and becomes wide.
TEST(LayText, AbsorbWeighsSizesByLinesAndPicksKindsInPriorityOrder) {
  struct Case {
    int32_t a, b, result;
  } cases[] = {
      {kLekFooter, kLekBody, kLekBody},         {kLekHeader, kLekFooter, kLekHeader},
      {kLekCell, kLekKind4Zone, kLekKind4Zone}, {kLekCell, kLekSpecial, kLekCell},
      {kLekFooter, kLekFooter, kLekFooter},
  };
  for (const Case& c : cases) {
    LayElementStore s;
    LayTextElement* a = Text(s, 1, 0, 0, 100, 100, 10, 1);
    LayTextElement* b = Text(s, 2, 200, 50, 300, 400, 40, 3);
    a->SetKind(c.a), b->SetKind(c.b);
    a->Absorb(*b);
    EXPECT_EQ(a->Kind(), c.result) << c.a << " absorbing " << c.b;
    EXPECT_EQ(a->TextSize(), (10 * 1 + 40 * 3) / 4);
    EXPECT_EQ(a->LineCount(), 4);
    EXPECT_EQ(a->Right(), 400);
    EXPECT_TRUE(a->Wide());
  }
}

TEST(LayText, SizeLimitFollowsLinesChainsAndEmphasis) {
  LayElementStore s;
  LayTextElement* one = Text(s, 1, 0, 0, 10, 10, 10, 1);
  EXPECT_FALSE(one->SizeWithinLimit(50));  // a single line never passes
  LayTextElement* two = Text(s, 2, 0, 0, 10, 10, 14, 2);
  EXPECT_TRUE(two->SizeWithinLimit(50));  // two lines: limit (27 x 50 + 50) / 100 = 14
  // The fourth and fifth arguments replace size and line count. The limit itself still passes, so
  // 14 is accepted and 15 is not.
  two->SetTextStyle(0, 0, 0, 15, 2);
  EXPECT_FALSE(two->SizeWithinLimit(50));
  LayTextElement* bold = Text(s, 3, 0, 0, 10, 10, 14, 3);
  bold->SetTextStyle(2, 0, 0, 14, 3);
  // The rounding term is cut off by the whole-number division: (28 x 50 + 50) / 100 is 14.5 and
  // gives 14.
  EXPECT_TRUE(bold->SizeWithinLimit(50));  // base 28: limit 14
  bold->SetTextStyle(2, 0, 0, 15, 3);
  EXPECT_FALSE(bold->SizeWithinLimit(50));
}

// A marker is a result that is not text-like. Trimming drops what follows the last one and keeps
// the marker itself, which is why a list without markers empties completely.
TEST(LayStore, ListsGrowInOrderAndResultsTrimToTheLastMarker) {
  LayElementStore s;
  for (int i = 1; i <= 101; ++i) Text(s, i, i, 0, i + 5, 50);
  EXPECT_EQ(s.TextCount(), 101);
  EXPECT_GE(s.Text().Capacity(), 200);
  for (int i = 0; i < 101; ++i) ASSERT_EQ(s.Text().At(i)->Id(), i + 1);
  for (int i = 0; i < 5; ++i) s.AppendResult(s.Text().At(i));
  s.TrimResults();
  EXPECT_EQ(s.ResultCount(), 0);  // no marker: every result goes
  for (int i = 0; i < 5; ++i) s.AppendResult(s.Text().At(i));
  // Element 3 is already among the five results and is appended again, so the list holds seven
  // entries with the marker at positions 3 and 6. Trimming cuts after the later one and leaves
  // six.
  s.Text().At(2)->SetKind(kLekHeader);  // not text-like
  s.AppendResult(s.Text().At(2));
  s.AppendResult(s.Text().At(3));
  EXPECT_EQ(s.LastMarkerId(), 3);
  s.TrimResults();
  EXPECT_EQ(s.ResultCount(), 6);
  EXPECT_EQ(s.Results().Last()->Id(), 3);
}

// Links are stored as ids, so an entry left behind would name an element that can no longer be
// found. Removal therefore has to reach each kind of link set up here, and a chained id goes back
// to 0, meaning no successor.
TEST(LayStore, RemovingAnElementClearsItFromNeighboursResultsAndChains) {
  LayElementStore s;
  LayTextElement* a = Text(s, 1, 0, 0, 10, 10);
  LayTextElement* b = Text(s, 2, 20, 0, 30, 10);
  LayTextElement* c = Text(s, 3, 40, 0, 50, 10);
  a->Neighbours()->AddBelow(2), c->Neighbours()->AddAbove(2), c->Neighbours()->AddVisited(2);
  a->Neighbours()->SetChainedId(2);
  s.AppendResult(b);
  s.RemoveElement(2);
  EXPECT_EQ(s.FindText(2), nullptr);
  EXPECT_EQ(s.TextCount(), 2);
  EXPECT_EQ(s.ResultCount(), 0);
  EXPECT_EQ(a->Neighbours()->BelowCount(), 0);
  EXPECT_EQ(a->Neighbours()->ChainedId(), 0);
  EXPECT_EQ(c->Neighbours()->AboveCount() + c->Neighbours()->VisitedCount(), 0);
}

TEST(LayStore, IterationSkipsNothingWhenEntriesGoAtTheCursor) {
  LayList<int32_t> list;
  for (int i = 1; i <= 6; ++i) list.Append(i);
  std::vector<int32_t> seen;
  // Next returns 0 at the end, which also stops the loop, so 0 cannot serve as an entry here.
  // RemoveAtCursor has to move the cursor back with the closing gap; otherwise removing 2 would
  // make the walk miss 3.
  for (int cursor = 0; int32_t v = list.Next(cursor);) {
    seen.push_back(v);
    if (v % 2 == 0) list.RemoveAtCursor(cursor);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Last(), 5);
}

TEST(LayStore, MergedAreasAreHiddenFromLiveWalksButFoundById) {
  LayElementStore s;
  for (int i = 1; i <= 2; ++i) {
    auto* a = new LayAreaElement;
    a->Init(i, 100 * i, 0, 100 * i + 50, 200);
    s.AddArea(a);
  }
  // Area 1 covers 100 to 150 and area 2 covers 200 to 250. The survivor takes over the lower edge,
  // 250, and the merged area stays in the store, reachable only when the flag asks for merged ones
  // too.
  s.MergeAreasById(1, 2);
  int cursor;
  EXPECT_EQ(s.FirstArea(cursor, false)->Id(), 1);
  EXPECT_EQ(s.NextArea(cursor, false), nullptr);
  EXPECT_EQ(s.FindArea(2, false), nullptr);
  ASSERT_NE(s.FindArea(2, true), nullptr);
  EXPECT_EQ(s.FindArea(1, false)->Bottom(), 250);
}

TEST(LayStore, AnalysisOnlyMergesBuildChainsLedByTheAbsorbingElement) {
  LayElementStore s;  // no table: every zone merge falls back to the chain
  LayTextElement* a = Text(s, 1, 0, 0, 10, 100);
  LayTextElement* b = Text(s, 2, 20, 0, 30, 100);
  LayTextElement* c = Text(s, 3, 40, 0, 50, 100);
  // False says that the zones themselves were not merged, yet the elements are. The second call
  // must link c behind b, at the tail; linking it directly to a would lose b from the chain.
  EXPECT_FALSE(s.AbsorbWithZones(a, b));
  EXPECT_FALSE(s.AbsorbWithZones(a, c));
  EXPECT_EQ(s.NextChained(a), b);
  EXPECT_EQ(s.NextChained(b), c);
  EXPECT_EQ(s.ChainTail(a), c);
  EXPECT_EQ(s.Representative(c), a);
  EXPECT_EQ(a->Bottom(), 50);
  EXPECT_EQ(a->LineCount(), 9);
}

TEST(LayStore, ChainWalksEndOnAChainThatClosesOnItself) {
  LayElementStore s;
  LayTextElement* a = Text(s, 1, 0, 0, 10, 100);
  LayTextElement* b = Text(s, 2, 20, 0, 30, 100);
  // The two ids form a loop, and with both elements marked not plain neither stands out as the
  // leader. ChainTail stops before it would return to its start. For Representative either member
  // will do; what matters is that the walk ends.
  a->Neighbours()->SetChainedId(2), b->Neighbours()->SetChainedId(1);
  a->Neighbours()->SetNotPlain(true), b->Neighbours()->SetNotPlain(true);
  EXPECT_EQ(s.ChainTail(a), b);
  LayTextElement* r = s.Representative(a);
  EXPECT_TRUE(r == a || r == b);
}

TEST(LayStats, ShortPagesMeanSizeAndPositionClasses) {
  LayPageStats empty(2100, 2970);
  EXPECT_TRUE(empty.IsShort());
  EXPECT_EQ(empty.MeanSize(), 50);
  EXPECT_EQ(empty.ContentWidth(), 0);

  LayElementStore s;
  LayPageStats st(2100, 2970);
  st.AddText(*Text(s, 1, 100, 100, 948, 500, -1, 4));  // unknown size: not counted
  EXPECT_TRUE(st.IsShort());                           // 849 high
  st.AddText(*Text(s, 2, 100, 600, 949, 900, 20, 2));
  EXPECT_FALSE(st.IsShort());  // 850 high
  EXPECT_EQ(st.MeanSize(), 100);
  // The limits apply to left plus right, twice the midpoint. With text from 100 to 900 they
  // correspond to midpoints 340 and 660, about 30 and 70 per cent of the way across. A sum equal
  // to a limit belongs to the outer class: 340 + 340 = 680 is still left.
  EXPECT_EQ(st.Position(100, 200), kLayAlignLeft);
  EXPECT_EQ(st.Position(400, 600), kLayAlignCentre);  // limits 680 and 1320
  EXPECT_EQ(st.Position(340, 340), kLayAlignLeft);
  EXPECT_EQ(st.Position(660, 660), kLayAlignRight);
  EXPECT_EQ(st.TextWidth(), 801);
}

TEST(LayStats, SpansFallBackToTextThenToAreas) {
  LayElementStore s;
  LayPageStats st(2100, 2970);
  auto* area = new LayAreaElement;
  area->Init(9, 10, 300, 90, 700);
  s.AddArea(area);
  st.AddArea(*area);
  EXPECT_EQ(st.HeaderSpan(), (std::pair<int32_t, int32_t>{300, 700}));
  LayTextElement* h = Text(s, 1, 0, 150, 20, 400);
  h->MakeHeader(kLayAlignLeft);
  st.AddText(*h);
  st.AddText(*Text(s, 2, 100, 120, 900, 1800));
  // Each edge falls back separately: the left-aligned header supplies only the left edge, 150, and
  // the right edge comes from the text. With no footer on the page, both footer edges come from
  // the text.
  EXPECT_EQ(st.HeaderSpan(), (std::pair<int32_t, int32_t>{150, 1800}));
  EXPECT_EQ(st.FooterSpan(), (std::pair<int32_t, int32_t>{120, 1800}));
}

}  // namespace
}  // namespace tvk
