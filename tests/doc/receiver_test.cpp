// The receiver: records build the model as their letters say, and records
// that lack their zone, line or arguments are refused without harm.
#include <gtest/gtest.h>

#include "core/state_vars.h"
#include "doc/doc_model.h"
#include "doc/plyx_command.h"
#include "doc/plyx_receiver.h"
#include "tests/doc/doc_fixture.h"

namespace doctest {
namespace {

using Receiver = DocTest;

// Builds the 'f' record argument by argument because it mixes strings, characters and integers.
// The calls must keep the record's order: index, name, style, family, pitch, spacing, three zeros,
// point size and width, eleven in all. Integers and characters are passed by address, the string
// directly.
void SendFont(int index, int pointSize) {
  tvk::PlyxCmdBegin('f');
  const int32_t i = index, pitch = 2540, m = 0, pt = pointSize, width = 100;
  const uint8_t style = 'R', family = 's', spacing = 'V';
  tvk::PlyxCmdArg(&i, tvk::kArgInt);
  tvk::PlyxCmdArg("F", tvk::kArgString);
  tvk::PlyxCmdArg(&style, tvk::kArgChar);
  tvk::PlyxCmdArg(&family, tvk::kArgChar);
  tvk::PlyxCmdArg(&pitch, tvk::kArgInt);
  tvk::PlyxCmdArg(&spacing, tvk::kArgChar);
  for (int k = 0; k < 3; ++k) tvk::PlyxCmdArg(&m, tvk::kArgInt);
  tvk::PlyxCmdArg(&pt, tvk::kArgInt);
  tvk::PlyxCmdArg(&width, tvk::kArgInt);
  tvk::PlyxReceive(tvk::PlyxCmd());
}

// The page must come first, then the zone. The tests below look this zone up by id 1.
void OpenPageWithZone() {
  Send('p', {1, 'P', 1, 83, 0, 0, 300, 300});
  Send('t', {1, 0, 100, 50, 'C'});
}

TEST_F(Receiver, FontLineHeightsFollowThePointSize) {
  struct Case {
    int pointSize, lineHeight;
  };
  // The point size doubles as the font index, so each case fills its own table entry. The heights
  // are no fixed multiple of the size: 10 pt gives 41, but 20 pt gives 90 and not 82.
  for (const Case c : {Case{8, 32}, Case{10, 41}, Case{12, 49}, Case{20, 90}}) {
    SendFont(c.pointSize, c.pointSize);
    EXPECT_EQ(tvk::DocFontTable()[c.pointSize].lineHeight, c.lineHeight) << c.pointSize << " pt";
    EXPECT_EQ(tvk::DocFontTable()[c.pointSize].spacing, tvk::kSpacingProportional);
  }
  EXPECT_EQ(tvk::StateWord() & tvk::kStFatal, 0u);
}

TEST_F(Receiver, TablePairsBecomeBoundariesAndALargerTableGrowsItsArrays) {
  OpenPageWithZone();
  // Two columns and one row: the pairs 10-20 and 20-35 are the columns, 0-50 the row. N pairs
  // become N + 1 boundaries, here 10, 20, 35.
  Send('j', {7, 0, 0, 100, 100, 2, 1, 0, 10, 20, 20, 35, 0, 50});
  const tvk::DocTable* t = tvk::DocTableFindById(7);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->columnCount, 2);
  EXPECT_EQ((std::vector<int32_t>{t->columns[0], t->columns[1], t->columns[2]}),
            (std::vector<int32_t>{10, 20, 35}));
  EXPECT_EQ(t->rows[1], 50);
  // The same id updates the table in place: t is not looked up again and must see the new counts.
  // Four columns need five boundaries, and the last one, 20, is the end of the pair 15-20.
  Send('j', {7, 0, 0, 100, 100, 4, 1, 0, 0, 5, 5, 10, 10, 15, 15, 20, 0, 9});
  EXPECT_EQ(t->columnCount, 4);
  EXPECT_EQ(t->columns[4], 20);
  // A record whose pairs are cut short changes nothing.
  Send('j', {7, 0, 0, 100, 100, 30, 1, 0, 1, 2});
  EXPECT_EQ(t->columnCount, 4);
}

TEST_F(Receiver, RecordsWithoutTheirZoneOrLineRaiseErrorTwelve) {
  Send('p', {1, 'P', 1, 83, 0, 0, 300, 300});
  // No zone was opened, so the line has nowhere to go. It must raise the error and not create a
  // zone of its own.
  Send('s', {0, 10, 0, 0});
  EXPECT_NE(tvk::StateWord() & tvk::kStFatal, 0u);
  EXPECT_EQ(tvk::StateVarGet(tvk::kStateFatalError), 12);
  EXPECT_EQ(tvk::DocCurrentPage().zoneHead, nullptr);
}

TEST_F(Receiver, LayoutPairsBeyondTheRecordAreNotRead) {
  OpenPageWithZone();
  // The count of 50 is far more than the numbers that follow can fill. The pairs are then left out
  // altogether, while the layout kind is still taken.
  Send('G', {0, 1, 50, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20});
  const tvk::DocZone* z = tvk::ZoneFindById(1);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->pairs, nullptr);
  EXPECT_EQ(z->layoutKind, 1);
}

TEST_F(Receiver, FontChangesAndGapsFollowTheCharacterPositions) {
  OpenPageWithZone();
  SendFont(1, 10);
  SendFont(2, 12);
  Send('s', {1, 10, 0, 0});
  Send('c', {1});  // before any character: the zone's first font
  tvk::DocCharAppend('a');
  Send('y', {100, 10, 20});
  Send('s', {1, 10, 0, 1});  // starts in font 1
  tvk::DocCharAppend('b');
  Send('h', {30, 10, 1});
  // The gaps span 30 to 40 and 35 to 55, so the merged one runs from 30 to 55.
  Send('h', {35, 20, 2});  // same position: one gap covering both
  Send('c', {2});
  Send('c', {2});  // the font already in force: no second item
  tvk::DocCharAppend('c');
  Send('y', {100, 10, 60});
  const tvk::DocZone* z = tvk::ZoneFindById(1);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->firstFont, 1);
  ASSERT_NE(z->fontHead, nullptr);
  EXPECT_EQ(z->fontHead->font, 2);
  // Positions count the zone's characters from 0 across lines: 'a' is 0, 'b' is 1, and the change
  // takes effect at 'c', which is 2.
  EXPECT_EQ(z->fontHead->position, 2);
  EXPECT_EQ(z->fontHead->next, nullptr);
  const tvk::DocLine* l = z->lineTail;
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->lineFont, 1);
  // The line points at the zone's own font item and holds no copy.
  EXPECT_EQ(l->fontHead, z->fontHead);
  ASSERT_NE(l->gapHead, nullptr);
  EXPECT_EQ(l->gapHead->next, nullptr);
  EXPECT_EQ(l->gapHead->left, 30);
  EXPECT_EQ(l->gapHead->right, 55);
  EXPECT_EQ(l->firstChar, 1);
  EXPECT_EQ(l->lastChar, 2);
  EXPECT_EQ(l->right, 90);
}

TEST_F(Receiver, ALineEndedBeforeAnyCharacterIsHidden) {
  OpenPageWithZone();
  Send('s', {1, 10, 0, 0});
  Send('y', {100, 10, 20});
  // An index of -1 marks a line without characters, since 0 would be a valid first character.
  EXPECT_EQ(tvk::ZoneFindById(1)->lineHead->firstChar, -1);
}

}  // namespace
}  // namespace doctest
