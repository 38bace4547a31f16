// Formatting: unit scales, fuzzy averages, paragraph nodes and pieces,
// and the zone geometry of a formatted page.
#include <gtest/gtest.h>

#include "doc/doc_helpers.h"
#include "doc/fa_driver.h"
#include "doc/fuzzy_average.h"
#include "doc/para_nodes.h"
#include "doc/plyx_command.h"
#include "doc/plyx_receiver.h"
#include "doc/unit_scales.h"
#include "doc/zone_geometry.h"
#include "tests/doc/doc_fixture.h"

namespace doctest {
namespace {

using Formatting = DocTest;

// A zone of lines {left, right, baseline} with one character each.
void ZoneOfLines(int id, int top, int height, std::initializer_list<std::array<int, 3>> lines, int mode = 0) {
  // The box runs from column 100 to 2000 whatever the lines' own edges are, so a test can tell a
  // kept box from one fitted to its text. The mode goes in the last argument.
  Send('t', {id, 0, top, height, 'C', 0, 0, 0, top, 100, 2000, top + height, 0, 0, 0, 0, mode});
  for (const auto& l : lines) {
    Send('s', {id, l[0], 0, 0});
    // The character has to come between the line's start and its end, since the line steps pass
    // over a line that ended without one.
    tvk::DocCharAppend('x');
    Send('y', {l[1], 0, l[2]});
  }
}

TEST_F(Formatting, UnitScalesWorkInQuarterCharacterWidths) {
  tvk::DocFont f{};
  f.pitch = 2540;
  // Pitch 2540 means 25.4 units a character and 6.35 a quarter: 10 / 6.35 is 1.57, rounded to 2,
  // and four quarters are 25.
  EXPECT_EQ(tvk::StyleScaleInverse(10, &f), 2);
  EXPECT_EQ(tvk::StyleScale(4, 0), 25);
  // A pitch of 0 is replaced by 2540 in the font itself, which the check after the call confirms:
  // 254 / 6.35 = 40.
  f.pitch = 0;
  EXPECT_EQ(tvk::StyleScaleInverse(254, &f), 40);
  EXPECT_EQ(f.pitch, 2540);
  EXPECT_EQ(tvk::HalfLines(41, 41), 2);
  EXPECT_EQ(tvk::HalfLines(5, 0), 1);
}

TEST_F(Formatting, AValueJoinsADescriptorWithinTwiceItsTolerance) {
  tvk::FzDesc* d = tvk::FzInternValue(100, 2, 0);
  ASSERT_NE(d, nullptr);
  // The descriptor now spans 100 to 104. The widths tested next are those it would have with the
  // new value included, against a limit of 2 * 2 quarters.
  tvk::FzAdd(104, d);
  EXPECT_EQ(tvk::FzAccepts(110, d), 1);  // width 10: 2 quarter widths
  EXPECT_EQ(tvk::FzAccepts(140, d), 0);  // width 40: 6 quarter widths
  EXPECT_EQ(tvk::FzInternValue(106, 2, 0), d);
  // Only 100, 104 and 106 count: 310 / 3 = 103. FzAccepts merely asks, so 110 left no trace, while
  // FzInternValue added 106 to the descriptor it found.
  EXPECT_EQ(tvk::FzMean(d), 103);
}

TEST_F(Formatting, ParagraphNodesAreFoundOrMadeInLineOrderAndPiecesAreBounded) {
  Send('p', {1, 'P', 1, 83, 0, 0, 254, 254});
  ZoneOfLines(1, 100, 200, {{100, 900, 150}, {100, 900, 190}, {100, 900, 230}});
  tvk::DocZone* z = tvk::ZoneFindById(1);
  tvk::DocLine* second = z->lineHead->next;
  // The second line's node is made before the first line's, so the list order checked below must
  // come from the lines and not from the order of calls.
  tvk::ParaNode* a = tvk::ParaListInsert(second, 1);
  tvk::ParaNode* b = tvk::ParaListInsert(z->lineHead, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(tvk::ParaListInsert(second, 1), a);
  EXPECT_EQ(z->paragraphs, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->cands->current, second);
  // The baselines lie 40 apart: 230 - 190.
  EXPECT_EQ(a->cands->ppd->mnspbelow, 40);

  tvk::PieceList list{};
  tvk::ColumnPiece piece{};
  // The last line's piece goes in first, so finding the first line at index 0 shows that the list
  // sorts its pieces.
  piece.first = piece.last = z->lineTail;
  ASSERT_NE(tvk::PieceListAdd(piece, &list), nullptr);
  piece.first = piece.last = z->lineHead;
  ASSERT_NE(tvk::PieceListAdd(piece, &list), nullptr);
  EXPECT_EQ(list.pieces[0]->first, z->lineHead);
  while (list.count < tvk::kMaxPieces) ASSERT_NE(tvk::PieceListAdd(piece, &list), nullptr);
  // A full list refuses a further piece with null.
  EXPECT_EQ(tvk::PieceListAdd(piece, &list), nullptr);
  // The list is a local, but its pieces are separate allocations that the test must free.
  for (int i = 0; i < list.count; ++i) tvk::PieceFree(list.pieces[i]);
}

TEST_F(Formatting, GeometryMakesLinesZoneRelativeAndKeepsFixedZones) {
  Send('p', {1, 'P', 1, 83, 0, 0, 254, 254});
  ZoneOfLines(1, 100, 400, {{300, 900, 200}, {250, 800, 240}});
  ZoneOfLines(2, 600, 100, {{400, 700, 650}}, 1);
  tvk::FaFinishPage(tvk::DocCurrentPage(), false);
  const tvk::DocZone* z1 = tvk::ZoneFindById(1);
  // The leftmost line sets the text edge: the lefts 300 and 250 become 50 and 0.
  EXPECT_EQ(z1->textLeft, 250);
  EXPECT_EQ(z1->lineHead->next->left, 0);
  EXPECT_EQ(z1->lineHead->left, 50);
  EXPECT_EQ(z1->lineHead->baseline, 200 - z1->textTop);
  const tvk::DocZone* z2 = tvk::ZoneFindById(2);
  EXPECT_EQ(z2->boxLeft, 100);  // mode 1 keeps the bounds of its record
  EXPECT_EQ(z2->boxRight, 2000);
}

TEST_F(Formatting, AnObstacleAcrossTheZoneMarksTheLinesAroundIt) {
  Send('p', {1, 'P', 1, 83, 0, 0, 254, 254});
  ZoneOfLines(1, 100, 400, {{100, 900, 150}, {100, 900, 190}, {100, 900, 400}, {100, 900, 440}});
  Send('x', {1, 0, 0, 100, 250, 905, 300});  // a picture between lines 2 and 3
  tvk::FaFinishPage(tvk::DocCurrentPage(), false);
  const tvk::DocLine* l = tvk::ZoneFindById(1)->lineHead;
  // The picture fills rows 250 to 300, between baselines 190 and 400, so only the second and third
  // lines touch the break; the first must carry neither flag.
  EXPECT_EQ(l->next->flags & tvk::kLfBeforeInterruption, tvk::kLfBeforeInterruption);
  EXPECT_EQ(l->next->next->flags & tvk::kLfAfterInterruption, tvk::kLfAfterInterruption);
  EXPECT_EQ(l->flags & (tvk::kLfBeforeInterruption | tvk::kLfAfterInterruption), 0u);
  // The picture's height, 300 - 250.
  EXPECT_EQ(l->next->obstacleHeight, 50);
}

}  // namespace
}  // namespace doctest
