// Tab layouts and the relations between column pieces: the scores that
// decide whether two pieces belong to one table, the merge of two layouts,
// and pieces whose lines lie too far apart to be one block.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "doc/doc_helpers.h"
#include "doc/para_nodes.h"
#include "doc/piece_groups.h"
#include "doc/tab_layouts.h"
#include "doc/tab_relations.h"
#include "tests/doc/doc_fixture.h"

namespace doctest {
namespace {

using TabLayouts = DocTest;

struct Stop {
  int16_t left, right;
};

tvk::Tpd* Layout(const std::vector<Stop>& stops) {
  tvk::Tpd* t = tvk::TpdNewLocal();
  EXPECT_NE(t, nullptr);
  t->primfont = 0;
  for (size_t i = 0; i < stops.size(); ++i) {
    t->stops[i] = tvk::TpdColNew();
    t->stops[i]->lfcol = stops[i].left;
    t->stops[i]->rtcol = stops[i].right;
    t->stops[i]->tstype = 1;
    tvk::TpdNewTabDesc(stops[i].left, t, static_cast<int>(i), 1);
  }
  t->count = static_cast<uint16_t>(stops.size());
  return t;
}

int RelationCount() {
  int n = 0;
  for (const tvk::Relation* r = tvk::RelationZoneHead(); r; r = r->next) ++n;
  return n;
}

TEST_F(TabLayouts, PiecesOfOneTableRelateAndDistantOnesDoNot) {
  using namespace tvk;
  std::array<DocLine, 30> lines{};
  for (int i = 0; i < 30; ++i) lines[i].ordinal = static_cast<int16_t>(i);
  struct Case {
    const char* name;
    Stop second;
    int firstLine;  // of the second piece; the first covers lines 0..2
    int score, relations;
  };
  const Case cases[] = {
      {"the same column on the next lines", {100, 300}, 3, 600, 1},
      {"apart columns ten lines away", {400, 600}, 13, 100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceList list{};
    ColumnPiece a{}, b{};
    a.first = &lines[0];
    a.last = &lines[2];
    a.tpd = Layout({{100, 300}});
    b.first = &lines[c.firstLine];
    b.last = &lines[c.firstLine + 2];
    b.tpd = Layout({c.second});
    PieceListAdd(a, &list);
    PieceListAdd(b, &list);
    RelationSeed(&list);
    ASSERT_EQ(RelationCount(), 2);
    EXPECT_EQ(RelationScore(RelationZoneHead(), RelationZoneHead()->next), c.score);
    while (Relation* r = RelationZoneHead()) RelationZoneRemove(r);
    RelationBuild(&list);
    EXPECT_EQ(RelationCount(), c.relations);
    while (Relation* r = RelationZoneHead()) RelationZoneRemove(r);
    for (int i = 0; i < list.count; ++i) PieceFree(list.pieces[i]);
  }
}

TEST_F(TabLayouts, AMergeAppendsStopsAndKeepsThemApart) {
  using namespace tvk;
  Tpd* dst = Layout({{100, 450}});
  Tpd* src = Layout({{100, 300}, {400, 600}, {700, 900}});
  TpdIntern(dst);
  TpdMerge(src, dst);
  ASSERT_EQ(dst->count, 3);
  for (int i = 0; i + 1 < dst->count; ++i) {
    ASSERT_NE(dst->stops[i], nullptr);
    ASSERT_NE(dst->stops[i]->ts, nullptr);
    EXPECT_LE(dst->stops[i]->rtcol, dst->stops[i + 1]->lfcol);
  }
  EXPECT_EQ(dst->stops[2]->lfcol, 700);
  TpdFree(src);
}

// Rows of a table set far apart (four line heights) are pieces of one line
// each, rebuilt from the piece they were found in.
TEST_F(TabLayouts, WidelySpacedRowsBecomeOneLinePieces) {
  using namespace tvk;
  auto row = [](int16_t baseline, const char* a, const char* b, const char* c) {
    return FakeLine{{{a, 900, 0, 0, 150}, {b, 900, 0, 0, 700}, {c, 900, 0, 0, 1200}}, baseline, 150};
  };
  const int zone = AddZone({100, 250, 1800, 1700}, 0);
  FakeWordSource source({FakeZone{zone,
                                  {row(300, "ab", "one", "10"), row(420, "abcdefg", "three", "2000"),
                                   row(540, "abcd", "fifteen", "300"), row(660, "abcde", "two", "45")}}});
  Road(source);
  const DocZone* z = ZoneFindById(zone);
  ASSERT_NE(z, nullptr);
  ASSERT_NE(z->pieces, nullptr);
  ASSERT_EQ(z->pieces->count, 4);
  for (int i = 0; i < z->pieces->count; ++i) {
    const ColumnPiece& p = *z->pieces->pieces[i];
    EXPECT_EQ(p.first, p.last);
    EXPECT_TRUE(p.flags & kPieceRebuilt);
    ASSERT_NE(p.tpd, nullptr);
    EXPECT_GT(p.tpd->compid, 0) << "settled layouts are permanent";
  }
}

// A short word before running text is a label, not a column: without
// label lines the two-column piece is demoted; with half its lines
// starting the text with a list label it stays apart from demotion.
TEST_F(TabLayouts, ALabelBeforeRunningTextIsDemoted) {
  using namespace tvk;
  auto text = [](int16_t baseline, const char* head) {
    FakeLine l{{}, baseline, 150};
    if (head[0] == '1' || head[0] == '2') l.left = 400;
    if (l.left == 150) l.words.push_back({head, 900, 0, 0, 150});
    else l.words.push_back({head, 900, 0, 0, 400});
    for (int i = 0; i < 8; ++i)
      l.words.push_back({"words", 900, 0, 0, static_cast<int16_t>(i == 0 && l.left == 150 ? 400 : -1)});
    return l;
  };
  struct Case {
    const char* name;
    std::vector<const char*> heads;
    int expected;
  };
  const std::vector<Case> cases = {{"no label lines", {"ab", "cd", "ef", "gh"}, 2},
                                   {"half the lines labelled", {"ab", "1.", "cd", "2."}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FakeLine> lines;
    for (size_t i = 0; i < c.heads.size(); ++i)
      lines.push_back(text(static_cast<int16_t>(300 + 60 * i), c.heads[i]));
    const int zone = AddZone({100, 250, 1800, 1700}, 0);
    FakeWordSource source({FakeZone{zone, lines}});
    Road(source);
    DocZone* z = ZoneFindById(zone);
    ASSERT_NE(z, nullptr);
    DocLine* first = ZoneFirstLine(z);
    DocLine* last = ZoneLastLine(z);
    const int x0 = 150 - first->left;
    ColumnPiece p{};
    p.first = first;
    p.last = last;
    p.textLeft = 0;
    p.textRight = last->right;
    p.columnCount = 2;
    p.columns[0] = ColumnEntry{0, static_cast<int16_t>(300 - x0), -2, -2, 0, {0, 0}, 1, 0};
    p.columns[1] = ColumnEntry{static_cast<int16_t>(400 - x0), p.textRight, -2, -2, 0x60, {0, 0}, 1, 0};
    EXPECT_EQ(PieceTwoColumnCheck(p), c.expected);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace doctest
