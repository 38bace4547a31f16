// The finish gate of the word pipeline and the dictionary feed of finished
// words. A word leaves when its five step bits are set, its chunks read
// with confidence and the lexicon either confirmed it or is not needed;
// otherwise it waits for another pass. Confident characters teach the
// adaptive glyph dictionary and the line's reference-line estimate.
#include "recog/word_finish.h"

#include "recog/word_exchange.h"

#include <algorithm>
#include <cstring>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/line_confidence.h"
#include "recog/recog_services.h"
#include "recog/ref_estimates.h"
#include "recog/word_digit_fit.h"
#include "recog/word_lex_fixes.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/guesses.h"
#include "records/lex_flag_bits.h"
#include "records/lex_set_bits.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

// Pipeline flags the gate reads and writes together.
constexpr uint32_t kFfSteps = kPipeChunked | kPipeLexChecked | kPipeRefSettled | kPipeFont | kPipeSplitJoin;
constexpr uint32_t kFfStepsConfirmed = kFfSteps | kPipeLexFound;
// What a final word counts as done.
constexpr uint32_t kFfFinalSet =
    kPipeLexFound | kPipeSplitJoin | kPipeRefSettled | kPipeLexChecked | kPipeChunked;
// Taken back when a reading is dropped.
constexpr uint32_t kFfRequeue = kPipeDigitsFound | kPipeChunked;

constexpr uint16_t kSourcesVouched = kSourceGridKnown | kSourceGridSure | kSourceSplitter;

constexpr uint32_t kClassLetterDigit = kClassLetter | kClassDigitLike | kClassHyphen;
constexpr int kSoftHyphen = 173;
constexpr char kPlaceholder = 1;

constexpr int kConfidentAt = 600;
constexpr int kRivalBand = 200, kRivalCap = 200, kGridRivalBand = 20;
constexpr int kPlaceholderRivalAt = 200;
constexpr int kFeedConfidentAbove = 170, kFeedLeadAtLeast = 81;
constexpr int kFeedLexicon = 1, kFeedHost = 2, kFeedEstimateOnly = 3, kFeedEstimateNoGaps = 4;

bool IsPlaceholder(const Guess* g) { return g->text[0] == kPlaceholder; }
bool HasPlaceholder(const Guess* g) {
  return std::memchr(g->text, kPlaceholder, kGuessTextBytes - 1) != nullptr;
}
bool LexiconLoaded() { return StateVarGet(kStateLexiconLoaded) != 0; }
Estimate* LineEstimate(const WordChunk* w) {
  return w->line ? static_cast<Estimate*>(w->line->estimate) : nullptr;
}
int32_t WordTag(const WordChunk* w) { return static_cast<int32_t>(w->rule); }
bool LexFormConfirmed(const WordChunk* w) {
  return static_cast<int32_t>(w->lexiconResult) >= 1 && (w->lexiconResult & kSdRejectedForm);
}
int TextLength(const Guess* g) { return static_cast<int>(strnlen(g->text, kGuessTextBytes - 1)); }

bool ChunkIsSmall(const WordChunk* w, const Schunk* c, bool allPlaceholders) {
  const TextLine* line = w->line;
  if (line && allPlaceholders && line->firstWord == w && line->lastWord == w) {
    if (line->previous) line = line->previous;
    else if (line->next) line = line->next;
  }
  const int h = c->box.Height(), wd = c->box.Width();
  if (line && line->spacing.height > 0 && line->spacing.width > 0) {
    const int typicalW = line->spacing.width;
    return 2 * (h + 1) <= line->spacing.height && wd + 1 <= typicalW - typicalW / 4;
  }
  const PageValues& page = RecogPageValues();
  return h <= page.yResolution / 64 && 4 * wd <= 3 * (page.xResolution / 32);
}

void DropReading(Schunk* c, Guess* g) {
  GuessUnlink(c, g);
  GuessFree(g);
}

// A word the dictionary may learn from: not barred, not a rejected form, and
// with a telling character (or a single one).
bool WordMpdEligible(const WordChunk* w) {
  if ((w->pipelineFlags & kPipeNoFeed) || (w->lexiconResult & kSdNoFeed)) return false;
  int characters = 0;
  bool telling = false;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    if (!c->firstGuess) continue;
    const Guess* g = c->firstGuess;
    for (int i = 0; i < kGuessTextBytes - 1 && g->text[i]; ++i) {
      ++characters;
      const int code = static_cast<uint8_t>(g->text[i]);
      if (!std::strchr("ilI1", code) && CharClassTest(code, kClassLetterOrDigit)) telling = true;
    }
  }
  return telling || characters == 1;
}

// The dictionary half of a feed: character statistics, the glyph and, for
// a glyph cut through ink, the run it starts.
void FeedGlyph(WordChunk* w, Schunk* c, Guess* g, int mode, int32_t tag) {
  if (Estimate* e = LineEstimate(w)) EstimateCharStats(c, g, e);
  MpdMatchGlyph(c, g, mode, tag);
  g->kind |= kGuessKindFedGlyph;
  if (c->flags & kChunkCutRightInk) MpdMatchChunkRun(c, mode, tag);
}

// 1 when the word's last chunk is unread or ends in a hyphen.
bool EndsOpen(const WordChunk* w) {
  const Schunk* last = w->chunks;
  while (last->next) last = last->next;
  const Guess* g = last->firstGuess;
  if (!g) return true;
  const int n = TextLength(g);
  return n > 0 && CharClassTest(static_cast<uint8_t>(g->text[n - 1]), kClassHyphen);
}

// Drops best readings marked for dropping; true when one went.
bool DropMarkedReadings(WordChunk* w) {
  bool dropped = false;
  for (Schunk* c = w->chunks; c; c = c->next) {
    Guess* g = c->firstGuess;
    if (!g || !(g->kind & kGuessKindDropAtFinish)) continue;
    DropReading(c, g);
    c->flags |= kChunkNoGridMatch;
    dropped = true;
  }
  if (dropped) w->pipelineFlags &= ~kFfRequeue;
  return dropped;
}

// The lexicon confirms the word's letters but not their accents, so an
// accented reading is taught on its own confidence only: a wrong accent
// learnt from a confirmed word would misread every later glyph of that shape.
bool AccentVouched(const Guess* g, int feedMode) {
  if (feedMode == kFeedHost || g->confidence >= kConfidentAt) return true;
  for (int i = 0; i < kGuessTextBytes - 1 && g->text[i]; ++i)
    if (CharIsForeignLatin(static_cast<uint8_t>(g->text[i]))) return false;
  return true;
}

void FeedFinished(WordChunk* w) { WordMpdFeed(w, w->rule ? kFeedLexicon : 0); }

}  // namespace

int ChunkConfidence(const Schunk* c, int mode) {
  const Guess* best = c->firstGuess;
  if (!best) return 0;
  int b = best->confidence;
  const Guess* second = best->next;
  if (second && best->confidence - second->confidence <= kRivalBand &&
      std::strncmp(second->text, best->text, kGuessTextBytes - 1) != 0)
    b = std::min(b, kRivalCap);
  if (best->sources & kSourceGridKnown)
    for (const Guess* r = best->next; r; r = r->next)
      if ((r->sources & kSourceGridKnown) && best->confidence - r->confidence <= kGridRivalBand &&
          (mode == 2 || GridMatchLabelKnown(r))) {
        b = std::min(b, kRivalCap);
        break;
      }
  return b;
}

namespace {

constexpr int kTemplateKnownAt = 30, kTemplateSureAt = 60;

// Raises a reading to the grid score of its glyph template when the page
// has matched that template often: known from 30 matches, sure from 60.
void TemplateBoost(Guess* g) {
  const MpdAlter* glyph = TemplateLookup(g);
  if (!glyph || TemplateMatchCount(glyph) < kTemplateKnownAt) return;
  GuessSetConf(g, TemplateGridScore(g, glyph, g->confidence), 0, kSourceGridKnown);
  if (TemplateMatchCount(glyph) >= kTemplateSureAt)
    GuessSetConf(g, TemplateGridScore(g, glyph, g->confidence), 0, kSourceGridSure);
}

}  // namespace

int WordChunksConfident(WordChunk* w, bool allPlaceholders, int mode) {
  const bool confirmed = (w->pipelineFlags & kPipeLexFound) && !(w->lexiconFlags & kLrRival);
  bool all = true;
  for (Schunk* c = w->chunks; c; c = c->next) {
    c->flags |= kChunkRescoreMode1;
    Guess* best = c->firstGuess;
    bool sure;
    if (!best) {
      sure = false;
    } else if (!IsPlaceholder(best)) {
      if (best->confidence < kConfidentAt || mode == 2) TemplateBoost(best);
      sure = !(mode == 2 && !(best->sources & kSourcesVouched)) &&
             (ChunkConfidence(c, mode) >= kConfidentAt || confirmed);
    } else if (ChunkIsSmall(w, c, allPlaceholders)) {
      sure = true;
    } else if (mode == 2) {
      sure = false;
    } else {
      const Guess* third = best->next ? best->next->next : nullptr;
      sure = !(third && (third->sources & kSourceGridSure) && third->confidence >= kPlaceholderRivalAt);
      if (!sure) DropReading(c, c->firstGuess);
    }
    if (sure) c->flags &= ~kChunkRescoreMode1;
    all = all && sure;
  }
  return all ? 1 : 0;
}

int WordDoubtLift(WordChunk* w, int mode) {
  bool counted = false;
  for (Schunk* c = w->chunks; c; c = c->next) {
    if (!(c->flags & kChunkRescoreMode1)) continue;
    const Guess* best = c->firstGuess;
    if (!best) {
      counted = true;
      continue;
    }
    const int code = static_cast<uint8_t>(best->text[0]);
    if (!CharClassTest(code, kClassLetterDigit) && code != kSoftHyphen &&
        !CharClassTest(code, kClassStandalone) && c->next) {
      counted = true;
      continue;
    }
    // In the last pass an unvouched reading keeps its doubt unless a glyph
    // template learnt from another word backs it.
    if (mode == 2 && !(best->sources & kSourcesVouched)) {
      const MpdAlter* glyph = TemplateLookup(best);
      if (!glyph || TemplateLink(glyph) == WordTag(w)) continue;
    }
    c->flags &= ~kChunkRescoreMode1;
  }
  if (mode == 2 && counted) w->pipelineFlags &= ~kPipeLexFound;
  return counted ? 1 : 0;
}

void WordMpdFeed(WordChunk* w, int feedMode) {
  if (!WordMpdEligible(w)) return;
  Estimate* e = LineEstimate(w);
  const bool leader = w->wordFlags & kWordDottedLeader;
  bool fed = false;
  for (Schunk* c = w->chunks; c; c = c->next) {
    Guess* g = c->firstGuess;
    if (!g || HasPlaceholder(g) || (g->sources & kSourceStep)) continue;
    if (!(g->kind & kGuessKindFedEstimate) && e && !(w->line->flags & kLineEstimatePlaced) &&
        !(w->pipelineFlags & kPipeContinues)) {
      EstimateAddChunk(w, c, e);
      if (leader) EstimateLeaderSlope(w, e);
      g->kind |= kGuessKindFedEstimate;
      fed = true;
    }
    if (!(g->kind & kGuessKindFedGlyph) && feedMode != kFeedEstimateOnly && feedMode != kFeedEstimateNoGaps &&
        AccentVouched(g, feedMode)) {
      FeedGlyph(w, c, g, feedMode, WordTag(w));
      fed = true;
    }
  }
  // Gaps go in once per new sample, so a word checked again adds none twice.
  if (feedMode != kFeedEstimateNoGaps && fed && e && !leader) EstimateAddWordGaps(w, e);
}

void WordMpdFeedConfident(WordChunk* w) {
  if (!WordMpdEligible(w)) return;
  for (Schunk* c = w->chunks; c; c = c->next) {
    Guess* g = c->firstGuess;
    if (!g || HasPlaceholder(g) || (g->sources & kSourceStep) || (g->kind & kGuessKindFedGlyph)) continue;
    if (g->confidence <= kFeedConfidentAbove) continue;
    if (g->next && g->confidence - g->next->confidence < kFeedLeadAtLeast) continue;
    FeedGlyph(w, c, g, 0, 0);
  }
}

namespace {

// Settles what the word's chunks say: a final word (or one whose chunks
// read confidently) counts its steps done; the lexicon's finding is taken
// back after a second resplit outside the last pass, and the last pass
// applies the lexicon fixes to a word the lexicon did not find and reads a
// found word alone on its line as digits where its shape is that of
// digits. True when the word stays doubtful.
bool WordFinishSettle(WordChunk* w, int mode) {
  bool allPlaceholders = true;
  for (const Schunk* c = w->chunks; c; c = c->next)
    if (c->firstGuess && !IsPlaceholder(c->firstGuess)) allPlaceholders = false;
  uint32_t& f = w->pipelineFlags;
  bool doubtful = false;
  if ((f & kPipeFinal) && !allPlaceholders) {
    f |= kFfFinalSet;
  } else if (WordChunksConfident(w, allPlaceholders, mode)) {
    if (f & kPipeFinal) f |= kFfFinalSet;
  } else {
    doubtful = true;
  }
  if ((w->lexiconFlags & kLrRival) && mode != 2) f &= ~kPipeDigitsFound;
  if (mode == 2 && !(f & kPipeDigitsFound)) {
    WordLexFixes(w);
  } else if (mode == 2 && !(f & kPipeDigitsWord) && WordLoneDigitShape(w)) {
    f |= kPipeDigitsWord;
  }
  return doubtful;
}

// Whether the chunked word may leave now: its readings feed the estimates
// (a marked reading dropped, an open line end or, in the first pass, an
// unsettled line estimate or unconfirmed steps keep it), a confirmed word
// waits for its font, and every step must be done.
bool WordFinishReady(WordChunk* w, int mode) {
  const uint32_t& f = w->pipelineFlags;
  if (!(f & kPipeChunked)) return false;
  WordMpdFeed(w, kFeedEstimateOnly);
  if (mode != 2 && (f & kPipeDigitsFound) && DropMarkedReadings(w)) return false;
  if (w->line && w->line->lastWord == w) {
    WordMpdFeed(w, kFeedEstimateNoGaps);
    const int width = w->box.Width();
    if (mode != 2 && 2 * width > 3 * RecogLimitsGet().largeWidth && EndsOpen(w)) return false;
  }
  if (mode == 0) {
    if (!LineEstimate(w)) return false;
    if (f & kPipeDigitsWord) {
      WordMpdFeed(w, 0);
      return false;
    }
    if ((f & kFfStepsConfirmed) != kFfStepsConfirmed) return false;
  }
  // A confirmed word waits for its font before it teaches the dictionary.
  if ((f & kPipeLexFound) && !(f & kPipeFinal) && !(f & kPipeFont)) {
    FeedFinished(w);
    return false;
  }
  return (f & kFfSteps) == kFfSteps;
}

// The verdict on a ready word, after it teaches the dictionary: 1 when it
// leaves; 0 when it is held back, stays doubtful or (with a comma reading
// of 0) is held back for the lexicon to look again.
int WordFinishVerdict(WordChunk* w, int mode, bool doubtful) {
  uint32_t& f = w->pipelineFlags;
  const bool leader = w->wordFlags & kWordDottedLeader;
  // Before the dictionary learns the word's glyphs.
  if (f & kPipeLexFound) WordForeignMarkFix(w);
  if ((f & kFfStepsConfirmed) == kFfStepsConfirmed || leader) {
    FeedFinished(w);
  } else if (!LexiconLoaded() && mode != 2) {
    WordMpdFeedConfident(w);
  } else if (mode == 2 && LexFormConfirmed(w)) {
    WordMpdFeedConfident(w);
  }
  if (f & kPipeHeld) return 0;
  if (leader) return 1;
  if (doubtful && !(f & kPipeLexFound) && !LexFormConfirmed(w)) return 0;
  if ((f & kPipeLexFound) && doubtful && WordDoubtLift(w, mode) && LexiconLoaded()) {
    if (mode == 2 || !(f & kPipeLastMode0)) return 0;
  }
  if (!(f & kPipeLexFound) && (f & kPipeLastMode0)) return 0;
  if (!((f & kPipeDigitsFound) || mode == 2) || !LexiconLoaded()) WordLexFixes(w);
  if (!(f & kPipeNoSplit)) return 1;
  f &= ~kPipeDigitsFound;
  f |= kPipeHeld;
  return 0;
}

}  // namespace

int WordFinishCheck(WordChunk* w, int mode) {
  if (!w->chunks) return 0;
  const bool doubtful = WordFinishSettle(w, mode);
  if (!WordFinishReady(w, mode)) return 0;
  return WordFinishVerdict(w, mode, doubtful);
}

int WordFinishGate(WordChunk** word, int mode) {
  if (!*word) return 0;
  const int r = WordFinishCheck(*word, mode);
  // With host verification on, a word that leaves (or any word of the last
  // pass) and is doubtful goes to the host; the pipeline goes on with the
  // word the host gave back, if any.
  if (SettingGet(kSettingRecognition) == 0 || (r == 0 && mode != 2) || !WordDoubtTest(*word)) return r;
  if (WordHostDrainRequested()) WordHostDrain();
  WordHostSubmit(word);
  if (!*word) return 0;
  WordMpdFeed(*word, 2);
  return 1;
}

}  // namespace tvk
