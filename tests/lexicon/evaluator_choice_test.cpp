// The evaluator's final choice with the committed lexicon: the first
// complete sequence the lexicon knows wins over better ones it does not,
// except that a better sequence reading as a number stands as found (the
// lexicon holds no numbers, and a sure "10" must not become a weak "a"),
// its tied digit readings taking the lead.
#include <string>
#include <vector>

#include "recog/chunk_evaluator.h"
#include "recog/evaluator_sequences.h"
#include "tests/lexicon/lex_word_fixture.h"

namespace tvk::lextest {
namespace {

class EvaluatorChoice : public LexWordTest {
 protected:
  // A chunk read `text`, and `second` behind it when given.
  Schunk* Chunk(int left, int right, const char* text, int conf, const char* second = nullptr,
                int secondConf = 0) {
    Schunk* chunk = SchunkInit(SchunkNew());
    chunk->box = {0, 29, static_cast<int16_t>(left), static_cast<int16_t>(right)};
    GuessAdd(chunk, text, nullptr, conf, 0, 1);
    if (second) GuessAdd(chunk, second, nullptr, secondConf, 0, 1);
    return chunk;
  }
  // The chosen chunks' best readings after the evaluator's final choice
  // over a word of two intervals: two cells read `left` (then `tied` at
  // `tiedConf`, when given) and `right` at 850, and one cell over both read
  // `whole` at 500.
  std::string Choice(const char* left, const char* right, const char* whole, const char* tied = nullptr,
                     int tiedConf = 830) {
    WordChunk* word = Word({});
    word->box = {0, 29, 0, 19};
    word->chunks = Chunk(0, 19, whole, 500);
    EvalCtx* ctx = EvalContextBuild(word, 1);
    EXPECT_NE(ctx, nullptr);
    if (!ctx) return "";
    ctx->typicalWidth = 10;
    std::vector<SegCut> cuts(3);
    for (int i = 0; i < 3; ++i)
      cuts[i] = {static_cast<int16_t>(10 * i),
                 static_cast<int16_t>(10 * i),
                 950,
                 0,
                 -1,
                 static_cast<int16_t>(10 * i),
                 nullptr,
                 0};
    ctx->cuts = cuts.data();
    ctx->cutCount = 3;
    EvalCellAdd(ctx, 0, 2, ctx->ownChunks[0]);
    EvalCellAdd(ctx, 0, 1, Chunk(0, 9, left, 850, tied, tiedConf));
    EvalCellAdd(ctx, 1, 2, Chunk(10, 19, right, 850));
    EvalApply(word, ctx);
    ctx->cuts = nullptr;  // the test's own array
    EvalContextFree(ctx);
    return Best(word);
  }
};

TEST_F(EvaluatorChoice, ANumberIsNotRespelledAsAWeakerLexiconWord) {
  LoadData(true);
  struct Case {
    const char *left, *right, *chosen;
  } cases[] = {
      {"1", "0", "10"},  // digits
      {"6", ":", "6:"},  // a digit with number punctuation
      {"l", "0", "a"},   // a letter among digits: the lexicon's word
      {":", ",", "a"},   // punctuation without a digit
      {"x", "q", "a"},   // no word, no number
  };
  for (const Case& c : cases) EXPECT_EQ(Choice(c.left, c.right, "a"), c.chosen) << c.left << c.right;
  EXPECT_EQ(Choice("l", "0", "zq"), "l0") << "nothing the lexicon knows: the best sequence";
  // A letter whose digit reading ties with it reads as that digit.
  EXPECT_EQ(Choice("G", "0", "a", "6"), "60");
  EXPECT_EQ(Choice("G", ":", "a", "6"), "6:");
  EXPECT_EQ(Choice("G", "x", "a", "6"), "a") << "no number without the other cell";
  // A letter the language does not use is passed over: a slashed zero read
  // "\xD8" well above its 0 reads 0; a native "O" there stays a letter.
  EXPECT_EQ(Choice("\xD8", "3", "a", "0", 700), "03");
  EXPECT_EQ(Choice("O", "3", "a", "0", 700), "a");
}

}  // namespace
}  // namespace tvk::lextest
