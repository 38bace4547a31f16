// Document-model helpers: line steps over hidden lines, fonts at
// positions, cells of lengths, words and gaps of a line, the scale and the
// sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "doc/doc_helpers.h"
#include "doc/plyx_command.h"
#include "doc/plyx_receiver.h"
#include "tests/doc/doc_fixture.h"

namespace doctest {
namespace {

using Helpers = DocTest;

// The page record goes first so that the zone has a page to belong to. The pointer returned is the
// model's own zone, so records sent later for zone 1 show through it.
tvk::DocZone* PageWithZone() {
  Send('p', {1, 'P', 1, 83, 0, 0, 254, 254});
  Send('t', {1, 0, 100, 500, 'C'});
  return tvk::ZoneFindById(1);
}

TEST_F(Helpers, LineStepsSkipLinesThatEndedBeforeAnyCharacter) {
  tvk::DocZone* z = PageWithZone();
  // Two lines are opened and closed without a character; they stay in the zone's list but are
  // hidden from the steps.
  for (int i = 0; i < 2; ++i) {
    Send('s', {1, 0, 0, i});
    Send('y', {100, 0, 10 * i});
  }
  Send('s', {1, 0, 0, 2});
  tvk::DocCharAppend('a');
  Send('y', {100, 0, 30});
  EXPECT_EQ(tvk::ZoneFirstLine(z), z->lineTail);
  // Two lines do stand before the tail, but both are hidden, so the step back runs out.
  EXPECT_EQ(tvk::ZonePrevLine(z->lineTail), nullptr);
  EXPECT_EQ(tvk::ZoneLastLine(z), z->lineTail);
}

TEST_F(Helpers, FontsAtPositionsPassOverFreeFonts) {
  tvk::DocZone* z = PageWithZone();
  tvk::DocFontTable()[3].pitch = 1270;           // in use
  tvk::FontChange free{nullptr, 7, nullptr, 2};  // entry 7 is free
  // The list reads font 3 from position 1, then font 7 from position 2. Before position 1 font 0
  // applies, and at position 5 the free entry is passed over, leaving font 3.
  tvk::FontChange used{&free, 3, nullptr, 1};
  z->fontHead = &used;
  EXPECT_EQ(tvk::ZoneFontAt(z, 0), 0);
  EXPECT_EQ(tvk::ZoneFontAt(z, 1), 3);
  EXPECT_EQ(tvk::ZoneFontAt(z, 5), 3);
  // The nodes are locals, so the zone must let go of them before the test ends.
  z->fontHead = nullptr;
  // At 25.4 units a character, 100 units hold 3.9, cut to 3. Ten units hold none, but the third
  // argument raises that to at least 1.
  EXPECT_EQ(tvk::SpanCharCount(0, 100, false, 0), 3);
  EXPECT_EQ(tvk::SpanCharCount(0, 10, true, 0), 1);
  EXPECT_EQ(tvk::SpanCharCount(0, 10, false, 7), 0);
}

TEST_F(Helpers, RemovingAFontChangeAlsoRemovesAChangeBackToTheFontInForce) {
  tvk::DocZone* z = PageWithZone();
  Send('s', {1, 0, 0, 0});
  tvk::DocCharAppend('a');
  auto* back = static_cast<tvk::FontChange*>(tvk::FaAllocZero(sizeof(tvk::FontChange)));
  auto* change = static_cast<tvk::FontChange*>(tvk::FaAllocZero(sizeof(tvk::FontChange)));
  auto* later = static_cast<tvk::FontChange*>(tvk::FaAllocZero(sizeof(tvk::FontChange)));
  *later = {nullptr, 5, nullptr, 3};
  *back = {later, 0, nullptr, 2};
  *change = {back, 4, nullptr, 1};
  z->fontHead = change;
  z->fontTail = later;
  tvk::FontChange* item = change;
  // With the change to font 4 gone, font 0 is in force up to position 2, so the change back to 0
  // says nothing new and goes too. The caller's pointer is moved on to the survivor, which becomes
  // both head and tail.
  tvk::FontChangeRemove(z, &item);
  EXPECT_EQ(item, later);
  EXPECT_EQ(z->fontHead, later);
  EXPECT_EQ(z->fontTail, later);
}

TEST_F(Helpers, WordsAndGapsOfALine) {
  PageWithZone();
  // The gaps of 50 at 150 and 25 at 300 place the words at 100 to 150, 200 to 300 and 325 to 500.
  Send('s', {1, 100, 0, 0});
  tvk::DocCharAppend('a');
  Send('h', {150, 50, 1});
  tvk::DocCharAppend('b');
  Send('h', {300, 25, 2});
  tvk::DocCharAppend('c');
  Send('y', {500, 0, 40});
  const tvk::DocLine* l = tvk::ZoneFindById(1)->lineHead;
  EXPECT_EQ(tvk::LineGapSpaces(l, 0, 2), 1 + 1);  // 50 and 25 units at pitch 2540, each at least 1
  // Only the word from 200 to 300 lies within 160 to 310.
  EXPECT_EQ(tvk::LineWordsInRange(l, 160, 310), 1);
  EXPECT_EQ(tvk::LineWordsInRange(l, 0, 1000), 3);
  const tvk::DocChar* chars = nullptr;
  const tvk::WhiteMarkup* gap = nullptr;
  tvk::LineWordWithin(l, 190, 320, &chars, &gap);
  ASSERT_NE(chars, nullptr);
  EXPECT_EQ(chars->code, 'b');
  // The gap handed back is the one after the word found, at 300.
  EXPECT_EQ(gap, l->gapHead->next);
  EXPECT_EQ(tvk::GapFromX(l, 210), l->gapHead->next);
  EXPECT_EQ(tvk::WhiteMarkupPrev(l->gapHead->next), l->gapHead);
}

TEST_F(Helpers, LetterCountsOfALineAndItsWordsThatStartLowerCase) {
  PageWithZone();
  Send('s', {1, 100, 0, 0});
  // "Ab cD e1": the gaps stand before 'c' and 'e'.
  for (char c : {'A', 'b'}) tvk::DocCharAppend(static_cast<uint8_t>(c));
  Send('h', {150, 30, 1});
  for (char c : {'c', 'D'}) tvk::DocCharAppend(static_cast<uint8_t>(c));
  Send('h', {250, 30, 2});
  for (char c : {'e', '1'}) tvk::DocCharAppend(static_cast<uint8_t>(c));
  Send('y', {400, 0, 40});
  const tvk::DocLine* l = tvk::ZoneFindById(1)->lineHead;
  EXPECT_EQ(tvk::LineUpperCount(l), 2);
  EXPECT_EQ(tvk::LineLowerCount(l), 3);
  EXPECT_EQ(tvk::LineLowerWordStarts(l), 2);
}

TEST_F(Helpers, ScaleAndSort) {
  // The bounds may run downwards: 15 is halfway from 20 to 10, so half of 100. Values outside the
  // bounds are held at 0 or 100, as the next two checks show.
  EXPECT_EQ(tvk::FaScalePercent(15, 20, 10, 100), 50);
  EXPECT_EQ(tvk::FaScalePercent(5, 10, 20, 100), 0);
  EXPECT_EQ(tvk::FaScalePercent(25, 10, 20, 100), 100);
  std::mt19937 rng(7);
  std::vector<int16_t> values(257);
  // The subtraction is unsigned and wraps below zero; narrowing to 16 bits brings the value back
  // into -1000 to 999. The fixed seed makes each run sort the same numbers.
  for (int16_t& v : values) v = static_cast<int16_t>(rng() % 2000 - 1000);
  std::vector<int16_t> reference = values;
  std::sort(reference.begin(), reference.end());
  ASSERT_TRUE(
      tvk::ShellSort(values.data(), static_cast<int>(values.size()), sizeof(int16_t), tvk::CompareI16));
  EXPECT_EQ(values, reference);
}

}  // namespace
}  // namespace doctest
