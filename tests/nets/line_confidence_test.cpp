// Line confidence and the doubt test over main networks loaded from small
// sections: the feature positions (reading features from 0, word features
// from the selector) against the naive reference pass, the fixed answers
// (host-confirmed 998, placeholders, chunks without readings), the choice
// of the second network, and the doubt limit.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/prop_tables.h"
#include "lang/lang_data.h"
#include "recog/line_confidence.h"
#include "records/guesses.h"
#include "tests/lang/lang_fixture.h"
#include "tests/nets/net_model.h"

namespace tvk::nettest {
namespace {

using langtest::LoadBytes;

constexpr int kInputs = 61, kSelector = 33;
constexpr int kPipeWordFeature = 0x20;  // the first word feature
constexpr int kSettingDoubtLimit = 11;
constexpr uint32_t kChunkDoubt = 0x2000;

// One layer of 61 inputs: weight w0 on the reading confidence (position 0),
// wWord on the first word feature (at the selector), bias b.
Model ConfModel(int w0, int wWord, int bias, int scale) {
  ModelLayer L{kInputs, 1, {static_cast<int8_t>(bias)}, std::vector<int8_t>(kInputs, 0), scale};
  L.weights[0] = static_cast<int8_t>(w0);
  L.weights[kSelector] = static_cast<int8_t>(wWord);
  return {{L}, {0}};
}

// The reference answer of ConfModel for a reading confidence and the
// word's first feature: 500 + the output activation.
int Expected(const Model& m, int confidence, bool wordBit) {
  std::vector<int32_t> in(kInputs, 0);
  in[0] = confidence * 512 / 1000;
  in[kSelector] = wordBit ? kConfYes : kConfNo;
  return 500 + ReferenceForward(m, in)[0].activations[0];
}

struct Reading {
  const char* text;
  int confidence;
  uint16_t sources;
};

class LineConfidenceTest : public langtest::LangTest {
 protected:
  void TearDown() override {
    for (Schunk& c : chunks_) GuessFreeAll(&c);
    NetsFree();
    LangTest::TearDown();
  }
  void Load(const Model& main1, const Model& main2, int selector = kSelector) {
    langgen::ByteWriter w;
    w.U16(101);
    w.Append(ModelBytes(main1, selector));
    w.Append(ModelBytes(main2, selector));
    ASSERT_EQ(LoadBytes(NetSectionRead, w.bytes()), 0);
  }
  // A word of one chunk per reading list (best first); an empty list makes
  // a chunk without readings.
  WordChunk* Word(std::initializer_list<std::vector<Reading>> perChunk, uint32_t pipeline = 0) {
    chunks_.reserve(16);
    WordChunk& w = words_.emplace_back();
    w.pipelineFlags = pipeline;
    Schunk** tail = &w.chunks;
    for (const std::vector<Reading>& readings : perChunk) {
      Schunk& c = chunks_.emplace_back();
      c.box = {0, 0, 9, 19};
      Guess** g = &c.firstGuess;
      for (const Reading& r : readings) {
        *g = GuessInit(GuessNew());
        GuessSetText(*g, r.text);
        (*g)->confidence = static_cast<uint16_t>(r.confidence);
        (*g)->sources = r.sources;
        g = &(*g)->next;
      }
      *tail = &c;
      tail = &c.next;
    }
    return &w;
  }
  // The words chained as a line hands them out.
  WordChunk* Line() {
    for (size_t i = 0; i + 1 < words_.size(); ++i) words_[i].next = &words_[i + 1];
    return &words_.front();
  }
  std::vector<Schunk> chunks_;
  std::vector<WordChunk> words_ = [] {
    std::vector<WordChunk> v;
    v.reserve(4);
    return v;
  }();
};

TEST_F(LineConfidenceTest, BestReadingsAreCalibratedAndTheWordTakesTheLowest) {
  const Model m = ConfModel(100, 60, -20, 2000);
  Load(m, ConfModel(0, 0, 0, 1));
  WordChunk* a =
      Word({{{"a", 800, 0}, {"o", 700, 0}}, {{"b", 300, 0x20}}, {{"\x01", 650, 0}}}, kPipeWordFeature);
  WordChunk* b = Word({{{"c", 400, 0}}, {}});
  WordChunk* c = Word({{{"d", 0, 0x100}}});
  LineConfidenceNet(Line());
  const Schunk* ca = a->chunks;
  EXPECT_EQ(ca->firstGuess->confidence, Expected(m, 800, true)) << "word features at the selector";
  EXPECT_EQ(ca->firstGuess->next->confidence, 700) << "only the best reading";
  EXPECT_EQ(ca->next->firstGuess->confidence, 998) << "confirmed by the host";
  EXPECT_EQ(ca->next->next->firstGuess->confidence, 650) << "the placeholder keeps its own";
  EXPECT_EQ(a->confidence, std::min({Expected(m, 800, true), 998, 650}));
  EXPECT_EQ(b->chunks->firstGuess->confidence, Expected(m, 400, false));
  EXPECT_EQ(b->confidence, 1) << "a chunk without a reading";
  EXPECT_EQ(c->chunks->firstGuess->confidence, 1) << "a zeroed reading";
}

TEST_F(LineConfidenceTest, ASaturatedAnswerCountsAs998AndSetting16Picks) {
  Load(ConfModel(127, 0, 127, 3000), ConfModel(0, 0, -100, 3000));
  WordChunk* w = Word({{{"a", 900, 0}}});
  LineConfidenceNet(Line());
  EXPECT_EQ(w->chunks->firstGuess->confidence, 999);
  EXPECT_EQ(w->confidence, 998);
  SettingSet(kSettingImageMode, 3);
  w->chunks->firstGuess->confidence = 900;
  LineConfidenceNet(Line());
  EXPECT_EQ(w->chunks->firstGuess->confidence, Expected(ConfModel(0, 0, -100, 3000), 900, false));
}

// A selector that puts the word features past the network's inputs (or
// over the reading features) would write past the input buffer: such a
// network is not used and the confidences stand.
TEST_F(LineConfidenceTest, ANetworkWhoseInputsCannotHoldTheFeaturesIsNotUsed) {
  for (int selector : {40, 10}) {
    SCOPED_TRACE(selector);
    NetsFree();
    Load(ConfModel(100, 0, 0, 2000), ConfModel(100, 0, 0, 2000), selector);
    WordChunk* w = Word({{{"a", 640, 0}}, {{"b", 720, 0}}});
    LineConfidenceNet(Line());
    EXPECT_EQ(w->chunks->firstGuess->confidence, 640);
    EXPECT_EQ(w->confidence, 640);
  }
}

TEST_F(LineConfidenceTest, DoubtFollowsTheLimitOfSetting11) {
  const Model m = ConfModel(100, 0, -20, 2000);
  Load(m, m);
  WordChunk* w = Word({{{"a", 900, 0}, {"o", 300, 0}}, {{"b", 500, 0}}});
  const int high = Expected(m, 900, false), low = Expected(m, 500, false);
  ASSERT_LT(low, high);
  struct Case {
    int limit, doubtful;
    bool firstMarked, secondMarked;
  } cases[] = {
      {0, 0, false, false}, {low - 1, 0, false, false}, {low, 1, false, true}, {high, 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    w->chunks->firstGuess->confidence = 900;
    w->chunks->next->firstGuess->confidence = 500;
    w->chunks->next->flags = kChunkDoubt;
    SettingSet(kSettingDoubtLimit, c.limit);
    EXPECT_EQ(WordDoubtTest(w), c.doubtful);
    if (c.limit == 0) {
      EXPECT_EQ(w->chunks->next->flags, kChunkDoubt) << "setting 11 at 0: nothing is looked at";
      continue;
    }
    EXPECT_EQ((w->chunks->flags & kChunkDoubt) != 0, c.firstMarked);
    EXPECT_EQ((w->chunks->next->flags & kChunkDoubt) != 0, c.secondMarked);
    EXPECT_EQ(w->chunks->firstGuess->confidence, c.doubtful ? high : 900) << "scores only for doubtful words";
  }
  SettingSet(kSettingDoubtLimit, 1);
  EXPECT_EQ(WordDoubtTest(Word({{{"a", 900, 0}}, {}})), 1) << "a chunk without readings";
}

}  // namespace
}  // namespace tvk::nettest
