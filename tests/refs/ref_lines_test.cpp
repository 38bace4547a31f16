// Reference-line records and the position checks that read them: words
// built from chunk samples the way the word step feeds them, then readings
// of both cases (and of descenders) judged against the settled bands. The
// expected rows and confidences are worked out by hand in each case.
#include <gtest/gtest.h>

#include "recog/position_checks.h"
#include "recog/ref_lines.h"
#include "tests/refs/ref_samples.h"

namespace tvk {
namespace {

PositionVerdict Judge(const WordRefRecord& r, uint16_t cls, int top, int bottom, int conf = 800) {
  ReadingFacts f{};
  f.posClass = cls;
  f.top = top;
  f.bottom = bottom;
  f.confidence = conf;
  return ReadingPosRules(f, r);
}

// "ocsx": every top at x-height, one level, own word.
WordRefRecord SmallLetterWord(bool* settled) {
  WordRefRecord r;
  const uint16_t cls =
      Feed(&r, {{kSmall, 100, 120}, {kSmall, 100, 120}, {kSmall, 101, 120}, {kSmall, 100, 121}});
  *settled = RefRecordSettle(&r, cls, true, {0, 0}, false);
  return r;
}

TEST(RefLines, AllXHeightWordExcludesCapitalReadings) {
  bool settled;
  const WordRefRecord r = SmallLetterWord(&settled);
  EXPECT_TRUE(settled);
  EXPECT_TRUE(r.band[kBandCap].excluded);
  EXPECT_FALSE(r.band[kBandX].excluded);
  EXPECT_EQ(r.band[kBandX].line, 100);
  EXPECT_EQ(r.band[kBandBaseline].line, 120);
  // The cap line is supplied a quarter of the x-to-baseline distance up.
  EXPECT_EQ(r.band[kBandCap].line, 95);
  struct Case {
    const char* why;
    uint16_t cls;
    int want;
    bool penalised;
  } cases[] = {
      {"O on an o-sized chunk is impossible", kCapital, 0, true},
      {"o fits", kSmall, 800, false},
      {"a reading of both classes has no exact top rule", kEither, 800, false},
  };
  for (const Case& c : cases) {
    const PositionVerdict v = Judge(r, c.cls, 100, 120);
    EXPECT_EQ(v.confidence, c.want) << c.why;
    EXPECT_EQ(v.penalised, c.penalised) << c.why;
  }
}

TEST(RefLines, CapitalsAndSmallLettersGetSeparateBands) {
  const WordRefRecord r = CapAndSmallRecord();
  EXPECT_EQ(r.band[kBandCap].line, 90);
  EXPECT_EQ(r.band[kBandX].line, 100);
  EXPECT_EQ(r.band[kBandBaseline].line, 120);
  EXPECT_FALSE(r.band[kBandDescender].excluded);
  // Worked by hand: H0 = 30, tolerance 4; x-height limits 94..105; the
  // descender line supplied at 125 with its upper limit at 122.
  EXPECT_EQ(r.band[kBandX].upperLimit, 94);
  EXPECT_EQ(r.band[kBandX].lowerLimit, 105);
  EXPECT_EQ(r.band[kBandDescender].upperLimit, 122);
  EXPECT_EQ(r.band[kBandDescender].tolerance, 4);
  EXPECT_EQ(Judge(r, kSmall, 90, 120).confidence, 0) << "x-height reading of a cap-tall chunk";
  // Two rows too high (800 -> 400) and seven rows taller than the x-height
  // allows (400 - 400 * 7/8).
  EXPECT_EQ(Judge(r, kSmall, 92, 120).confidence, 50) << "too high and too tall";
  EXPECT_EQ(Judge(r, kCapital, 90, 120).confidence, 800);
}

TEST(RefLines, POnTheBaselineLosesInProportionToItsMiss) {
  const WordRefRecord r = CapAndSmallRecord();
  struct Case {
    const char* why;
    int bottom, want;
  } cases[] = {
      {"reaches the descender band", 122, 800},
      {"stops two rows short: half of the tolerance", 120, 400},
      {"three rows short", 119, 200},
      {"the miss reaches the tolerance", 118, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Judge(r, kDescending, 100, c.bottom).confidence, c.want) << c.why;
}

TEST(RefLines, BorrowedRecordIsWidenedByTheDistance) {
  WordRefRecord r = CapAndSmallRecord();
  RefRecordWiden(&r, 450);  // two rows each side, tolerance 4 -> 9
  EXPECT_EQ(r.band[kBandDescender].upperLimit, 120);
  EXPECT_EQ(r.band[kBandDescender].tolerance, 9);
  EXPECT_EQ(r.band[kBandX].lowerLimit, 107);
  EXPECT_EQ(Judge(r, kDescending, 100, 118).confidence, 800 - 800 * 2 / 9);
}

TEST(RefLines, CaseVotesSettleAOneLevelWord) {
  struct Case {
    const char* why;
    uint16_t decided;  // the class of the one unambiguous chunk (0 none)
    int neighbour;     // a confirmed neighbour's top class
    bool settled;
    int capExcluded, xExcluded;
    bool own = true;  // false: the record is built to be lent to another word
  } cases[] = {
      {"one sure capital among two-way chunks", kCapital, 0, true, 0, 1},
      {"one sure small letter among two-way chunks", kSmall, 0, true, 1, 0},
      {"a tie goes to a confirmed neighbour's capital", 0, kPosTopCap, true, 0, 1},
      {"a tie goes to a confirmed neighbour's small letter", 0, kPosTopX, true, 1, 0},
      {"a tie without a neighbour settles nothing", 0, 0, false, 0, 0},
      {"a lent record settled by a capital vote excludes nothing", 0, kPosTopCap, true, 0, 0, false},
      {"a lent record settled by a small-letter vote excludes nothing", 0, kPosTopX, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    WordRefRecord r;
    const uint16_t cls = c.decided
                             ? Feed(&r, {{kEither, 100, 120}, {kEither, 100, 120}, {c.decided, 100, 120}})
                             : Feed(&r, {{kEither, 100, 120}, {kEither, 100, 120}});
    EXPECT_EQ(RefRecordSettle(&r, cls, c.own, {c.neighbour, 0}, false), c.settled) << c.why;
    EXPECT_EQ(r.band[kBandCap].excluded, c.capExcluded) << c.why;
    EXPECT_EQ(r.band[kBandX].excluded, c.xExcluded) << c.why;
  }
}

TEST(RefLines, TwoLevelsWithLetterTopsAtOneLevelSplitAtTheExtremes) {
  // "of" with its o read as an ordinal sign as well: both chunks read both
  // ways, and only the f is a letter, so the letter tops cannot split the
  // levels; the tops band's outer rows do.
  WordRefRecord r;
  const uint16_t cls = Feed(&r, {{kEither, 100, 120}, {kEither, 88, 120}});
  r.band[kBandLetterTops] = r.band[kBandCap];  // fresh: no samples yet
  RefBandAddTop(&r.band[kBandLetterTops], 88, 32);
  EXPECT_TRUE(RefSettleTops(&r, cls, 4, true, 0));
  EXPECT_EQ(r.band[kBandCap].lowest, 88);
  EXPECT_EQ(r.band[kBandCap].highest, 88);
  EXPECT_EQ(r.band[kBandX].lowest, 100);
  EXPECT_EQ(r.band[kBandX].highest, 100);
}

TEST(RefLines, MultiCharacterClassesCombine) {
  const uint16_t xi[] = {kSmall, kPosTopCap | kPosTopX | kPosBottomBaseline};
  EXPECT_EQ(PosClassCombine(xi, 2), kPosTopCap | kPosTopX | kPosBottomBaseline);
  const uint16_t tp[] = {kPosTopCap | kPosBottomBaseline, kDescending};
  EXPECT_EQ(PosClassCombine(tp, 2), kPosTopCap | kPosBottomDescender);
}

TEST(PositionChecks, CommaAndApostropheAreToldApartByPosition) {
  const WordRefRecord r = CapAndSmallRecord();
  const uint16_t comma = kPosTopBelowX | kPosBottomBaseline | kPosBottomDescender;
  const uint16_t apostrophe = kPosTopCap | kPosBottomRaised;
  EXPECT_EQ(Judge(r, apostrophe, 90, 100).confidence, 800) << "a raised apostrophe";
  EXPECT_EQ(Judge(r, apostrophe, 108, 121).confidence, 0) << "an apostrophe at the comma's place";
  EXPECT_EQ(Judge(r, comma, 115, 123).confidence, 800) << "a comma at the baseline";
  EXPECT_EQ(Judge(r, comma, 90, 99).confidence, 0) << "a comma at the apostrophe's place";
  bool settled;
  const WordRefRecord small = SmallLetterWord(&settled);
  EXPECT_EQ(Judge(small, apostrophe, 90, 100).confidence, 0)
      << "a cap-top mark in a word whose cap band is excluded";
}

TEST(PositionChecks, ReadmissionByKind) {
  struct Case {
    const char* why;
    ReadmitFacts f;
    int threshold, want;
  } cases[] = {
      {"off-line reading: half the best", {300, false, false, true, -1, 700}, 120, 350},
      {"off-line reading on an emptied chunk", {300, false, false, true, -1, -1}, 120, 120},
      {"below the mode-1 threshold: freed", {99, false, false, false, -1, 700}, kRefThreshold[1], -1},
      {"at the mode-2 threshold: kept", {90, false, false, false, -1, 700}, kRefThreshold[2], 90},
      {"grid reading raised halfway to its template score", {100, true, false, false, 500, 700}, 120, 300},
      {"grid reading without a template: to the threshold", {60, true, false, false, -1, 700}, 120, 90},
      {"grid punctuation is judged as any reading", {60, true, true, false, 500, 700}, 120, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadmitConfidence(c.f, c.threshold), c.want) << c.why;
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

TEST(RefLines, ModeTwoBorrowsTheNearestSettledNeighbour) {
  // Five words on a line at 300 dpi: the word at index 2 settles nothing;
  // its right neighbour (index 3) settles nothing either, the left one
  // (index 1) does; index 4 lies beyond an inch.
  const std::vector<Box> boxes = {
      {90, 120, 0, 60}, {90, 120, 100, 200}, {90, 120, 260, 400}, {90, 120, 420, 460}, {90, 120, 800, 900}};
  std::vector<int> tried;
  auto build = [&](int i, WordRefRecord* r) {
    tried.push_back(i);
    if (i != 1 && i != 0) return false;
    *r = CapAndSmallRecord();
    return true;
  };
  WordRefRecord r;
  ASSERT_TRUE(WordRefBorrow(boxes, 2, 300, build, &r));
  EXPECT_EQ(tried, (std::vector<int>{3, 1})) << "the nearer side first: right 60, left 160";
  // Centres 330 and 150: 180 columns, less than one row per 200.
  const WordRefRecord plain = CapAndSmallRecord();
  EXPECT_EQ(r.band[kBandX].lowerLimit, plain.band[kBandX].lowerLimit);
  EXPECT_EQ(r.band[kBandX].tolerance, 4 / 4 + 2 * 4);

  tried.clear();
  auto none = [&](int i, WordRefRecord*) {
    tried.push_back(i);
    return false;
  };
  EXPECT_FALSE(WordRefBorrow(boxes, 2, 300, none, &r));
  EXPECT_EQ(tried, (std::vector<int>{3, 1, 0})) << "word 4 is more than an inch away";
}

}  // namespace
}  // namespace tvk
