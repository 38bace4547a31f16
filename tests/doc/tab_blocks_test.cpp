// One-line column pieces made after a zone's paragraphs are settled (a
// line set flush right, a row whose words stand far apart), the gap after
// a list label, and the table records the writers put around cell zones;
// the written text is read back with the reference tokenizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doc/column_align.h"
#include "doc/doc_helpers.h"
#include "doc/fa_pools.h"
#include "doc/para_descriptors.h"
#include "doc/para_list_items.h"
#include "doc/para_nodes.h"
#include "doc/tab_layouts.h"
#include "doc/tab_relations.h"
#include "doc/zone_tab_blocks.h"
#include "tests/doc/doc_fixture.h"
#include "tests/doc/plyx_tokenizer.h"

namespace doctest {
namespace {

using TabBlocks = DocTest;

std::vector<PlyxToken> Records(const std::string& text) {
  std::vector<PlyxToken> tokens, records;
  std::string error;
  EXPECT_TRUE(PlyxTokenize(text, tokens, error)) << error;
  for (const PlyxToken& t : tokens)
    if (t.kind == PlyxToken::kRecord) records.push_back(t);
  return records;
}

// The 's' records of a zone: kind letter and tab stop number (0 none).
std::vector<std::pair<char, int>> LineStarts(const std::string& text, int zone) {
  std::vector<std::pair<char, int>> starts;
  for (const PlyxToken& r : Records(text))
    if (r.letter == 's' && std::stoi(r.args[0]) == zone)
      starts.push_back({r.args[5][0], r.args.size() >= 9 ? std::stoi(r.args[8]) : 0});
  return starts;
}

// Prose lines of about 44 characters from x 100.
FakeZone Prose(int zone, int16_t top, int lines) {
  FakeZone z{zone, {}};
  for (int i = 0; i < lines; ++i) {
    FakeLine l{{}, static_cast<int16_t>(top + 60 * i), 100};
    for (const char* w : {"light", "honey", "from", "the", "clover", "fields", "dark", "honey"})
      l.words.push_back({w, 900});
    z.lines.push_back(l);
  }
  return z;
}

// The left edge of the text after a two-character list label at x 100.
constexpr int16_t kItemText = 100 + 2 * (kCharWidth + kCharGap) + kWordGap - kCharGap;

// Three list items of two lines each, the second line under the item's text.
FakeZone ListItems(int zone, const std::vector<const char*>& labels) {
  FakeZone z = Prose(zone, 300, 6);
  for (int item = 0; item < 3; ++item) {
    z.lines[2 * item].words.insert(z.lines[2 * item].words.begin(),
                                   FakeWord{labels[static_cast<size_t>(item)], 900});
    z.lines[2 * item + 1].left = kItemText;
    z.lines[2 * item + 1].words.pop_back();
  }
  return z;
}

FakeZone Date(int zone, int16_t left) {
  FakeLine l{{{"12", 900}, {"March", 900}, {"2001", 900}}, 200, left};
  return FakeZone{zone, {l}};
}

TEST_F(TabBlocks, ALineFlushRightOnThePageStandsAtARightTabStop) {
  struct Case {
    const char* name;
    int16_t left;
    char kind;
    int tab;
  };
  for (const Case c : {Case{"flush right", 1300, 't', 1}, Case{"flush left", 100, 'p', 0}}) {
    SCOPED_TRACE(c.name);
    const int body = AddZone({90, 250, 1500, 700}, 1);
    const int date = AddZone({c.left, 160, static_cast<int16_t>(c.left + 200), 210}, 0);
    FakeWordSource source({Date(date, c.left), Prose(body, 300, 5)});
    const std::string text = Road(source);
    EXPECT_EQ(LineStarts(text, date), (std::vector<std::pair<char, int>>{{c.kind, c.tab}})) << text;
    const tvk::PieceList* pieces = tvk::ZoneFindById(date)->pieces;
    if (c.kind == 't') {
      ASSERT_TRUE(pieces && pieces->count == 1);
      EXPECT_EQ(pieces->pieces[0]->columnCount, 1);
      EXPECT_EQ(pieces->pieces[0]->columns[0].mode, tvk::kColRight);
      EXPECT_EQ(tvk::ZoneFindById(date)->paragraphs, nullptr);
    } else {
      EXPECT_TRUE(!pieces || pieces->count == 0);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(TabBlocks, AOneLineParagraphWhoseWordsStandFarApartBecomesARowOfColumns) {
  const int zone = AddZone({90, 250, 1500, 900}, 0);
  FakeZone z = Prose(zone, 300, 4);
  z.lines.push_back(FakeLine{{{"Total", 900}, {"due", 900}, {"today", 900, 0, 0, 900}}, 560, 100});
  z.lines.push_back(Prose(zone, 620, 1).lines[0]);
  FakeWordSource source({z});
  const std::string text = Road(source);
  const tvk::PieceList* pieces = tvk::ZoneFindById(zone)->pieces;
  ASSERT_TRUE(pieces && pieces->count == 1) << text;
  EXPECT_EQ(pieces->pieces[0]->first, pieces->pieces[0]->last);
  EXPECT_EQ(pieces->pieces[0]->first->ordinal, 4);
  EXPECT_EQ(pieces->pieces[0]->columnCount, 2);
  EXPECT_EQ(LineStarts(text, zone),
            (std::vector<std::pair<char, int>>{{'p', 0}, {'p', 0}, {'p', 0}, {'p', 0}, {'t', 1}, {'p', 0}}));

  // Left as a one-line paragraph, the row is turned back into its piece by
  // the tab-block pass, through a gutter scan of the line alone.
  tvk::DocZone* dz = tvk::ZoneFindById(zone);
  tvk::DocLine* row = pieces->pieces[0]->first;
  tvk::PieceListRemove(dz->pieces, 0);
  row->flags &= ~tvk::kLfSkipped;
  ASSERT_NE(tvk::ParaListInsert(row, tvk::kPpdLeftAligned), nullptr);
  tvk::ZoneTabBlockPass(dz);
  tvk::RelationFinishZone(dz);
  ASSERT_EQ(dz->pieces->count, 1);
  EXPECT_EQ(dz->pieces->pieces[0]->first, row);
  EXPECT_EQ(dz->pieces->pieces[0]->columnCount, 2);
  EXPECT_TRUE(row->flags & tvk::kLfSkipped);
  for (const tvk::ParaNode* n = dz->paragraphs; n; n = n->next) EXPECT_NE(n->first, row);
}

TEST_F(TabBlocks, AStrayLabelGapOfAParagraphWithoutHangingIndentIsDropped) {
  const int zone = AddZone({90, 250, 1500, 700}, 0);
  FakeWordSource source({Prose(zone, 300, 4)});
  Road(source);
  tvk::DocZone* z = tvk::ZoneFindById(zone);
  ASSERT_TRUE(z->paragraphs && z->paragraphs->cands);
  const tvk::Ppd* ppd = z->paragraphs->cands->ppd;
  ASSERT_EQ(ppd->slot[tvk::kSlotHanging], nullptr);
  tvk::DocLine* first = z->paragraphs->first;
  ASSERT_NE(first->gapHead, nullptr);
  ASSERT_NE(z->paragraphs->cands->current, first) << "a paragraph of several lines";
  first->labelGap = first->gapHead;  // a word gap, no column gap
  tvk::ZoneTabBlockPass(z);
  tvk::RelationFinishZone(z);
  EXPECT_EQ(first->labelGap, nullptr);
  EXPECT_EQ(z->paragraphs->cands->ppd, ppd);
  EXPECT_EQ(z->paragraphs->first, first);
}

TEST_F(TabBlocks, AListLabelIsFollowedByALabelGap) {
  const int zone = AddZone({90, 250, 1500, 700}, 0);
  FakeZone z = Prose(zone, 300, 3);
  for (FakeLine& l : z.lines) l.words.insert(l.words.begin(), FakeWord{"1.", 900});
  z.lines[1].words.erase(z.lines[1].words.begin());
  z.lines[1].left = kItemText;  // under the text
  z.lines[2].words[0].text = "2.";
  FakeWordSource source({z});
  tvk::PlyxWordSourceSet(&source);
  ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  ASSERT_EQ(tvk::DocumentFormat(), 0);
  const tvk::DocLine* first = tvk::ZoneFindById(zone)->lineHead;
  ASSERT_NE(first->labelGap, nullptr);
  std::string shown;  // text bytes and 'T' records
  for (const PlyxToken& t : [&] {
         std::vector<PlyxToken> tokens;
         std::string error;
         EXPECT_TRUE(PlyxTokenize(Write(4), tokens, error)) << error;
         return tokens;
       }()) {
    if (t.kind == PlyxToken::kText) shown += static_cast<char>(t.byte);
    else if (t.kind == PlyxToken::kRecord && t.letter == 'T') shown += "[T]";
  }
  EXPECT_NE(shown.find("1.[T]light"), std::string::npos) << shown;
  EXPECT_NE(shown.find("2.[T]light"), std::string::npos) << shown;
  // Format 1 measures the label gap at tab stop 0.
  bool measured = false;
  for (const PlyxToken& r : Records(Write(1)))
    if (r.letter == 'h' && std::stoi(r.args[0]) == first->zone->textLeft + first->labelGap->left)
      measured = r.args.size() == 5 && r.args[4] == "0";
  EXPECT_TRUE(measured);
}

TEST_F(TabBlocks, AnItemWhoseLabelWasMissedTakesTheLabelGapOfItsListWhenTheLabelsAgree) {
  struct Case {
    const char* label;
    bool adopted;
  };
  for (const Case c : {Case{"2.", true}, Case{"b)", false}}) {
    SCOPED_TRACE(c.label);
    const int zone = AddZone({90, 250, 1500, 900}, 0);
    FakeWordSource source({ListItems(zone, {"1.", c.label, "3."})});
    Road(source);
    tvk::DocZone* dz = tvk::ZoneFindById(zone);
    tvk::ParaNode* second = nullptr;
    for (tvk::ParaNode* n = dz->paragraphs; n; n = n->next)
      if (n->first->ordinal == 2) second = n;
    ASSERT_NE(second, nullptr);
    tvk::WhiteMarkup* gap = second->first->gapHead;
    second->first->labelGap = nullptr;
    tvk::ParaListItemPass(dz);
    EXPECT_EQ(second->first->labelGap, c.adopted ? gap : nullptr);
    EXPECT_NE(second->cands->ppd, nullptr);
    TearDown();
    SetUp();
  }
}

// A list read as a piece of two columns (labels, item text) becomes one
// paragraph per item, and leaves the zone's pieces, when the document
// already knows such a list.
TEST_F(TabBlocks, APieceOfLabelsAndItemTextBecomesTheItemsOfAKnownList) {
  struct Case {
    const char* name;
    int16_t strayLeft;  // the left edge of the last item's second line (0: under the text)
    bool listed;
  };
  for (const Case c : {Case{"items", 0, true}, Case{"a line off the hanging indent", 300, false}}) {
    SCOPED_TRACE(c.name);
    const int zone = AddZone({90, 250, 1500, 900}, 0);
    FakeWordSource source({ListItems(zone, {"1.", "2.", "3."})});
    Road(source);
    tvk::DocZone* dz = tvk::ZoneFindById(zone);
    ASSERT_TRUE(dz->paragraphs && dz->paragraphs->first->labelGap);
    tvk::Ppd* list = dz->paragraphs->cands->ppd;
    ASSERT_GE(list->compid, 1) << "the items' descriptor is the document's";
    const uint16_t uses = list->inst;

    // The same lines as a piece (in zone units, from the zone's text left).
    tvk::ParaListFree(dz);
    const int16_t x0 = dz->textLeft;
    tvk::ColumnPiece piece{};
    piece.first = dz->lineHead;
    piece.last = dz->lineTail;
    piece.columnCount = 2;
    piece.columns[0].left = static_cast<int16_t>(100 - x0);
    piece.columns[0].right = static_cast<int16_t>(100 + 2 * kCharWidth + kCharGap - x0);
    piece.columns[1].left = static_cast<int16_t>(kItemText - x0);
    piece.columns[1].right = 0;
    for (tvk::DocLine* l = dz->lineHead; l; l = l->next) {
      l->flags |= tvk::kLfSkipped;
      l->labelGap = nullptr;
      piece.columns[1].right = std::max(piece.columns[1].right, l->right);
    }
    if (c.strayLeft) dz->lineTail->left = static_cast<int16_t>(c.strayLeft - x0);
    piece.tpd = tvk::TpdNewLocal();
    ASSERT_NE(piece.tpd, nullptr);
    piece.tpd->primfont = static_cast<int16_t>(list->primfont);
    if (!dz->pieces) dz->pieces = static_cast<tvk::PieceList*>(tvk::FaAllocZero(sizeof(tvk::PieceList)));
    ASSERT_NE(tvk::PieceListAdd(piece, dz->pieces), nullptr);
    tvk::ParaListItemPass(dz);
    EXPECT_EQ(dz->pieces->count, c.listed ? 0 : 1)
        << "a piece that became list items leaves the zone's pieces";
    std::vector<std::pair<int, int>> items;  // first and last line of each paragraph
    for (const tvk::ParaNode* n = dz->paragraphs; n; n = n->next) {
      items.push_back({n->first->ordinal, n->cands->current->ordinal});
      EXPECT_EQ(n->cands->ppd, list);
      EXPECT_EQ(n->first->labelGap, n->first->gapHead);
      EXPECT_EQ(n->cands->done, 1);
    }
    using Items = std::vector<std::pair<int, int>>;
    EXPECT_EQ(items, c.listed ? (Items{{0, 1}, {2, 3}, {4, 5}}) : Items{});
    for (const tvk::DocLine* l = dz->lineHead; l; l = l->next)
      EXPECT_EQ((l->flags & tvk::kLfSkipped) != 0, !c.listed) << l->ordinal;
    EXPECT_EQ(list->inst, c.listed ? uses + 3 : uses);
    TearDown();
    SetUp();
  }
}

// Makes the zones cell zones of one table of two columns and two rows.
struct CellZone {
  int16_t firstColumn, lastColumn, firstRow, lastRow;
  uint16_t borderLeft, borderRight;
};

void MakeTable(const std::vector<CellZone>& cells, const std::vector<int>& ids) {
  Send('j', {7, 100, 100, 900, 500, 2, 2, 0, 100, 500, 500, 900, 100, 300, 300, 500});
  tvk::DocTable* t = tvk::DocTableFindById(7);
  ASSERT_NE(t, nullptr);
  for (size_t i = 0; i < cells.size(); ++i) {
    const CellZone& c = cells[i];
    tvk::DocZone* z = tvk::ZoneFindById(ids[i]);
    ASSERT_NE(z, nullptr);
    z->flags |= tvk::kZfTableMember;
    z->table = t;
    z->tableId = t->id;
    z->cell[0] = c.firstColumn;
    z->cell[1] = c.lastColumn;
    z->cell[2] = c.firstRow;
    z->cell[3] = c.lastRow;
    z->borderLeft = c.borderLeft;
    z->borderRight = c.borderRight;
  }
}

// The table's records in order: letter and arguments joined by ';'.
std::vector<std::string> TableRecords(const std::string& text) {
  std::vector<std::string> out;
  for (const PlyxToken& r : Records(text)) {
    if (std::string("jonAe").find(r.letter) == std::string::npos) continue;
    std::string s(1, r.letter);
    if (r.letter != 'e')  // zone ids aside
      for (const std::string& a : r.args) s += ";" + a;
    out.push_back(s);
  }
  return out;
}

TEST_F(TabBlocks, CellZonesAreWrittenPlaceByPlaceBetweenTheTableRecords) {
  struct Case {
    const char* name;
    std::vector<CellZone> cells;
    std::vector<std::string> expected;
  };
  const std::string table = "j;7;100;100;900;500;2;2;1;0;400;400;800;0;200;200;400";
  const std::vector<Case> cases = {
      // Zone 1's right border is mirrored into the place after it, which
      // zone 2's own clear left side then overrides; zone 4's left border
      // is mirrored back into zone 3's place.
      {"four places, borders mirrored and the later zone deciding",
       {{0, 0, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0}},
       {table, "o;0;0001;0000", "n;7;1;1;1;1;0;2;0", "e", "n;7;2;1;1;1;0;2;0", "e", "o;0;0001;0100",
        "n;7;1;1;1;1;0;2;0", "e", "n;7;2;1;1;1;0;2;0", "e", "A"}},
      {"a cell over two rows covers the place below it",
       {{0, 0, 0, 1, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0}},
       {table, "o;0;0000;0000", "n;7;1;1;2;1;0;2;0", "e", "n;7;2;1;1;1;0;2;0", "e", "o;0;0000;0000",
        "n;7;1;1;1;0;0;2;0", "n;7;2;1;1;1;0;2;0", "e", "A"}},
      {"a table whose last zone ends early still writes every row",
       {{0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}},
       {table, "o;0;0000;0000", "n;7;1;1;1;1;0;2;0", "e", "n;7;2;1;1;1;0;2;0", "e", "o;0;0000;0000",
        "n;7;1;0;0;1;0;2;0", "n;7;2;0;0;1;0;2;0", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FakeZone> zones;
    std::vector<int> ids;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const int16_t x = static_cast<int16_t>(c.cells[i].firstColumn ? 500 : 100);
      const int16_t y = static_cast<int16_t>(c.cells[i].firstRow ? 300 : 100);
      ids.push_back(
          AddZone({x, y, static_cast<int16_t>(x + 390), static_cast<int16_t>(y + 190)}, static_cast<int>(i)));
      zones.push_back(FakeZone{ids.back(), {FakeLine{{{"cell", 900}}, static_cast<int16_t>(y + 60), x}}});
    }
    FakeWordSource source(zones);
    tvk::PlyxWordSourceSet(&source);
    ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
    ASSERT_EQ(tvk::DocumentFormat(), 0);
    MakeTable(c.cells, ids);
    EXPECT_EQ(TableRecords(Write(1)), c.expected);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace doctest
