// The later word steps as the word stream runs them now: every step sets
// its own pipeline flag and nothing else, so that a word is chunked, leaves
// after its first pass and keeps its readings; the word value is the
// weakest chunk's confidence.
#include "recog/word_steps.h"

#include <algorithm>

#include "recog/guesses.h"
#include "recog/words.h"

namespace tvk {

namespace {

enum StepFlags : uint32_t {
  kStepLexVerified = 0x2,
  kStepFont = 0x8,
  kStepSplitJoin = 0x10,
  kStepUpDown = 0x40,
};

constexpr uint16_t kNoWordValue = 65535;

void Mark(WordChunk** word, uint32_t bits) {
  if (*word) (*word)->pipelineFlags |= bits;
}

}  // namespace

void WordSplitJoin(WordChunk** word, int) { Mark(word, kStepSplitJoin); }
void UpDownTest(WordChunk** word, int) { Mark(word, kStepUpDown); }
void LexCheckWord(WordChunk** word, int) { Mark(word, kStepLexVerified); }

void WordFontStep(WordChunk** word, int) {
  if (!*word) return;
  (*word)->fontId = 0;
  Mark(word, kStepFont);
}

int WordFinishGate(WordChunk* word, int) { return word && (word->pipelineFlags & kPipeChunked) ? 1 : 0; }

void LinePost(TextLine*, int) {}
void LineConfidenceNet(TextLine*) {}

uint16_t WordConfidence(const WordChunk* word) {
  int lowest = -1;
  for (const Schunk* c = word->chunks; c; c = c->next)
    if (c->firstGuess) lowest = lowest < 0 ? SchunkBestConf(c) : std::min(lowest, SchunkBestConf(c));
  return lowest < 0 ? kNoWordValue : static_cast<uint16_t>(std::max(lowest, 1));
}

}  // namespace tvk
