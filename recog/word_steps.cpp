// The later word steps as the word stream runs them now (the lexicon check
// is lang/'s, the finish gate word_finish.cpp's): every step sets its own
// pipeline flag and nothing else and keeps the word's readings; the word
// value is the weakest chunk's confidence.
#include "recog/word_steps.h"

#include <algorithm>

#include "core/progress.h"
#include "recog/words.h"
#include "records/guesses.h"

namespace tvk {

namespace {

constexpr uint16_t kNoWordValue = 65535;

}  // namespace

uint16_t WordConfidence(const WordChunk* word) {
  if (word->confidence) return word->confidence;
  int lowest = -1;
  for (const Schunk* c = word->chunks; c; c = c->next)
    if (c->firstGuess) lowest = lowest < 0 ? SchunkBestConf(c) : std::min(lowest, SchunkBestConf(c));
  return lowest < 0 ? kNoWordValue : static_cast<uint16_t>(std::max(lowest, 1));
}

}  // namespace tvk
