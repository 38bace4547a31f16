// The chunk-level network classifiers on rendered glyphs of a train font
// with the shipped data: when the digit network applies and what its
// re-scoring does to a wrong digit reading; the built-in network on a
// Cyrillic reading, inert as shipped and, with a bias that makes it answer
// 232, blending, adding and re-ordering the readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lang/lang_data.h"
#include "lang/lang_services.h"
#include "records/guesses.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/sample_factory.h"

namespace tvk::nettest {
namespace {

struct Reading {
  std::string text;
  int confidence;
};

class ChunkNetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tvkglyph::EngineStart(tvkglyph::DefaultShapeFile(), error)) << error;
    tvkglyph::EngineSetResolution(300, 300);
    ASSERT_TRUE(face_.Open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error)) << error;
  }
  void TearDown() override {
    NetAccentFree();
    tvkglyph::EngineStop();
  }
  // Calls fn on a chunk of each rendered glyph of the codes.
  template <typename Fn>
  void EachGlyph(const std::string& codes, double pt, Fn fn) {
    std::vector<int> list;
    for (char c : codes) list.push_back(static_cast<uint8_t>(c));
    std::mt19937 rng(3);
    tvkglyph::FactoryJob job{&face_, list, pt, 300, 1, true};
    tvkglyph::RenderSamples(job, rng, [&](int code, const tvkglyph::GlyphCut& cut) {
      Schunk* chunk = tvkglyph::ChunkFromCut(cut);
      GuessFreeAll(chunk);
      fn(code, chunk);
      tvkglyph::ChunkFree(chunk);
    });
  }
  static void Set(Schunk* chunk, const std::vector<Reading>& readings) {
    GuessFreeAll(chunk);
    Guess** tail = &chunk->firstGuess;
    for (const Reading& r : readings) {
      *tail = GuessInit(GuessNew());
      GuessSetText(*tail, r.text.c_str());
      (*tail)->confidence = static_cast<uint16_t>(r.confidence);
      tail = &(*tail)->next;
    }
  }
  static std::vector<Reading> Readings(const Schunk* chunk) {
    std::vector<Reading> out;
    for (const Guess* g = chunk->firstGuess; g; g = g->next) out.push_back({g->text, g->confidence});
    return out;
  }
  tvkglyph::FontFace face_;
};

bool operator==(const Reading& a, const Reading& b) {
  return a.text == b.text && a.confidence == b.confidence;
}

TEST_F(ChunkNetsTest, TheDigitNetworkAppliesToDoubtfulSingleDigits) {
  EachGlyph("8", 10, [&](int, Schunk* chunk) {
    const struct {
      std::vector<Reading> readings;
      int applies;
    } cases[] = {{{{"3", 700}}, 1}, {{{"3", 701}}, 0}, {{{"a", 500}}, 0}, {{{"38", 500}}, 0}, {{}, 0}};
    for (const auto& c : cases) {
      Set(chunk, c.readings);
      EXPECT_EQ(NetDigitApplies(chunk), c.applies) << (c.readings.empty() ? "none" : c.readings[0].text);
    }
  });
}

// Every digit read as another digit at 500: where the network decides,
// the truth's reading leads at 502 with the network's source; the network
// mends more than it spoils.
TEST_F(ChunkNetsTest, DigitRescoreLiftsTheNetworksPick) {
  int mended = 0, spoiled = 0, changed = 0;
  for (double pt : {8.0, 10.0, 12.0})
    EachGlyph("0123456789", pt, [&](int code, Schunk* chunk) {
      const std::string wrong(1, static_cast<char>(code == '9' ? '0' : code + 1));
      Set(chunk, {{wrong, 500}});
      ASSERT_EQ(NetDigitApplies(chunk), 1);
      const int best = NetDigitRescore(chunk);
      EXPECT_EQ(best, chunk->firstGuess->confidence);
      if (chunk->firstGuess->text != wrong) {
        ++changed;
        EXPECT_EQ(best, 502);
        EXPECT_EQ(chunk->firstGuess->sources & kSourceNetwork, kSourceNetwork);
        EXPECT_EQ(chunk->firstGuess->next->text, wrong) << "the old reading stays behind it";
        mended += static_cast<uint8_t>(chunk->firstGuess->text[0]) == code;
        spoiled += static_cast<uint8_t>(chunk->firstGuess->text[0]) != code;
      }
    });
  EXPECT_GT(changed, 0);
  EXPECT_GT(mended, 3 * spoiled) << changed << " changed";
}

// The shipped built-in network answers 'u' and leaves every reading; a
// reading outside its letters is not looked at.
TEST_F(ChunkNetsTest, TheShippedAccentNetworkChangesNothing) {
  EachGlyph("n", 10, [&](int, Schunk* chunk) {
    for (const std::vector<Reading>& readings :
         {std::vector<Reading>{{"\xed", 600}, {"n", 550}}, std::vector<Reading>{{"n", 600}}}) {
      Set(chunk, readings);
      EXPECT_EQ(NetAccentClassify(chunk), 0);
      EXPECT_EQ(Readings(chunk), readings);
    }
  });
}

// With the output bias of 232 raised the network answers 232 for any
// glyph: each single-character reading is blended with its output's score
// (capitals 15 lower), 232 and its capital 200 are added when no reading
// has them, and the list ends in descending order.
TEST_F(ChunkNetsTest, AnAccentAnswerBlendsAndAddsReadings) {
  NeuralNet* net = nullptr;
  int32_t* inputs = nullptr;
  ASSERT_EQ(NetAccentBuild(&net, &inputs), 0);
  int8_t biases[kNetAccentOutputs] = {100, 0, 0, 0, 0, 0};
  net->layers[1].biases = biases;  // detached again by NetAccentFree
  EachGlyph("n", 10, [&](int, Schunk* chunk) {
    Set(chunk, {{"\xed", 600}, {"\xcd", 580}, {"nn", 300}});
    ASSERT_EQ(NetAccentClassify(chunk), 0);
    const int32_t* a = net->output;
    ASSERT_GT(a[0], a[1]);
    const int win = NetAccentScore(a[0]);
    const int small = (600 + NetAccentScore(a[1])) >> 1;
    const int capital = ((580 + NetAccentScore(a[1])) >> 1) - 15;
    std::vector<Reading> want = {
        {"\xe8", win}, {"\xc8", win - 15}, {"\xed", small}, {"\xcd", capital}, {"nn", 300}};
    std::stable_sort(want.begin(), want.end(),
                     [](const Reading& x, const Reading& y) { return x.confidence > y.confidence; });
    EXPECT_EQ(Readings(chunk), want);
  });
}

// Letters and their accented forms, each read as its base letter at 600
// with every other member of its row behind it at 560: where the group
// network applies, the readings stay in descending order, the re-scored
// ones carry the network's source, and it mends more than it spoils.
TEST_F(ChunkNetsTest, GroupRescoreOrdersTheMembersOfAnAccentGroup) {
  if (!CharsetGroupAnyGet()) GTEST_SKIP() << "the shape file's set has no group members";
  int applied = 0, mended = 0, spoiled = 0;
  const std::string letters =
      "e\xe9\xe8\xea\xeb"
      "a\xe0\xe1\xe2\xe4"
      "o\xf3\xf4\xf6"
      "u\xfa\xfc";
  EachGlyph(letters, 12, [&](int code, Schunk* chunk) {
    const int id = CharGroupGet(code);
    const uint8_t* row = id ? CharGroupRow(id) : nullptr;
    if (!row) return;
    std::vector<Reading> readings = {{std::string(1, static_cast<char>(row[0])), 600}};
    for (int i = 1; i <= 15; ++i)
      if (row[i] && CharPresenceTable()[row[i]])
        readings.push_back({std::string(1, static_cast<char>(row[i])), 560});
    Set(chunk, readings);
    if (!NetGroupApplies(chunk)) return;
    ++applied;
    const int best = NetGroupRescore(chunk);
    ASSERT_NE(chunk->firstGuess, nullptr);
    EXPECT_EQ(best, chunk->firstGuess->confidence);
    for (const Guess* g = chunk->firstGuess; g->next; g = g->next)
      EXPECT_GE(g->confidence, g->next->confidence);
    const bool right = static_cast<uint8_t>(chunk->firstGuess->text[0]) == code;
    mended += right && code != row[0];
    spoiled += !right && code == row[0];
  });
  EXPECT_GT(applied, 0);
  EXPECT_GE(mended, spoiled) << applied << " applied";
}

}  // namespace
}  // namespace tvk::nettest
