// Scoring a word's sample against the page's fonts: the size comparison's
// tolerance edges, the re-check's tighter size, the stroke comparison that keeps bold apart, how complete
// a sample must be to found the first font, and the merge of a sample into
// a font with the line's serif counters and the font count.
#include <gtest/gtest.h>

#include "core/state_vars.h"
#include "recog/font_identify.h"
#include "records/chunk.h"

namespace tvk {
namespace {

// A sample of weight values of cap height h1 and x-height h3 (none when 0).
FontRec Heights(int h1, int h3, int weight) {
  FontRec f;
  FontRecInit(&f);
  FontMeanMerge(&f.h1, h1 * weight, weight);
  if (h3) FontMeanMerge(&f.h3, h3 * weight, weight);
  return f;
}

TEST(FontMatch, SizeScoresOneAtTheToleranceAndRejectsBeyondIt) {
  const FontRec font = Heights(100, 0, 10);
  const struct {
    const char* name;
    int h1, narrow, recheck;
  } cases[] = {
      {"equal heights", 100, 200, 200},       {"4 % taller", 104, 200, 200},
      {"exactly 5 % taller", 105, 200, 1},    {"6 % taller", 106, 200, -20},
      {"14 and 16 pt apart", 114, 200, -180}, {"exactly 15 % taller", 115, 1, -200},
      {"16 % taller", 116, -6, -200},         {"half again as tall", 150, -200, -200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FontRec s = Heights(c.h1, 0, 10);
    EXPECT_EQ(FontCompareSize(s, font, kSizeNarrow), c.narrow);
    EXPECT_EQ(FontCompareSize(s, font, kSizeRecheck), c.recheck);
  }
  FontRec empty;
  FontRecInit(&empty);
  EXPECT_EQ(FontCompareSize(empty, font, kSizeNarrow), 0) << "nothing to compare, and compatible";
}

// The re-check holds a word to a font within 5 % of its heights: one 10 %
// off makes a new font, where recognition would have kept the word in it.
TEST(FontMatch, TheRecheckMovesAWordTenPercentOffItsFontToANewOne) {
  FontTabClear();
  FontRec* font = FontRecCreate(FontTabFirstId());
  *font = Heights(100, 0, 10);
  WordChunk word{};
  const FontMatchArgs recheck{FontTabFirstId() + 1, true, false, 3, 3, 0, 0};
  EXPECT_EQ(FontTabMatch(Heights(103, 0, 4), recheck, &word), FontTabFirstId()) << "3 % off: the same font";
  EXPECT_EQ(FontTabMatch(Heights(110, 0, 4), recheck, &word), FontTabFirstId() + 1) << "10 % off: a new font";
  EXPECT_GT(FontCompareSize(Heights(110, 0, 4), *font, kSizeNarrow), 0) << "recognition keeps it";
}

TEST(FontMatch, StrokesHalfAgainAsThickRejectAFont) {
  FontMean regular{}, bold{}, near{};
  FontMeanMerge(&regular, 3 * 1024 * 8, 8);
  FontMeanMerge(&bold, 5 * 1024 * 8, 8);
  FontMeanMerge(&near, 3300 * 8, 8);
  EXPECT_LT(FontCompareStroke(bold, regular, 4, false), 0);
  EXPECT_EQ(FontCompareStroke(near, regular, 4, false), 0) << "within the tolerance: no score outside mode 2";
  EXPECT_EQ(FontCompareStroke(regular, regular, 4, false), 0);
  FontMean few{};
  FontMeanMerge(&few, 5 * 1024, 1);
  EXPECT_EQ(FontCompareStroke(few, regular, 4, false), 0) << "one measure is no evidence";
}

TEST(FontMatch, TheFirstFontNeedsThreeReadingsAndAFullSample) {
  FontTabClear();
  WordChunk word{};
  FontRec s = Heights(30, 21, 3);
  FontMeanMerge(&s.stroke, 3 * 1024 * 3, 3);
  const FontMatchArgs base{FontTabFirstId(), false, false, 3, 3, 0, 0};
  EXPECT_EQ(FontSampleQuality(s), 400);
  EXPECT_EQ(FontTabMatch(s, base, &word), 0) << "no style votes yet";
  s.italicVotes = {0, 3, 3};
  s.serifVotes = {3, 0, 3};
  s.fixedVotes = {0, 3, 3};
  EXPECT_EQ(FontSampleQuality(s), 1000);
  EXPECT_EQ(FontTabMatch(s, base, &word), 2);
  FontMatchArgs two = base;
  two.p = 2;
  EXPECT_EQ(FontTabMatch(s, two, &word), 0) << "two plain readings";
  two.m2 = true;
  EXPECT_EQ(FontTabMatch(s, two, &word), 2) << "the re-check always ends with a font";
  word.wordFlags = kWordOutsideRows;
  EXPECT_EQ(FontTabMatch(s, base, &word), 1) << "size-filtered words";
}

TEST(FontMatch, AccumulatingASampleMakesTheFontAndCountsTheLinesSerifVotes) {
  FontTabClear();
  TextLine line{};
  WordChunk word{};
  word.line = &line;
  FontRec s = Heights(30, 21, 4);
  s.italicVotes = {3, 1, 4};
  s.serifVotes = {4, 0, 4};
  const int32_t fonts = StateVarGet(kStateFontCount);
  ASSERT_TRUE(FontTabAccumulate(&word, 2, s));
  EXPECT_EQ(StateVarGet(kStateFontCount), fonts + 1);
  ASSERT_TRUE(FontTabAccumulate(&word, 2, s));
  EXPECT_EQ(StateVarGet(kStateFontCount), fonts + 1) << "the font exists";
  const FontRec* f = FontTabGet(2);
  EXPECT_EQ(f->h1.weight, 8);
  EXPECT_EQ(f->h1.mean, 30);
  EXPECT_EQ(f->italicVotes.yes, 6);
  EXPECT_TRUE(f->flags & kFontItalic);
  EXPECT_EQ(line.serifYes, 8);
  EXPECT_EQ(line.serifNo, 0);
  EXPECT_FALSE(FontTabAccumulate(&word, 1002, s));
}

}  // namespace
}  // namespace tvk
