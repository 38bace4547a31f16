// The later word steps as the word stream runs them now (the lexicon check
// is lang/'s): every step sets its own pipeline flag and nothing else, so that a word is chunked, leaves
// after its first pass and keeps its readings; the word value is the
// weakest chunk's confidence.
#include "recog/word_steps.h"

#include <algorithm>

#include "core/progress.h"
#include "recog/guesses.h"
#include "recog/word_splits.h"
#include "recog/words.h"

namespace tvk {

namespace {

enum StepFlags : uint32_t {
  kStepFont = 0x8,
  kStepSplitJoin = 0x10,
  kStepUpDown = 0x40,
};

constexpr uint16_t kNoWordValue = 65535;
constexpr uint32_t kSplitBlockers = 0x2C080;
constexpr uint32_t kLexResultConfirmed = 0xA0;
constexpr uint32_t kPipeSplitHeld = 0x2000;
constexpr uint32_t kLexResultResplit = 8;
constexpr uint16_t kLexSecondResplit = 128;
constexpr int kTraceWordEvent = 1;

void Mark(WordChunk** word, uint32_t bits) {
  if (*word) (*word)->pipelineFlags |= bits;
}

}  // namespace

// Splits the word at word spaces left inside it; the joins are not built.
void WordSplitJoin(WordChunk** word, int mode) {
  WordChunk* w = *word;
  if (!w || !w->chunks || !w->line) return;
  if (w->line->lastWord && (w->line->lastWord->pipelineFlags & kPipeUnreleased)) return;
  Mark(word, kStepSplitJoin);
  if (w->wordFlags & kWordDottedLeader) return;
  static GapTable table;
  GapTableFill(w, &table);
  const uint32_t r = w->lexiconResult;
  const bool unconfirmed = !(w->pipelineFlags & kSplitBlockers) && (r < 1 || !(r & kLexResultConfirmed));
  const bool resplit = (w->pipelineFlags & kPipeSplitHeld) && r == kLexResultResplit && w->lexiconFlags == kLexSecondResplit;
  if (!unconfirmed && !resplit) return;
  int best = -1;
  TraceWord(kTraceWordEvent, w->box);
  WordSplit(w, table, mode, &best);
  TraceWord(kTraceWordEvent, w->box);
}
void UpDownTest(WordChunk** word, int) { Mark(word, kStepUpDown); }

void WordFontStep(WordChunk** word, int) {
  if (!*word) return;
  (*word)->fontId = 0;
  Mark(word, kStepFont);
}

int WordFinishGate(WordChunk* word, int) { return word && (word->pipelineFlags & kPipeChunked) ? 1 : 0; }

void LinePost(TextLine*, int) {}

uint16_t WordConfidence(const WordChunk* word) {
  if (word->confidence) return word->confidence;
  int lowest = -1;
  for (const Schunk* c = word->chunks; c; c = c->next)
    if (c->firstGuess) lowest = lowest < 0 ? SchunkBestConf(c) : std::min(lowest, SchunkBestConf(c));
  return lowest < 0 ? kNoWordValue : static_cast<uint16_t>(std::max(lowest, 1));
}

}  // namespace tvk
