// The host word exchange against a scripted host: the request codes, the
// dialogue's ranges, the pending slot, the alignment of the host's text
// onto the chunks in both modes, and the bounds on a host that misbehaves.
#include "recog/word_exchange.h"

#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "recog/words.h"
#include "tests/gate/feed_fixture.h"

namespace tvk::feedtest {
namespace {

struct Answer {
  std::string text;
  int result;
};

// The host: answers each question from the script (kExchangeEnd when it
// runs out) and notes what it was asked.
struct ScriptedHost {
  std::vector<Answer> script;
  size_t next = 0;
  std::vector<std::vector<uint32_t>> requests;
  bool silent = false;  // never clears the exchange bit
} g_host;

void HostTurn(int event) {
  WordExchangeRecord* rec = WordExchangeArea();
  if (event != kEvWordExchange || g_host.silent || !(StateWord() & kStWordExchange)) return;
  g_host.requests.emplace_back(rec->codes, rec->codes + rec->count);
  const Answer a =
      g_host.next < g_host.script.size() ? g_host.script[g_host.next++] : Answer{"", kExchangeEnd};
  size_t i = 0;
  for (; i < a.text.size(); ++i) rec->answer[i] = static_cast<uint8_t>(a.text[i]);
  rec->answer[i] = 0;
  rec->result = a.result;
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStWordExchange));
}

constexpr uint32_t kDoubt = kChunkRescoreMode1;

class WordExchange : public FeedTest {
 protected:
  void SetUp() override {
    FeedTest::SetUp();
    g_host = ScriptedHost{};
    WordAlignInit();
    ProgressHandlerSet(HostTurn);
    SettingSet(kSettingProgressEvents, 1);
    SettingSet(kSettingRecognition, 1);
  }
  void TearDown() override {
    WordAlignDrop(0);
    ProgressHandlerSet(nullptr);
    SettingSet(kSettingProgressEvents, 0);
    SettingSet(kSettingRecognition, 0);
    SettingSet(kSettingExchangeMode, 0);
    FeedTest::TearDown();
  }
  // A drawn word whose chunks in `doubtful` (0-based) are marked doubtful.
  WordChunk* Doubtful(const std::vector<Readings>& readings, const std::vector<int>& doubtful) {
    WordChunk* w = DrawnWord(readings, {kRing, kBar, kHook, kStem}, 0);
    int i = 0;
    for (Schunk* c = w->chunks; c; c = c->next, ++i)
      if (std::find(doubtful.begin(), doubtful.end(), i) != doubtful.end()) c->flags |= kDoubt;
    return w;
  }
  // Submits the word, which goes pending, and takes it back aligned.
  WordChunk* Exchanged(WordChunk* w) {
    WordChunk* slot = w;
    EXPECT_EQ(WordHostSubmit(&slot), 0);
    EXPECT_EQ(slot, nullptr) << "nothing was pending before";
    EXPECT_EQ(WordAlignPending(), w);
    return WordAlignTake();
  }
  static std::string Confirmed(const WordChunk* w) {
    std::string s;
    for (const Schunk* c = w->chunks; c; c = c->next) {
      const Guess* g = c->firstGuess;
      const bool sure = g && g->confidence == 1000 && (g->sources & kSourceSplitter) && !(c->flags & kDoubt);
      s += std::string(g ? g->text : "_") + (sure ? "" : "?") + "|";
    }
    return s;
  }
};

TEST_F(WordExchange, AnEmptyAnswerConfirmsTheWordAsRead) {
  WordChunk* w = Doubtful({{{"c", 800}}, {{"a", 300}, {"o", 250}}}, {1});
  EXPECT_EQ(Exchanged(w), w);
  EXPECT_EQ(Confirmed(w), "c|a|");
  EXPECT_EQ(w->chunks->next->firstGuess->next, nullptr) << "the rival reading goes";
  EXPECT_TRUE(w->pipelineFlags & kPipeLexFound);
  EXPECT_EQ(WordAlignPending(), nullptr);
  // One question about the doubtful chunk: the word's characters, the range
  // and doubt marked, then the separator.
  ASSERT_EQ(g_host.requests.size(), 1u);
  const uint32_t asked = kRequestAsked | kRequestIndexed;
  EXPECT_EQ(g_host.requests[0],
            (std::vector<uint32_t>{'c' | asked, 'a' | asked | kRequestDoubtful | kRequestInRange,
                                   kRequestSeparator}));
  EXPECT_EQ(StateWord() & kStWordExchange, 0u);
}

// The host widens the range over two chunks and answers one character: the
// two become one chunk that reads it.
TEST_F(WordExchange, ARangeOfSeveralChunksBecomesOneChunk) {
  WordChunk* w = Doubtful({{{"r", 400}}, {{"n", 400}}, {{"o", 900}}}, {0});
  const Box first = w->chunks->box, second = w->chunks->next->box;
  g_host.script = {{"", kExchangeWidenRight}, {"m", kExchangeEnd}};
  Exchanged(w);
  EXPECT_EQ(Confirmed(w), "m|o|");
  EXPECT_EQ(w->chunks->box.left, first.left);
  EXPECT_EQ(w->chunks->box.right, second.right);
  ASSERT_EQ(g_host.requests.size(), 2u);
  EXPECT_TRUE(g_host.requests[1][1] & kRequestInRange) << "the widened range holds the second chunk";
  EXPECT_FALSE(g_host.requests[1][2] & kRequestInRange);
}

// The host walks the ranges: the next doubtful range, then a move left.
TEST_F(WordExchange, TheResultCodesMoveTheRange) {
  WordChunk* w = Doubtful({{{"b", 800}}, {{"e", 400}}, {{"a", 800}}, {{"t", 400}}}, {1, 3});
  g_host.script = {{"o", kExchangeNextRange}, {"", kExchangeMoveLeft}, {"", kExchangeEnd}};
  Exchanged(w);
  EXPECT_EQ(Confirmed(w), "b|o|a|t|");
  ASSERT_EQ(g_host.requests.size(), 3u);
  const auto inRange = [](const std::vector<uint32_t>& r) {
    std::string s;
    for (uint32_t c : r)
      if (c & kRequestInRange) s += static_cast<char>(c & kRequestCharMask);
    return s;
  };
  EXPECT_EQ(inRange(g_host.requests[0]), "e");
  EXPECT_EQ(inRange(g_host.requests[1]), "t");
  EXPECT_EQ(inRange(g_host.requests[2]), "a");
}

// The whole-word mode aligns by costs: one character for three chunks merges
// them, and a trailing space marks the chunk's reading.
TEST_F(WordExchange, TheWholeWordModeAlignsTheHostsTextByCost) {
  SettingSet(kSettingExchangeMode, 1);
  WordChunk* w = Doubtful({{{"r", 800}}, {{"n", 800}}, {{"i", 800}}}, {1});
  g_host.script = {{"m", kExchangeEnd}};
  Exchanged(w);
  EXPECT_EQ(Confirmed(w), "m|");
  EXPECT_TRUE(g_host.requests[0][0] & kRequestInRange) << "the whole word is asked about";

  WordChunk* v = Doubtful({{{"c", 800}}, {{"a", 800}}}, {0});
  g_host.script = {{"ca ", kExchangeEnd}};
  g_host.next = 0;
  Exchanged(v);
  EXPECT_EQ(Confirmed(v), "c|a|");
  EXPECT_TRUE(v->chunks->next->firstGuess->kind & kGuessKindSplitPoint);
  EXPECT_FALSE(v->chunks->firstGuess->kind & kGuessKindSplitPoint);
}

// The neighbours are written along the line: from two words before, three
// words in all; the second word handed over gives back the first.
TEST_F(WordExchange, NeighboursAreAskedWithTheWordAndTheFirstWordComesBackWithTheSecond) {
  std::vector<WordChunk*> line;
  for (const char* t : {"a", "b", "c", "d"}) line.push_back(Doubtful({{{t, 800}}}, {}));
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    line[i]->next = line[i + 1];
    line[i + 1]->previous = line[i];
  }
  line[2]->chunks->flags |= kDoubt;
  WordChunk* slot = line[2];
  ASSERT_EQ(WordHostSubmit(&slot), 0);
  const uint32_t asked = kRequestAsked | kRequestIndexed | kRequestInRange | kRequestDoubtful;
  ASSERT_EQ(g_host.requests.size(), 1u);
  EXPECT_EQ(g_host.requests[0], (std::vector<uint32_t>{'a', ' ', 'b', ' ', 'c' | asked, ' '}));
  EXPECT_EQ(line[1]->next, line[3]) << "the pending word leaves its line's links";

  slot = line[3];
  line[3]->chunks->flags |= kDoubt;
  ASSERT_EQ(WordHostSubmit(&slot), 0);
  EXPECT_EQ(slot, line[2]);
  EXPECT_EQ(Confirmed(line[2]), "c|");
  EXPECT_EQ(WordAlignPending(), line[3]);
}

// A host that never answers, or answers an unknown code, does not hold the
// engine: the word is confirmed as read, without its member links.
TEST_F(WordExchange, AHostThatMisbehavesEndsTheDialogue) {
  WordChunk* w = Doubtful({{{"c", 800}}, {{"a", 300}}}, {1});
  for (Schunk* c = w->chunks; c; c = c->next) c->firstComb = CombNew();  // a member link
  g_host.silent = true;
  Exchanged(w);
  EXPECT_EQ(Confirmed(w), "c|a|");
  EXPECT_EQ(w->chunks->firstComb, nullptr) << "an unanswered word loses its member links";
  EXPECT_EQ(StateWord() & kStWordExchange, 0u);

  g_host = ScriptedHost{};
  g_host.script = {{"", 9}};
  WordChunk* v = Doubtful({{{"c", 800}}}, {0});
  Exchanged(v);
  EXPECT_EQ(g_host.requests.size(), 1u) << "the code is not asked again";
  EXPECT_TRUE(StateWord() & kStFatal);
  StateWordReset(StateWord() & ~static_cast<uint32_t>(kStFatal));
}

TEST_F(WordExchange, AWordWithoutATableStaysWithTheCaller) {
  std::vector<Readings> many(101, Readings{{"i", 800}});
  WordChunk* w = Doubtful(many, {0});
  WordChunk* slot = w;
  EXPECT_EQ(WordHostSubmit(&slot), 0);
  EXPECT_EQ(slot, w);
  EXPECT_EQ(WordAlignPending(), nullptr);
  EXPECT_TRUE(g_host.requests.empty());

  WordChunk* empty = Word({});
  slot = empty;
  EXPECT_EQ(WordHostSubmit(&slot), -1);
  EXPECT_EQ(slot, empty);
}

}  // namespace
}  // namespace tvk::feedtest
