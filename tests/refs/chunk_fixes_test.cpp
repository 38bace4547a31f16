// The fixes on a chunk's readings, on drawn marks and stems with the
// English data active: which reading wins and where the confidences go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recog/char_fixes.h"
#include "tests/refs/english_fixture.h"
#include "tests/refs/guess_fakes.h"

namespace tvk {
namespace {

using fakes::TestChunk;
using Readings = std::vector<std::string>;
using ChunkFixes = EnglishActive;

std::vector<std::string> Block(int rows, const std::string& row) { return std::vector<std::string>(rows, row); }

TEST_F(ChunkFixes, PeriodOrCommaByTheMarksShape) {
  struct Case {
    const char* why;
    std::vector<std::string> drawing;
    std::vector<std::pair<const char*, int>> readings;
    Readings want;
  } cases[] = {
      {"a mark twice as tall as wide is a comma", Block(20, "##########"), {{".", 700}, {",", 500}},
       {",:700", ".:560"}},
      {"a 4 x 2 mark with like ends is a period", Block(4, "##"), {{",", 700}, {".", 600}},
       {".:700", ",:560"}},
      {"the preferred reading is added when only its rival is there", Block(20, "##########"),
       {{".", 700}}, {",:700", ".:560"}},
      {"a round dot read as a period stays", Block(10, "##########"), {{".", 700}, {",", 500}},
       {".:700", ",:500"}},
      {"nothing happens unless the best reading is a mark", Block(20, "##########"),
       {{"l", 800}, {".", 700}}, {"l:800", ".:700"}},
  };
  for (const Case& c : cases) {
    TestChunk k(1, 1, 1, 0);
    k.Draw(c.drawing);
    for (auto [text, conf] : c.readings) k.Add(text, conf);
    const int entry = k.chunk.firstGuess->confidence;
    EXPECT_EQ(PeriodCommaFix(&k.chunk), entry) << c.why;
    EXPECT_EQ(k.Readings(), c.want) << c.why;
  }
}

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
      {"a plain bar is rather l than 1", Block(30, "..###.."), {{"1", 800}, {"l", 700}}, false,
       {"l:800", "1:700"}},
      {"feet on all corners: I ends first", Serifed("#######", "#######"),
       {{"l", 800}, {"1", 700}, {"I", 600}}, false, {"I:800", "l:700", "1:600"}},
      {"a flag at the top left removes I", Serifed("#####..", ""), {{"1", 800}, {"I", 700}}, false,
       {"1:800"}},
      {"without a lexicon an I on a plain bar loses a tenth", Block(30, "..###.."),
       {{"I", 800}, {"1", 700}}, true, {"I:720", "1:700"}},
      {"other readings keep their places", Block(30, "..###.."), {{"o", 900}, {"1", 800}, {"l", 700}},
       false, {"o:900", "l:800", "1:700"}},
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
