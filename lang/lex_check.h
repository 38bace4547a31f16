// Word verification inside lang/: the search state of one candidate, the
// result flags a candidate earns, and the verifier the published checks
// (lang_services.h) run. Only lang/ and the lexicon tests include this.
#pragma once

#include <cstdint>

#include "lang/lang_services.h"
#include "records/chunk.h"
#include "records/lex_flag_bits.h"
#include "records/lex_set_bits.h"
#include "records/word_pipe_bits.h"

namespace tvk {

inline constexpr int kLexMaxChunks = 64;
inline constexpr int kLexMaxText = 64;
inline constexpr int32_t kLexPerfect = -9876;  // a first-choice word with no penalty ends a search

struct LexMatchState {
  Guess* path[kLexMaxChunks];
  char text[kLexMaxText + 1];
  uint32_t cost;
  uint32_t allowed;
  uint32_t setFlags;
  uint32_t found;
  uint32_t user;
  uint32_t previousResult, nextResult;
  uint32_t hash;
  uint16_t firstChoiceCost;
  int16_t penalty;
  uint32_t flags;  // kLmStrict
  uint16_t resultFlags;
  int8_t depth;
  uint8_t coreLetters;
  uint8_t coreFirst, coreLast;
  // Per path reading, its text as the lexicon spelled it when a marked
  // letter was taken as its plain letter, else empty.
  char spelled[kLexMaxChunks][kGuessTextBytes];
};

// Verifies the word (mode 0 first pass, 1 later, 2 last); with apply the
// found word's readings move to the front. Writes the word's lexicon
// fields; answers, with apply, whether chunks were marked for another
// recognition, else whether a compound split was tried (mode 2). `excess`,
// when given, receives how far the chosen path lies below the first choices.
int LexVerifyWord(WordChunk* word, int mode, bool apply, uint32_t* excess = nullptr);

}  // namespace tvk
