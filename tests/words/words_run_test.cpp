// Words from a rendered page through the block cursor: every printed line
// becomes one raw line whose words are the line's words, and tarvisk-words
// prints them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "records/span_pool.h"
#include "tests/blocks/page_fixture.h"
#include "tests/support/shell.h"
#include "tools/image/pbm.h"
#include "tools/words/word_run.h"

namespace tvk {
namespace {

std::string BuildDir() { return std::getenv("TVK_BUILD_DIR"); }

// The printed lines of the block fixture's page, by whitespace words. The
// raw cut finds every space, also where a j's tail reaches under the word
// before it ("liquor jugs", "Jim: 'ij'").
const std::vector<int> kWordsPerLine = {9, 10, 9, 7, 9, 8, 9, 10, 8};

TEST(WordsRun, EveryPrintedLineGivesItsWords) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSans.ttf", 11, 300, 1});
  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  std::string error;
  ASSERT_TRUE(tvkwords::LanguageLoad(BuildDir() + "/data", error)) << error;
  const tvkwords::WordsResult run = tvkwords::WordsRun(engine, r.page, {});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.droppedLines, 0);
  ASSERT_EQ(run.lines.size(), kWordsPerLine.size());
  for (size_t i = 0; i < run.lines.size(); ++i) {
    const tvkwords::LineRecord& line = run.lines[i];
    EXPECT_EQ(static_cast<int>(line.words.size()), kWordsPerLine[i]) << "line " << i + 1;
    EXPECT_LE(line.box.top, r.baselines[0][i]);
    EXPECT_GE(line.box.bottom, r.baselines[0][i]);
    for (size_t w = 1; w < line.words.size(); ++w)
      EXPECT_GT(line.words[w].box.left, line.words[w - 1].box.right) << "line " << i + 1 << " word " << w;
    for (const tvkwords::WordRecord& word : line.words) {
      EXPECT_FALSE(word.chunks.empty());
      EXPECT_GE(word.confidence, 1);
    }
  }
  EXPECT_EQ(run.lines[0].words[0].chunks.size(), 3u) << "T, h, e";
}

TEST(WordsTool, PrintsLinesAndWordsAndRefusesBadInput) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSans.ttf", 11, 300, 1});
  PbmImage pbm;
  pbm.width = r.page.width, pbm.height = r.page.rows, pbm.bits = r.page.bits;
  std::string error;
  const std::string page = ::testing::TempDir() + "/words_tool_" + std::to_string(::getpid()) + ".pbm";
  ASSERT_TRUE(PbmWrite(page, pbm, error)) << error;
  const std::string tool = BuildDir() + "/tools/words/tarvisk-words";
  for (const char* option : {"", " --guesses"}) {
    const testbench::ShellResult run = testbench::Shell(tool + " " + page + option);
    ASSERT_EQ(run.status, 0) << run.out;
    std::istringstream out(run.out);
    std::string text;
    int lines = 0, words = 0, chunks = 0;
    while (std::getline(out, text)) {
      if (text.rfind("line ", 0) == 0) {
        ++lines;
        EXPECT_EQ(text.rfind("line " + std::to_string(lines) + " zone 1 box ", 0), 0u) << text;
      } else if (text.rfind("    [", 0) == 0) {
        ++chunks;
      } else {
        ASSERT_EQ(text.rfind("  ", 0), 0u) << text;
        ++words;
      }
    }
    EXPECT_EQ(lines, 9);
    EXPECT_EQ(words, 79);
    EXPECT_EQ(chunks > 0, std::string(option) == " --guesses");
  }
  EXPECT_EQ(testbench::Shell(tool).status, 2);
  EXPECT_EQ(testbench::Shell(tool + " /nonexistent.pbm").status, 1);
  EXPECT_EQ(testbench::Shell(tool + " " + page + " --data /nonexistent").status, 1);
  std::remove(page.c_str());
}

}  // namespace
}  // namespace tvk
