// A rendered page that repeats rare words: the dictionary learns the glyphs
// of the words finished first, later occurrences read from it (source flag
// 0x10) at least as well as the first ones, and the entries kept after the
// page part ends stay within the cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/state_vars.h"
#include "core/steps/run_steps.h"
#include "lang/lang_services.h"
#include "recog/recog_services.h"
#include "recog/text_lines.h"
#include "recog/words.h"
#include "tests/blocks/page_fixture.h"
#include "tools/pagegen/page_renderer.h"
#include "tools/words/word_run.h"

namespace tvk {
namespace {

// Renders a page of repeated words, recognises it and compares the first reading of each word with
// the later ones. The bitmap goes to the engine, PageNextWord then hands out one word at a time,
// and each is scored, filed under first or later and freed. The engine must be started, the
// language loaded and the page opened before the word source is installed. The entry count is read
// after the page commit and before the engine closes.
constexpr uint16_t kFromDictionary = 0x10;

const std::vector<std::string> kRare = {"zephyr", "quixotic", "kumquat", "wyvern", "fjord", "jinxed"};

// Correctness is judged for the whole word, while the dictionary's share is counted in chunks.
struct Occurrence {
  bool correct;
  int chunks, fromDictionary;
};

TEST(FeedPage, RepeatedRareWordsReadFromTheDictionary) {
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) {
    std::string line;
    for (size_t k = 0; k < kRare.size(); ++k) line += (k ? " " : "") + kRare[(k + i) % kRare.size()];
    lines.push_back(line);
  }
  tvkpagegen::PageLayout layout;
  layout.fontFile = blocktest::FontPath("DejaVuSans.ttf");
  layout.points = 11;
  layout.width = 1800;
  layout.rows = 1400;
  tvkpagegen::Bitmap bitmap;
  std::string error;
  ASSERT_TRUE(tvkpagegen::RenderPage(layout, lines, bitmap, error)) << error;
  tvkblocks::Page page;
  page.width = bitmap.width;
  page.rows = bitmap.rows;
  page.bits = bitmap.bits;

  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  ASSERT_TRUE(tvkwords::LanguageLoad(std::string(std::getenv("TVK_BUILD_DIR")) + "/data", error)) << error;
  tvkblocks::RunResult blocks;
  ASSERT_EQ(engine.Open(page, {}, &blocks), 0);
  LineReceiverSet(nullptr, nullptr);
  RecognitionRunInit();
  PageWordSourceInstall();
  std::vector<Occurrence> first, later;
  std::vector<int> seen(kRare.size(), 0);
  int position = 0;
  // Line ends and empty zones are passed over; any other status without a word ends the loop,
  // errors included.
  for (bool end = false; !end;) {
    WordChunk* w = nullptr;
    int zone = 0;
    const int s = PageNextWord(&w, &zone);
    if (s == kPageWord && w) {
      std::string text;
      Occurrence o{false, 0, 0};
      for (const Schunk* c = w->chunks; c; c = c->next, ++o.chunks) {
        // A chunk without a guess adds a mark that no printed word contains, so the word counts as
        // wrong.
        text += c->firstGuess ? c->firstGuess->text : "~";
        if (c->firstGuess && (c->firstGuess->sources & kFromDictionary)) ++o.fromDictionary;
      }
      // Words come out in reading order: the position names the printed word.
      const size_t line = position / kRare.size(), k = position % kRare.size();
      const size_t word = (k + line) % kRare.size();
      o.correct = text == kRare[word];
      (seen[word]++ ? later : first).push_back(o);
      ++position;
      WordFree(w);
      continue;
    }
    end = s != kPageLineEnd && s != kPageZoneEmpty;
  }
  ASSERT_EQ(position, static_cast<int>(lines.size() * kRare.size())) << "every printed word once";
  MpdPageCommit();
  const int32_t entries = StateVarGet(kStateGlyphEntries);
  engine.Close(&blocks);

  // Gives correct words per word, or dictionary chunks per chunk when the flag is set; an empty
  // list gives 0 instead of a division by zero.
  const auto share = [](const std::vector<Occurrence>& v, bool dictionary) {
    int n = 0, d = 0;
    for (const Occurrence& o : v) {
      n += dictionary ? o.chunks : 1;
      d += dictionary ? o.fromDictionary : o.correct;
    }
    return n ? double(d) / n : 0.0;
  };
  EXPECT_GE(share(later, false), share(first, false)) << "later occurrences read at least as well";
  EXPECT_GT(share(later, true), share(first, true)) << "the dictionary grows as the page is read";
  EXPECT_GT(share(later, true), 0.4) << "many glyphs of later occurrences come from the dictionary";
  EXPECT_GT(entries, 0);
  EXPECT_LE(entries, 800);
}

}  // namespace
}  // namespace tvk
