// The fixes on a chunk's readings, on drawn marks and stems with the
// English data active: which reading wins and where the confidences go.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "recog/char_fixes.h"
#include "recog/position_checks.h"
#include "tests/refs/english_fixture.h"
#include "tests/refs/glyph_drawings.h"
#include "tests/refs/ref_samples.h"
#include "tests/refs/test_chunks.h"

namespace tvk {
namespace {

using testing_chunks::TestChunk;
using Readings = std::vector<std::string>;
using ChunkFixes = EnglishActive;

std::vector<std::string> Block(int rows, const std::string& row) {
  return std::vector<std::string>(rows, row);
}

// A drawn one-fragment chunk, its readings and the readings wanted after a fix.
struct DrawnCase {
  const char* why;
  std::vector<std::string> drawing;
  std::vector<std::pair<const char*, int>> readings;
  Readings want;
};

void Fill(TestChunk* k, const DrawnCase& c) {
  k->Draw(c.drawing);
  for (auto [text, conf] : c.readings) k->Add(text, conf);
}

// The preferred mark takes over the best confidence and its rival gets eight tenths of it: 700
// leaves 560, whether the lower reading had 500 or 600 before. In the tied case the comma gives
// way although it is listed first, and 885 * 8 / 10 leaves it 708. A preferred mark that is absent
// is added with the same numbers.
TEST_F(ChunkFixes, PeriodOrCommaByTheMarksShape) {
  DrawnCase cases[] = {
      {"a mark twice as tall as wide is a comma",
       Block(20, "##########"),
       {{".", 700}, {",", 500}},
       {",:700", ".:560"}},
      {"a 4 x 2 mark with like ends is a period",
       Block(4, "##"),
       {{",", 700}, {".", 600}},
       {".:700", ",:560"}},
      {"the preferred reading is added when only its rival is there",
       Block(20, "##########"),
       {{".", 700}},
       {",:700", ".:560"}},
      {"a round dot read as a period stays",
       Block(10, "##########"),
       {{".", 700}, {",", 500}},
       {".:700", ",:500"}},
      {"a small dot tied with a comma listed first is a period",
       Block(5, "###"),
       {{",", 885}, {".", 885}},
       {".:885", ",:708"}},
      {"nothing happens unless the best reading is a mark",
       Block(20, "##########"),
       {{"l", 800}, {".", 700}},
       {"l:800", ".:700"}},
  };
  for (const DrawnCase& c : cases) {
    TestChunk k(1, 1, 1, 0);
    Fill(&k, c);
    // Read before the fix, which is expected to return the best confidence. A swap hands that
    // number on to the new best reading, so it comes out unchanged.
    const int entry = k.chunk.firstGuess->confidence;
    EXPECT_EQ(PeriodCommaFix(&k.chunk), entry) << c.why;
    EXPECT_EQ(k.Readings(), c.want) << c.why;
  }
}

// A drawn mark whose top row is `top`, its readings and the readings
// wanted after the position check of a word on the lines of `CapAndSmallRecord`.
struct PlacedCase {
  const char* why;
  int top;
  std::vector<std::string> drawing;
  std::vector<std::pair<const char*, int>> readings;
  Readings want;
};

void CheckPlaced(const std::vector<PlacedCase>& cases) {
  const WordRefRecord r = CapAndSmallRecord();
  for (const PlacedCase& c : cases) {
    TestChunk k(1, 1, 1, 0);
    k.chunk.box.top = static_cast<int16_t>(c.top);
    k.Draw(c.drawing);
    for (auto [text, conf] : c.readings) k.Add(text, conf);
    ReadingPosCheck(&k.chunk, PosCheckWord{&r, kRefThreshold[0], 10, false, false, false, false});
    EXPECT_EQ(k.Readings(), c.want) << c.why;
  }
}

// A mark in the baseline zone whose every reading misses the word's lines
// (x-height line 100, baseline 120) reads as "." or "," by its shape,
// ahead of the readings that come back; elsewhere, or with a reading that
// fits, nothing is added.
TEST_F(ChunkFixes, AMarkOnTheBaselineThatEveryReadingMissesReadsAsPeriodOrComma) {
  // A bold sans comma at 10 pt: a head half the x-height tall and wide.
  const std::vector<std::string> boldComma = {
      ".####...", "######..", "#######.", "#######.", "########", "#######.", ".######.",
      ".....###", ".....##.", "....###.", "...###..", ".####...", "..##....",
  };
  CheckPlaced({
      {"a comma below the baseline read as a guillemet and a digit",
       115,
       Block(10, "###"),
       {{"\x9b", 409}, {"1", 400}},
       {",:308", "\x9B:307"}},
      {"a dot on the baseline read as a capital", 116, Block(4, "####"), {{"O", 500}}, {".:200"}},
      {"a reading that fits is kept as it is", 115, Block(10, "###"), {{",", 600}, {"1", 400}}, {",:600"}},
      {"a stroke reaching x-height is no such mark", 100, Block(21, "###"), {{"O", 500}}, {}},
      {"a bold comma whose head rises near half the x-height",
       111,
       boldComma,
       {{"1", 400}, {"9", 200}},
       {",:200"}},
      {"a mark that stops above the baseline band is no such mark",
       107,
       Block(5, "########"),
       {{"O", 500}},
       {}},
      {"a dot whose best reading misses, leaving period and comma tied",
       116,
       Block(4, "###"),
       {{"\xB7", 1000}, {",", 885}, {".", 885}},
       {".:885", ",:708"}},
  });
}

// A dot on the baseline (x-height line 100, baseline 120) that the
// classifiers read as a comma: tilted print makes it a column narrower or
// a row taller, which the height-to-width ratio takes for a comma. By the
// line's x-height it is a period; a comma's head and tail stay a comma.
TEST_F(ChunkFixes, ADotOnTheBaselineReadAsACommaIsAPeriod) {
  CheckPlaced({
      {"a 3 x 6 dot read as a comma first",
       115,
       Block(6, "###"),
       {{",", 885}, {".", 885}},
       {".:885", ",:708"}},
      {"a period is added when only the comma is there",
       115,
       Block(6, "###"),
       {{",", 640}},
       {".:640", ",:512"}},
      {"a dot with its corners cut by the tilt",
       115,
       {".##", "###", "###", "###", "###", "##."},
       {{",", 729}, {".", 678}},
       {".:729", ",:583"}},
      {"a comma leaning down to the left stays",
       113,
       {"..###", "..###", ".###.", ".###.", "###..", "###..", "##...", "##..."},
       {{",", 700}, {".", 600}},
       {",:700", ".:600"}},
      {"a small comma whose tail narrows to the left stays",
       115,
       {"###", "###", "###", "###", "##.", "#.."},
       {{",", 700}, {".", 600}},
       {",:700", ".:600"}},
      {"a comma half the x-height tall stays",
       111,
       Block(10, "###"),
       {{",", 700}, {".", 600}},
       {",:700", ".:600"}},
  });
}

// A dash reading on a flat bar under the baseline (x-height line 100,
// baseline 120) is a typed underscore at the dash's confidence; a dash at
// x-height and bars of other sizes or places are not.
TEST_F(ChunkFixes, ADashOnABarUnderTheBaselineReadsAsAnUnderscore) {
  const WordRefRecord r = CapAndSmallRecord();
  const struct {
    const char* why;
    int top;
    std::vector<std::string> drawing;
    std::vector<std::pair<const char*, int>> readings;
    bool underscore;
  } cases[] = {
      {"a bar just under the baseline", 127, Block(2, "############"), {{"-", 1000}}, true},
      {"a thicker bar with a lesser reading",
       124,
       Block(3, "##############"),
       {{"-", 700}, {"=", 400}},
       true},
      {"a bar touching the baseline", 119, Block(2, "##########"), {{"-", 900}}, true},
      {"a hyphen at x-height", 108, Block(2, "########"), {{"-", 1000}}, false},
      {"a bar a quarter of the x-height thick", 122, Block(6, "##########"), {{"-", 800}}, false},
      {"a bar narrower than half the x-height", 125, Block(2, "#########"), {{"-", 800}}, false},
      {"a bar deeper than the x-height below the baseline",
       141,
       Block(2, "############"),
       {{"-", 800}},
       false},
  };
  // Each case through the full checks and through the checks of a short
  // word (tops and bottoms only).
  for (const bool partial : {false, true})
    for (const auto& c : cases) {
      TestChunk k(1, 1, 1, 0);
      k.chunk.box.top = static_cast<int16_t>(c.top);
      k.Draw(c.drawing);
      for (auto [text, conf] : c.readings) k.Add(text, conf);
      const PosCheckWord w{&r, kRefThreshold[0], 10, false, false, false, false};
      if (partial) ReadingPosCheckPartial(&k.chunk, 30, 20, 5, w);
      else ReadingPosCheck(&k.chunk, w);
      const Readings got = k.Readings();
      const std::string want = "_:" + std::to_string(c.readings.front().second);
      EXPECT_EQ(!got.empty() && got.front() == want, c.underscore)
          << c.why << (partial ? " (short word)" : "") << ": " << ::testing::PrintToString(got);
    }
}

// A superscript one read on a short narrow stroke above the x-height line
// (x-height line 100, baseline 120) reads as a quote at its confidence; a
// mark of a superscript one's size keeps the reading.
TEST_F(ChunkFixes, ASuperscriptOneOnAQuoteSizedStrokeReadsAsAQuote) {
  const WordRefRecord r = CapAndSmallRecord();
  struct Case {
    const char* why;
    // Each of the last two cases changes one size alone: 18 rows at the same width of 4, then 8
    // columns at the same 12 rows. Either is enough to keep the superscript reading.
    int top, rows, width;
    std::vector<std::pair<const char*, int>> readings;
    Readings want;
  } cases[] = {
      {"a quote-sized stroke read as a superscript one", 92, 12, 4, {{"\xB9", 607}, {"I", 500}}, {"':607"}},
      {"a quote reading already there is raised", 92, 12, 4, {{"\xB9", 607}, {"'", 300}}, {"':607"}},
      {"a mark as tall as the x-height keeps it", 92, 18, 4, {{"\xB9", 607}}, {"\xB9:607"}},
      {"a mark as wide as a superscript one keeps it", 92, 12, 8, {{"\xB9", 607}}, {"\xB9:607"}},
  };
  for (const Case& c : cases) {
    TestChunk k(1, 1, 1, 0);
    k.chunk.box.top = static_cast<int16_t>(c.top);
    k.Draw(Block(c.rows, std::string(c.width, '#')));
    for (auto [text, conf] : c.readings) k.Add(text, conf);
    ReadingPosCheck(&k.chunk, PosCheckWord{&r, kRefThreshold[0], 10, false, false, false, false});
    EXPECT_EQ(k.Readings(), c.want) << c.why;
  }
}

// A colon or a semicolon: a dot over a dot or over a comma, each mark one
// fragment. The lower mark's shape decides when its height agrees: a comma
// about twice as tall as the dot above it, a dot as tall as that dot.
TEST_F(ChunkFixes, ColonOrSemicolonByTheLowerMark) {
  struct MarkPair {
    const char* why;
    // The heights to compare: 14 rows under 7 is double, and a squat 10 under 7 is three rows
    // more, enough for a semicolon. 9 under 7 is only two more and changes nothing, nor does a
    // slim 8 under 6.
    int upperRows, upperWidth, lowerRows, lowerWidth;
    std::vector<std::pair<const char*, int>> readings;
    Readings want;
  };
  const MarkPair cases[] = {
      {"a dot under a dot is a colon", 6, 6, 6, 6, {{";", 700}, {":", 500}}, {"::700", ";:560"}},
      {"a comma under a dot is a semicolon", 7, 6, 14, 5, {{":", 700}, {";", 600}}, {";:700", "::560"}},
      {"a comma-shaped mark no taller than the dot decides nothing",
       6,
       6,
       8,
       3,
       {{":", 700}, {";", 600}},
       {"::700", ";:600"}},
      {"a squat comma three rows taller than the dot is a semicolon",
       7,
       7,
       10,
       6,
       {{":", 700}, {";", 400}},
       {";:700", "::560"}},
      {"an undecided mark less than three rows taller decides nothing",
       7,
       7,
       9,
       6,
       {{":", 700}, {";", 400}},
       {"::700", ";:400"}},
      {"nothing happens unless the best reading is a colon or semicolon",
       6,
       6,
       14,
       5,
       {{"i", 800}, {":", 700}},
       {"i:800", "::700"}},
  };
  for (const MarkPair& c : cases) {
    // The chunk of upper stands for the whole character. From lower only the fragment and comb are
    // linked in; its own chunk just serves to lay out the drawing.
    TestChunk upper(1, 1, 1, 0), lower(1, 1, 1, 0);
    upper.Draw(Block(c.upperRows, std::string(c.upperWidth, '#')));
    // Copied before the chunk box grows over both marks below, so that the fragment keeps the
    // extent of the upper mark alone.
    upper.fragment.box = upper.chunk.box;
    lower.chunk.box.top = static_cast<int16_t>(upper.chunk.box.bottom + 8);
    lower.Draw(Block(c.lowerRows, std::string(c.lowerWidth, '#')));
    lower.fragment.box = lower.chunk.box;
    upper.chunk.box.bottom = lower.chunk.box.bottom;
    upper.chunk.box.right = std::max(upper.chunk.box.right, lower.chunk.box.right);
    // Readings go in before the second member, which would raise them.
    for (auto [text, conf] : c.readings) upper.Add(text, conf);
    // The linked members and memberCount have to agree, so both change together, after the
    // readings are in.
    upper.comb.next = &lower.comb;
    upper.chunk.memberCount = 2;
    const int entry = upper.chunk.firstGuess->confidence;
    EXPECT_EQ(ColonSemicolonFix(&upper.chunk), entry) << c.why;
    EXPECT_EQ(upper.Readings(), c.want) << c.why;
  }
}

// Replaces seven rows at either end of a 30-row bar, rows 0 to 6 and rows 23 to 29. An empty
// string leaves its end plain, which is how a flag at the top alone is drawn.
std::vector<std::string> Serifed(const std::string& top, const std::string& bottom) {
  std::vector<std::string> v = Block(30, "..###..");
  for (int y = 0; y < 7; ++y) {
    if (!top.empty()) v[y] = top;
    if (!bottom.empty()) v[29 - y] = bottom;
  }
  return v;
}

TEST_F(ChunkFixes, StemReadingsFollowTheStemsShape) {
  CharAltInit();
  struct Case {
    const char* why;
    std::vector<std::string> drawing;
    std::vector<std::pair<const char*, int>> readings;
    bool noLexicon;
    Readings want;
  } cases[] = {
      {"a plain bar is rather l than 1",
       Block(30, "..###.."),
       {{"1", 800}, {"l", 700}},
       false,
       {"l:800", "1:700"}},
      {"feet on all corners: I ends first",
       Serifed("#######", "#######"),
       {{"l", 800}, {"1", 700}, {"I", 600}},
       false,
       {"I:800", "l:700", "1:600"}},
      {"a flag at the top left removes I",
       Serifed("#####..", ""),
       {{"1", 800}, {"I", 700}},
       false,
       {"1:800"}},
      {"without a lexicon an I on a plain bar loses a tenth",
       Block(30, "..###.."),
       {{"I", 800}, {"1", 700}},
       true,
       {"I:720", "1:700"}},
      {"other readings keep their places",
       Block(30, "..###.."),
       {{"o", 900}, {"1", 800}, {"l", 700}},
       false,
       {"o:900", "l:800", "1:700"}},
  };
  for (const Case& c : cases) {
    TestChunk k(1, 1, 1, 0);
    k.Draw(c.drawing);
    for (auto [text, conf] : c.readings) k.Add(text, conf);
    CharAltFix(&k.chunk, c.noLexicon);
    EXPECT_EQ(k.Readings(), c.want) << c.why;
  }
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

using testing_chunks::TestChunk;
using PositionReadings = EnglishActive;

// A chunk of the given rows with readings; the position class of each
// reading comes from the English data.
struct Word {
  TestChunk chunk;
  // Both rows are inclusive, hence the + 1 for the height. The chunk's constructor takes sizes but
  // no position, so the top and bottom are written into the box afterwards.
  Word(int top, int bottom, std::vector<std::pair<const char*, int>> readings, uint16_t kind = 0)
      : chunk(8, bottom - top + 1, 1, 0) {
    chunk.chunk.box.top = static_cast<int16_t>(top);
    chunk.chunk.box.bottom = static_cast<int16_t>(bottom);
    for (auto [text, conf] : readings) chunk.Add(text, conf)->kind |= kind;
  }
};

// The result keeps the address of the record, which therefore has to outlive it.
PosCheckWord Checks(const WordRefRecord& r, int threshold) {
  return PosCheckWord{&r, threshold, 8, false, false, false, false};
}

TEST_F(PositionReadings, RemovedReadingsComeBackByTheirKind) {
  bool settled;
  WordRefRecord small;
  // Three small letters on rows 100 to 120 offer no sign of a capital level, so settling excludes
  // the cap band. The cases below rest on that, which is why it is asserted and not just expected.
  const uint16_t cls = Feed(&small, {{kSmall, 100, 120}, {kSmall, 100, 120}, {kSmall, 100, 120}});
  settled = RefRecordSettle(&small, cls, true, {0, 0}, false);
  ASSERT_TRUE(settled);
  ASSERT_TRUE(small.band[kBandCap].excluded);

  Word capital(100, 120, {{"O", 800}, {"o", 600}});
  ReadingPosCheck(&capital.chunk.chunk, Checks(small, kRefThreshold[0]));
  EXPECT_EQ(capital.chunk.Readings(), (Readings{"o:600"})) << "the impossible capital is freed";
  EXPECT_TRUE(capital.chunk.chunk.flags & kRefChunkUpperDropped);
  EXPECT_TRUE(capital.chunk.chunk.flags & kRefChunkCompared);

  Word lone(100, 120, {{"O", 800}});
  ReadingPosCheck(&lone.chunk.chunk, Checks(small, kRefThreshold[0]));
  EXPECT_EQ(lone.chunk.Readings(), Readings{});
  EXPECT_TRUE(lone.chunk.chunk.flags & kRefChunkRecognise) << "a chunk left without readings is read again";

  Word marked(100, 120, {{"x", 700}});
  // The mark is set by hand on the guess that Add returns. The wanted 350 is half of the best
  // reading's 700, not half of the 600 this one came with.
  marked.chunk.Add("o", 600)->kind |= 2;  // sits too high for the word's letters
  ReadingPosCheck(&marked.chunk.chunk, Checks(small, kRefThreshold[0]));
  EXPECT_EQ(marked.chunk.Readings(), (Readings{"x:700", "o:350"})) << "off-line: half the best";
}

TEST_F(PositionReadings, ThresholdOfTheModeDecidesAPartlyPenalisedReading) {
  const WordRefRecord r = CapAndSmallRecord();
  // A "p" stopping three rows above the descender band's upper limit (122)
  // with tolerance 4 keeps a quarter: 440 -> 110.
  for (int mode : {0, 1, 2}) {
    // Row 119 is three short of 122, and with tolerance 4 that leaves (4 - 3) / 4 of 440. Each
    // mode needs a new word, because a checked chunk is flagged as compared and a second check
    // would leave it alone.
    Word p(100, 119, {{"p", 440}});
    ReadingPosCheck(&p.chunk.chunk, Checks(r, kRefThreshold[mode]));
    EXPECT_EQ(p.chunk.Readings(), mode == 0 ? Readings{} : Readings{"p:110"}) << mode;
  }
}

TEST_F(PositionReadings, EachChunkIsComparedOnce) {
  bool settled;
  WordRefRecord small;
  settled =
      RefRecordSettle(&small, Feed(&small, {{kSmall, 100, 120}, {kSmall, 100, 120}}), true, {0, 0}, false);
  ASSERT_TRUE(settled);
  Word w(100, 120, {{"O", 800}, {"o", 600}});
  // Set by hand ahead of the first check. In RemovedReadingsComeBackByTheirKind the same two
  // readings lose the O, so a list left unchanged shows that the flag holds the check back.
  w.chunk.chunk.flags |= kRefChunkCompared;
  ReadingPosCheck(&w.chunk.chunk, Checks(small, kRefThreshold[0]));
  EXPECT_EQ(w.chunk.Readings(), (Readings{"O:800", "o:600"}));
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

using testing_chunks::TestChunk;
using WordRecords = EnglishActive;

// A word of chunks, each given as rows and readings, linked left to right.
class TestWord {
 public:
  struct Letter {
    int top, bottom;
    std::vector<std::pair<const char*, int>> readings;
  };
  explicit TestWord(std::initializer_list<Letter> letters) {
    for (const Letter& l : letters) {
      chunks_.push_back(std::make_unique<TestChunk>(10, l.bottom - l.top + 1, 1, 0));
      Schunk& k = chunks_.back()->chunk;
      k.box.top = static_cast<int16_t>(l.top);
      k.box.bottom = static_cast<int16_t>(l.bottom);
      for (auto [text, conf] : l.readings) chunks_.back()->Add(text, conf);
      if (chunks_.size() > 1) chunks_[chunks_.size() - 2]->chunk.next = &k;
    }
  }
  // Each chunk widens the range from its empty start, so kRowNone has to compare greater than the
  // rows in use. The word needs at least one letter for front(), and the view points into the
  // word, which has to outlive it.
  RefWordView View(int typicalHeight = 30) {
    RefWordView v{&chunks_.front()->chunk, kRowNone, 0, typicalHeight, 4, false, {nullptr, nullptr}};
    for (auto& c : chunks_) {
      v.top = std::min(v.top, c->chunk.box.top);
      v.bottom = std::max(v.bottom, c->chunk.box.bottom);
    }
    return v;
  }
  TestChunk& operator[](size_t i) { return *chunks_[i]; }

 private:
  // Held by pointer because the next links and the views keep the addresses of chunks, which must
  // not move when the vector grows.
  std::vector<std::unique_ptr<TestChunk>> chunks_;
};

TEST_F(WordRecords, CapitalsAndSmallLettersSettleTwoLevels) {
  TestWord hello(
      {{90, 120, {{"H", 800}}}, {100, 120, {{"e", 800}}}, {90, 120, {{"l", 800}}}, {100, 120, {{"o", 800}}}});
  WordRefRecord r;
  ASSERT_TRUE(WordRefRecordBuild(hello.View(), true, false, &r));
  EXPECT_EQ(r.band[kBandCap].line, 90);
  EXPECT_EQ(r.band[kBandX].line, 100);
  EXPECT_EQ(r.band[kBandBaseline].line, 120);
  EXPECT_FALSE(r.band[kBandCap].excluded);
  EXPECT_FALSE(r.band[kBandX].excluded);
  // The average top is worked out in whole numbers: 30 / 8 is 3, so each tall letter counts as 93,
  // and the sum 386 / 4 gives 96.
  const WordLetterStatsRec s = WordLetterStats(hello.View());
  EXPECT_EQ(s.result, 2);
  EXPECT_EQ(s.averageBaseline, 120);
  // Tops: x-height letters at 100, capitals at 90 + 30/8.
  EXPECT_EQ(s.averageTop, (100 + 100 + 93 + 93) / 4);
  EXPECT_EQ(s.spread, 0);
}

TEST_F(WordRecords, AnAllXHeightWordRulesOutItsCapitalReadings) {
  // "once" with its first chunk also read "O": that chunk counts for no
  // level, the others settle the x-height band and exclude the cap band.
  TestWord once({{100, 120, {{"o", 800}, {"O", 700}}},
                 {100, 120, {{"n", 800}}},
                 {100, 120, {{"c", 800}, {"C", 650}}},
                 {100, 120, {{"e", 800}}}});
  WordRefRecord r;
  // The typical height is 20, the distance from 100 to 120 that these letters span; the default of
  // 30 suits words that reach up to 90.
  ASSERT_TRUE(WordRefRecordBuild(once.View(20), true, false, &r));
  EXPECT_TRUE(r.band[kBandCap].excluded);
  EXPECT_EQ(r.band[kBandX].count, 4);
  // The only check call, made on the first chunk. None names the third, yet its C is expected to
  // be gone as well by the time this returns.
  ReadingPosCheck(&once[0].chunk, PosCheckWord{&r, kRefThreshold[0], 10, false, false, false, false});
  EXPECT_EQ(once[0].Readings(), (Readings{"o:800"}));
  EXPECT_EQ(once[2].Readings(), (Readings{"c:800"}));
  EXPECT_EQ(once[1].Readings(), (Readings{"n:800"}));
}

TEST_F(WordRecords, AShortMarkWithoutFullHeightClassesIsNotUsed) {
  // "a." : the period is short and claims a below-x top; it leaves the bands
  // to the letter.
  TestWord w({{100, 120, {{"a", 800}}}, {116, 120, {{".", 800}}}});
  WordRefRecord r;
  // The result is left unasserted, since only the counts matter here: the period covers just 116
  // to 120, and a count of 2 would mean that it had been let in.
  WordRefRecordBuild(w.View(), true, false, &r);
  EXPECT_EQ(r.band[kBandTops].count, 1);
  EXPECT_EQ(r.band[kBandBottoms].count, 1);
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

using PartialChecks = EnglishActive;

TEST_F(PartialChecks, MarksAreHeldToTheTopsAndBottomsAlone) {
  const WordRefRecord r = CapAndSmallRecord();  // x-height line 100, tolerance 4; baseline upper 115
  const PosCheckWord w{&r, kRefThreshold[1], 10, false, false, false, false};
  struct Case {
    const char* why;
    // Two rows above the line at tolerance 4 leaves (4 - 2) / 4 of 800, that is 400. The
    // apostrophe ending at 121 is six rows past 115, beyond the tolerance, and goes. The last two
    // cases repeat the top of 98, so that only the short word or the lone word on its line
    // accounts for the full 800.
    int top, bottom, wordHeight, lineWords;
    const char* read;
    Readings want;
  } cases[] = {
      {"a period level with the x-height line", 100, 120, 30, 3, ".", {".:800"}},
      {"a period two rows above it loses half", 98, 120, 30, 3, ".", {".:400"}},
      {"an apostrophe reaching the baseline band is freed", 110, 121, 30, 3, "'", {}},
      {"a raised apostrophe stays", 90, 100, 30, 3, "'", {"':800"}},
      {"not on a word shorter than the line's letters", 98, 120, 20, 3, ".", {".:800"}},
      {"not on a line of one word", 98, 120, 30, 1, ".", {".:800"}},
  };
  for (const Case& c : cases) {
    TestChunk k(6, c.bottom - c.top + 1, 1, 0);
    k.chunk.box.top = static_cast<int16_t>(c.top);
    k.chunk.box.bottom = static_cast<int16_t>(c.bottom);
    k.Add(c.read, 800);
    ReadingPosCheckPartial(&k.chunk, c.wordHeight, 30, c.lineWords, w);
    EXPECT_EQ(k.Readings(), c.want) << c.why;
  }
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

using testing_chunks::TestChunk;
using BhChunks = EnglishActive;

TEST_F(BhChunks, OpenBottomGivesHRoundRightGivesB) {
  const std::vector<std::string> h = DrawnH(), b = DrawnB();
  // The winner takes the 800 and the loser gets eight tenths of it, 640, although it had 600
  // before. A list already in the right order is not touched, so there the loser keeps its 600.
  DrawnCase cases[] = {
      {"an h read as b", h, {{"b", 800}, {"h", 600}}, {"h:800", "b:640"}},
      {"a b read as h", b, {{"h", 800}, {"b", 600}}, {"b:800", "h:640"}},
      {"an h read as h stays", h, {{"h", 800}, {"b", 600}}, {"h:800", "b:600"}},
  };
  for (const DrawnCase& c : cases) {
    TestChunk k(1, 1, 1, 0);
    Fill(&k, c);
    k.chunk.strokeWidth = 2;
    EXPECT_EQ(BhFix(&k.chunk), 800) << c.why;
    EXPECT_EQ(k.Readings(), c.want) << c.why;
  }
}

}  // namespace
}  // namespace tvk
