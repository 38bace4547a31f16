// The split-and-join step of the word pipeline (rows 3 and 6): splits the
// word at word spaces left inside it, joins it with neighbours across
// letter spaces, settles leader rows, letters or digits, lexicon runs over
// two words and hyphenated line ends, and last makes noise words literal.
#include "core/progress.h"
#include "lang/lang_services.h"
#include "recog/line_assembly.h"
#include "recog/typed_underscores.h"
#include "recog/word_join_fixes.h"
#include "recog/word_join_walk.h"
#include "recog/word_noise.h"
#include "recog/word_splits.h"
#include "recog/word_steps.h"
#include "recog/words.h"
#include "records/lex_flag_bits.h"
#include "records/lex_set_bits.h"

namespace tvk {

namespace {
constexpr uint32_t kSplitBlockers = kPipeNoSplit | kPipeContinued | kPipeContinues | kPipeLexFound;
constexpr uint32_t kNoNoiseTest = kPipeContinued | kPipeContinues | kPipeLastMode0 | kPipeLexFound;
constexpr int kTraceWordEvent = 1;

bool SplitWanted(const WordChunk* w) {
  const uint32_t r = w->lexiconResult;
  const bool unconfirmed = !(w->pipelineFlags & kSplitBlockers) && (r < 1 || !(r & kSdConfirmed));
  const bool resplit = (w->pipelineFlags & kPipeHeld) && r == kSdDigits && w->lexiconFlags == kLrMixed;
  return unconfirmed || resplit;
}

void Joins(WordChunk* w, int mode) {
  const uint32_t p = w->pipelineFlags;
  if ((w->wordFlags & kWordSplit) || (p & (kPipeContinues | kPipeContinued))) return;
  if ((p & kPipeLexFound) && !(p & kPipeDigitsWord)) return;
  const int sides = WordJoinSides(w);
  JoinLimits limits;
  WordJoinLimits(w, &limits);
  if (!(sides & kJoinNoNext)) WordJoinForward(w, &limits, mode);
  if (!(sides & kJoinNoPrevious)) WordJoinBackward(w, &limits, mode);
}

void Corrections(WordChunk* w, int mode) {
  if (!w->chunks) return;
  const uint32_t p = w->pipelineFlags;
  if ((p & kPipeAmbiguous) && !(p & kPipeLexFound)) WordClassDecide(w);
  if (w->pipelineFlags & kPipeContinues) WordLexContinue(w, mode);
  if (!(w->pipelineFlags & (kPipeContinues | kPipeContinued))) WordHyphenJoin(w, mode);
  if (!(w->pipelineFlags & kNoNoiseTest) && WordNoiseTest(w, mode)) WordMakeLiteral(w);
}

}  // namespace

void WordSplitJoin(WordChunk** word, int mode) {
  // A word without a line, or on a line not yet measured, is placed first;
  // placing may replace the word or take it away.
  if (*word && (*word)->chunks && (!(*word)->line || !(*word)->line->estimate) && LinePlaceWord(word, 1) &&
      *word && (*word)->line)
    (*word)->line->flags |= kLineEstimatePlaced;
  WordChunk* w = *word;
  if (w && !w->chunks) BarWordUnderscores(w);
  if (!w || !w->chunks || !w->line) return;
  if (w->line->lastWord && (w->line->lastWord->pipelineFlags & kPipeUnreleased)) return;
  w->pipelineFlags |= kPipeSplitJoin;
  bool tried = false, split = false;
  if (!(w->wordFlags & kWordDottedLeader)) {
    static GapTable table;
    GapTableFill(w, &table);
    if (SplitWanted(w)) {
      int best = -1;
      tried = true;
      TraceWord(kTraceWordEvent, w->box);
      split = WordSplit(w, table, mode, &best) != 0;
      TraceWord(kTraceWordEvent, w->box);
    }
    if (mode >= 1 && w->line->firstWord == w) LineSpacingKind(w);
    if (!split) Joins(w, mode);
    Corrections(w, mode);
  }
  if (tried) TraceWord(kTraceWordEvent, w->box);
}

}  // namespace tvk
