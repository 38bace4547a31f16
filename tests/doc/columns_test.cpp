// Column analysis on pages of known layout, run through the producer and
// the formatting driver: gap flags, the alignment chosen for columns whose
// alignment is known by construction, numeric words and gutter runs.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/prop_tables.h"
#include "doc/column_align.h"
#include "doc/column_models.h"
#include "doc/doc_helpers.h"
#include "doc/gap_flags.h"
#include "doc/gutters.h"
#include "tests/doc/doc_fixture.h"
#include "tests/doc/plyx_tokenizer.h"

namespace doctest {
namespace {

using Columns = DocTest;

constexpr int16_t kLeft = 150;
constexpr int kCell = kCharWidth + kCharGap;

// Width of a word of n characters as the fake source lays it out.
int WordWidth(int n) { return n * kCell - kCharGap - 1; }

struct Cell {
  int x;
  std::string text;
};

FakeLine Row(int16_t baseline, const std::vector<Cell>& cells) {
  FakeLine line{{}, baseline, static_cast<int16_t>(cells.front().x)};
  for (const Cell& c : cells) line.words.push_back({c.text, 900, 0, 0, static_cast<int16_t>(c.x)});
  return line;
}

// Cells placed by alignment: left at x, right ending at x, centred on x,
// decimal point at x.
Cell AtLeft(int x, std::string t) { return {x, std::move(t)}; }
Cell AtRight(int x, std::string t) { return {x - WordWidth(static_cast<int>(t.size())), t}; }
Cell AtCentre(int x, std::string t) { return {x - WordWidth(static_cast<int>(t.size())) / 2, t}; }
Cell AtPoint(int x, std::string t) { return {x - static_cast<int>(t.find('.')) * kCell, t}; }

// A full-width prose line: the same words every time, so every such line
// ends at the same edge.
FakeLine Prose(int16_t baseline) {
  FakeLine line{{}, baseline, kLeft};
  for (int i = 0; i < 12; ++i) line.words.push_back({"words", 900});
  return line;
}

tvk::DocZone* Format(int zone, std::vector<FakeLine> lines) {
  FakeWordSource source({FakeZone{zone, std::move(lines)}});
  tvk::PlyxWordSourceSet(&source);
  EXPECT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  EXPECT_EQ(tvk::DocumentFormat(), 0);
  tvk::PlyxWordSourceSet(nullptr);
  return tvk::ZoneFindById(zone);
}

std::vector<tvk::DocLine*> Lines(tvk::DocZone* z) {
  std::vector<tvk::DocLine*> v;
  for (tvk::DocLine* l = tvk::ZoneFirstLine(z); l; l = tvk::ZoneNextLine(l)) v.push_back(l);
  return v;
}

std::vector<uint16_t> GapFlags(const tvk::DocLine* l) {
  std::vector<uint16_t> v;
  for (const tvk::WhiteMarkup* g = l->gapHead; g; g = g->next) v.push_back(g->gapFlags);
  return v;
}

TEST_F(Columns, GapsAreFlaggedByWhatLiesAroundThem) {
  using namespace tvk;
  const int space = kCharGap + 1 + kWordGap;  // the source's word space
  struct Case {
    const char* name;
    std::vector<Cell> cells;
    std::vector<uint16_t> flags;
    uint32_t lineFlags;  // of kLfNumericStart
  };
  const std::vector<Case> cases = {
      {"a number after an ordinary space",
       {{kLeft, "Item"}, {kLeft + WordWidth(4) + space, "12"}},
       {kGfNumericAfter},
       0},
      {"a wide gap", {{kLeft, "Item"}, {kLeft + 200, "Total"}}, {kGfWide}, 0},
      {"two column gaps in a line of three words",
       {{kLeft, "ab"}, {kLeft + 300, "cd"}, {kLeft + 600, "ef"}},
       {kGfWide | kGfColumn, kGfWide | kGfColumn},
       0},
      {"a gap narrower than a character keeps no flag",
       {{kLeft, "ab"}, {kLeft + WordWidth(2) + 10, "12"}},
       {0},
       0},
      {"a leading number",
       {{kLeft, "12"}, {kLeft + WordWidth(2) + space, "apples"}},
       {kGfNumericBefore},
       kLfNumericStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int zone = AddZone({100, 250, 1800, 1700}, 0);
    DocZone* z = Format(zone, {Row(300, c.cells)});
    ASSERT_NE(z, nullptr);
    const DocLine* l = ZoneFirstLine(z);
    EXPECT_EQ(GapFlags(l), c.flags);
    EXPECT_EQ(l->flags & kLfNumericStart, c.lineFlags);
    // The marked list holds exactly the gaps with flags.
    int marked = 0, flagged = 0;
    for (const WhiteMarkup* g = l->markedGaps; g; g = g->markedNext) ++marked;
    for (uint16_t f : c.flags) flagged += f != 0;
    EXPECT_EQ(marked, flagged);
    TearDown();
    SetUp();
  }
}

TEST_F(Columns, EachColumnTakesTheAlignmentItWasSetIn) {
  using namespace tvk;
  SetString(kSettingLabelSeparator, ".");
  const int R = 900, D = 1200, C = 1500;
  const char* lefts[] = {"ab", "abcdefgh", "abcd", "abcdef", "abc"};
  const char* rights[] = {"a", "abcdefgh", "abc", "abcdef", "ab"};
  const char* points[] = {"1.50", "12.25", "123.5", "0.75", "45.00"};
  const char* centres[] = {"ab", "abcdefgh", "abcd", "a", "abcdef"};
  std::vector<FakeLine> rows;
  for (int i = 0; i < 5; ++i)
    rows.push_back(Row(static_cast<int16_t>(300 + 60 * i), {AtLeft(kLeft, lefts[i]), AtRight(R, rights[i]),
                                                            AtPoint(D, points[i]), AtCentre(C, centres[i])}));
  DocZone* z = Format(AddZone({100, 250, 1800, 1700}, 0), rows);
  ASSERT_NE(z, nullptr);
  const std::vector<DocLine*> lines = Lines(z);
  ASSERT_EQ(lines.size(), 5u);
  const int x0 = kLeft - lines[0]->left;  // page x of the zone-relative origin
  struct Expect {
    int left, right;
    uint16_t mode;
  };
  const Expect columns[] = {
      {kLeft, 400, kColLeft}, {700, R, kColRight}, {1080, 1320, kColDecimal}, {1380, 1640, kColCentred}};
  for (const Expect& e : columns) {
    ColumnEntry c{};
    c.left = static_cast<int16_t>(e.left - x0);
    c.right = static_cast<int16_t>(e.right - x0);
    ColumnBestAlign(&c, lines[0], lines[4]->ordinal);
    EXPECT_EQ(c.mode, e.mode) << "column at " << e.left;
    EXPECT_LE(c.deviation, 5) << "column at " << e.left;
  }
}

TEST_F(Columns, NumbersAreToldFromWords) {
  using namespace tvk;
  SetString(kSettingLabelSeparator, ".");
  struct Case {
    const char* text;
    int numeric, hasDecimal;
    int pointFromRight;  // characters from the decimal position to the right edge
  };
  const Case cases[] = {
      {"12.50", 1, 1, 3}, {"(123)", 1, 0, 0}, {"Abc12", 0, 0, 0}, {"1.2.3", 0, 1, 2}, {"n/a", 1, 0, 0}};
  std::vector<FakeLine> rows;
  for (size_t i = 0; i < std::size(cases); ++i)
    rows.push_back(Row(static_cast<int16_t>(300 + 80 * i), {{kLeft, cases[i].text}}));
  DocZone* z = Format(AddZone({100, 250, 1800, 1700}, 0), rows);
  ASSERT_NE(z, nullptr);
  const std::vector<DocLine*> lines = Lines(z);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    const DocLine* l = lines[i];
    SCOPED_TRACE(cases[i].text);
    LineSpan span{nullptr, l, l->firstChar, l->lastChar, 0, l->left, l->right, nullptr, nullptr};
    int numeric = -1, has = -1;
    const int position = WordNumericInfo(span, &numeric, &has);
    EXPECT_EQ(numeric, cases[i].numeric);
    EXPECT_EQ(has, cases[i].hasDecimal);
    const int pitch = DocFontTable()[l->lineFont].pitch;
    if (cases[i].pointFromRight) EXPECT_EQ(position, l->right - (cases[i].pointFromRight * pitch + 50) / 100);
    else EXPECT_EQ(position, l->right);
  }
}

// Prose, a three-column table, prose: the scan finds the table's rows and a
// gutter in each space between its columns.
TEST_F(Columns, AGutterRunIsTheTableBetweenProse) {
  using namespace tvk;
  const char* first[] = {"ab", "abcdefg", "abcd", "abcde"};
  const char* second[] = {"one", "three", "fifteen", "two"};
  const char* third[] = {"10", "2000", "300", "45"};
  std::vector<FakeLine> lines = {Prose(300), Prose(360), Prose(420)};
  for (int i = 0; i < 4; ++i)
    lines.push_back(Row(static_cast<int16_t>(480 + 60 * i),
                        {AtLeft(kLeft, first[i]), AtLeft(700, second[i]), AtRight(1300, third[i])}));
  lines.push_back(Prose(720));
  lines.push_back(Prose(780));
  DocZone* z = Format(AddZone({100, 250, 1800, 1700}, 0), lines);
  ASSERT_NE(z, nullptr);
  const std::vector<DocLine*> all = Lines(z);
  ASSERT_EQ(all.size(), 9u);
  const int x0 = kLeft - all[0]->left;
  // The group pass left the table as the zone's one piece; the scan and
  // split below see the lines as they were before it marked them.
  ASSERT_NE(z->pieces, nullptr);
  ASSERT_EQ(z->pieces->count, 1);
  EXPECT_EQ(z->pieces->pieces[0]->first, all[3]);
  EXPECT_EQ(z->pieces->pieces[0]->last, all[6]);
  for (DocLine* l : all) l->flags &= ~kLfSkipped;
  GutterScanState s{all[0], nullptr, nullptr, nullptr, kSpacingUnseen, nullptr};
  ASSERT_EQ(GutterScan(all[0], &s, true), 1);
  EXPECT_EQ(s.start, all[3]);
  EXPECT_EQ(s.end, all[6]);
  // The white between the columns, from the widest cell before to the
  // narrowest start after.
  const int gaps[2][2] = {{kLeft + WordWidth(7), 700}, {700 + WordWidth(7), 1300 - WordWidth(4)}};
  for (const auto& gap : gaps) {
    bool found = false;
    for (const Gutter* g = s.accepted; g; g = g->next)
      found |= g->first == all[3] && g->last == all[6] && g->left + x0 >= gap[0] && g->right + x0 <= gap[1] &&
               g->right > g->left;
    EXPECT_TRUE(found) << "gutter in " << gap[0] << ".." << gap[1];
  }
  // The run is one piece of the table's rows: two left-aligned columns and
  // one of whole numbers, aligned where their decimal point would be.
  PieceList list{};
  ColumnSplitRange(s, &list);
  ASSERT_EQ(list.count, 1);
  const ColumnPiece& p = *list.pieces[0];
  EXPECT_EQ(p.first, all[3]);
  EXPECT_EQ(p.last, all[6]);
  ASSERT_EQ(p.columnCount, 3);
  EXPECT_EQ(p.columns[0].mode, kColLeft);
  EXPECT_EQ(p.columns[1].mode, kColLeft);
  EXPECT_EQ(p.columns[1].left + x0, 700);
  EXPECT_EQ(p.columns[2].mode, kColDecimal);
  EXPECT_EQ(p.columns[2].decimalRef + x0, 1300);
  for (int i = 0; i < list.count; ++i) PieceFree(list.pieces[i]);
  GutterFreeAccepted(&s);
  // Nothing after the table.
  GutterScanState rest{all[7], nullptr, nullptr, nullptr, kSpacingUnseen, nullptr};
  EXPECT_EQ(GutterScan(all[7], &rest, true), 0);
  GutterFreeAccepted(&rest);
}

// The rows of a table come out as tab-layout lines: each cell after the
// first stands at the next tab stop (format 1), or in its own tab cell
// (format 4), and every character is still written.
TEST_F(Columns, TableRowsAreWrittenAtTabStops) {
  const char* first[] = {"ab", "abcdefg", "abcd", "abcde"};
  const char* second[] = {"one", "three", "fifteen", "two"};
  const char* third[] = {"10", "2000", "300", "45"};
  std::vector<FakeLine> lines = {Prose(300), Prose(360)};
  std::string expected = "";
  for (int i = 0; i < 2; ++i)
    for (int w = 0; w < 12; ++w) expected += "words";
  for (int i = 0; i < 4; ++i) {
    lines.push_back(Row(static_cast<int16_t>(420 + 60 * i),
                        {AtLeft(kLeft, first[i]), AtLeft(700, second[i]), AtRight(1300, third[i])}));
    expected += std::string(first[i]) + second[i] + third[i];
  }
  const int zone = AddZone({100, 250, 1800, 1700}, 0);
  FakeWordSource source({FakeZone{zone, lines}});
  const std::string one = Road(source);
  std::vector<PlyxToken> tokens;
  std::string error;
  ASSERT_TRUE(PlyxTokenize(one, tokens, error)) << error << "\n" << one;
  int tabLines = 0, cellsAtStops = 0;
  std::string text;
  for (const PlyxToken& t : tokens) {
    if (t.kind == PlyxToken::kText) text += static_cast<char>(t.byte);
    if (t.kind != PlyxToken::kRecord) continue;
    if (t.letter == 's' && t.args[5] == "t") {
      ++tabLines;
      ASSERT_EQ(t.args.size(), 9u) << "a row starts at the first tab stop";
      EXPECT_EQ(t.args[8], "1");
    }
    if (t.letter == 'h' && t.args.size() == 5 && t.args[4] == "1") ++cellsAtStops;
  }
  EXPECT_EQ(tabLines, 4) << one;
  EXPECT_EQ(cellsAtStops, 8) << "two cells a row advance one stop each\n" << one;
  EXPECT_EQ(text, expected);
  const std::string four = Write(4);
  std::vector<std::string> stops;
  for (size_t at = four.find("[z;"); at != std::string::npos; at = four.find("[z;", at + 1))
    stops.push_back(four.substr(at + 3, 1));
  EXPECT_EQ(stops, (std::vector<std::string>{"1", "2", "3", "1", "2", "3", "1", "2", "3", "1", "2", "3"}))
      << four;
}

// A left-aligned first column whose words are near one length also fits
// as centred; the piece still keeps all its rows.
TEST_F(Columns, ALeftColumnThatAlsoFitsCentredKeepsItsRows) {
  using namespace tvk;
  const char* first[] = {"abcdefg", "abcdefgh", "abcdef", "abcdefg", "abcdefgh"};
  const char* second[] = {"the", "until", "past", "for", "and"};
  const char* third[] = {"6368", "9781", "643", "3586", "120"};
  std::vector<FakeLine> rows;
  for (int i = 0; i < 5; ++i)
    rows.push_back(Row(static_cast<int16_t>(300 + 40 * i),
                       {AtLeft(kLeft, first[i]), AtLeft(900, second[i]), AtLeft(1500, third[i])}));
  DocZone* z = Format(AddZone({100, 250, 1800, 1700}, 0), rows);
  ASSERT_NE(z, nullptr);
  ASSERT_NE(z->pieces, nullptr);
  ASSERT_EQ(z->pieces->count, 1);
  EXPECT_EQ(z->pieces->pieces[0]->first->ordinal, 0);
  EXPECT_EQ(z->pieces->pieces[0]->last->ordinal, 4);
}

TEST_F(Columns, RaggedProseAloneHoldsNoGutter) {
  using namespace tvk;
  std::vector<FakeLine> lines;
  for (int i = 0; i < 5; ++i) {
    FakeLine l = Prose(static_cast<int16_t>(300 + 60 * i));
    l.words.resize(static_cast<size_t>(12 - 2 * (i % 3)));  // ragged right margins
    lines.push_back(l);
  }
  DocZone* z = Format(AddZone({100, 250, 1800, 1700}, 0), lines);
  ASSERT_NE(z, nullptr);
  GutterScanState s{ZoneFirstLine(z), nullptr, nullptr, nullptr, kSpacingUnseen, nullptr};
  EXPECT_EQ(GutterScan(ZoneFirstLine(z), &s, true), 0);
  GutterFreeAccepted(&s);
}

}  // namespace
}  // namespace doctest
