// The word stream: reads words from the word source, gives each a first
// pass through the pipeline table at once, keeps unfinished words in the
// look-ahead buffer, runs them again when they may, and drains the buffer
// one word per call when the source reports a status; a word the host
// exchange holds back leaves at the next status. Every word that leaves is
// finished: its readings reduced to the chosen one and the
// page's character counters updated.
#include "recog/word_pipeline.h"

#include <algorithm>

#include "core/memory.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "doc/doc_services.h"
#include "lang/lang_services.h"
#include "recog/chunks.h"
#include "recog/font_identify.h"
#include "recog/line_assembly.h"
#include "recog/text_lines.h"
#include "recog/word_chunking.h"
#include "recog/word_digit_letters.h"
#include "recog/word_exchange.h"
#include "recog/word_finish.h"
#include "recog/word_lex_fixes.h"
#include "recog/word_script.h"
#include "recog/word_steps.h"
#include "recog/word_twin_case.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"
#include "records/span_pool.h"

namespace tvk {

namespace {

constexpr int kGlyphStampStep = 32;
constexpr int kRecheckLines = 6;
constexpr int kWaitingDrainCount = 20;
constexpr uint16_t kRecheckNever = 65535;
constexpr uint32_t kNewWordFlags = kPipeSplitJoin | kPipeTurnTested;
constexpr uint32_t kRerunFlags = kPipeTurnTested;
constexpr uint32_t kChunkForceLastPass = kChunkLastPass | kChunkCellMode1;
constexpr int kStatusDrain = 1;
constexpr int kWarnFewFinished = 1;
constexpr int kCodePageGreek = 1253;

using StepFn = void (*)(WordChunk**, int);
struct WordPipeStep {
  StepFn step;
  uint32_t required, stop, clearAfter;
};
// Each row runs when the word has every required flag and none of the stop
// flags; a new chunking clears what the lexicon and the reference lines
// found.
const WordPipeStep kPipeline[8] = {
    {ChunkWord, 0, kPipeFinal | kPipeChunked, kPipeLexFound | kPipeRefSettled | kPipeLexChecked},
    {WordRefLines, 0, kPipeFinal | kPipeRefSettled, 0},
    {WordSplitJoin, kPipeLexChecked, kPipeFinal | kPipeSplitJoin, 0},
    {UpDownTest, kPipeLexChecked, kPipeFinal | kPipeTurnTested, 0},
    {LexCheckWord, 0, kPipeFinal | kPipeLexChecked, 0},
    {WordSplitJoin, kPipeLexChecked, kPipeFinal | kPipeSplitJoin, 0},
    {WordRefLines, kPipeLexFound, kPipeFinal, 0},
    {WordFontStep, 0, kPipeFont, 0},
};

// The look-ahead buffer is a ring through a sentinel record, so that a
// word freed by any step (which unlinks its own buffer links) leaves the
// ring whole.
WordChunk g_ring = [] {
  WordChunk s{};
  return s;
}();

WordChunk* BufferHead() {
  return g_ring.bufferNext && g_ring.bufferNext != &g_ring ? g_ring.bufferNext : nullptr;
}
WordChunk* BufferNext(const WordChunk* w) { return w->bufferNext != &g_ring ? w->bufferNext : nullptr; }
void RingInit() {
  if (!g_ring.bufferNext) g_ring.bufferNext = g_ring.bufferPrevious = &g_ring;
}

struct StreamState {
  int sticky = 0;
  WordChunk* rerun = nullptr;
  WordChunk* traced = nullptr;
  bool warned = false;
  int32_t lastSerial = -1;
  int passLimit = 4;
  int lineCount = 0;
  const TextLine* lastLine = nullptr;
} g;

// The recognition counters add what they are given (0 would clear them).
// Makes the languages of the word's zone current before the word is read.
void SelectLanguage(const WordChunk* w) { LangUseWordRegion(w->zoneId, w->box); }

void VarAdd(int id, int32_t n) {
  if (n != 0) StateVarSet(id, n);
}
bool Aborted() { return (StateWord() & kStAbort) != 0; }

bool ChunksAllRead(const WordChunk* w) {
  for (const Schunk* c = w->chunks; c; c = c->next)
    if (!c->firstGuess) return false;
  return true;
}

void WordPipeProgress() {
  const int64_t read = StateVarGet(kStateRecogWords), done = StateVarGet(kStateRecogWordPasses);
  const int64_t bottom = WordMaxBottom(), height = DocPageVarsGet().height;
  int64_t divisor = bottom > 0 ? read * height : read;
  if (divisor < 1) return;
  const int64_t p = bottom > 0 ? done * bottom * 100 / divisor : done * 100 / divisor;
  if (p > 0) StateVarSet(kStateRecogMaximum, static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX)));
}

void Finished() {
  VarAdd(kStateRecogWordPasses, 1);
  WordPipeProgress();
}

void Trace(WordChunk* w) {
  if (w == g.traced) return;
  if (g.traced) TraceWord(1, g.traced->box);
  TraceWord(1, w->box);
  g.traced = w;
}

// Runs the rows in order (each step in the pass's mode) until the word is chunked or final; -1 when a step
// freed the word. A full pass that changes no flag ends the loop as well,
// so a step that cannot chunk a word never holds the stream.
int RunTable(WordChunk** slot, int mode) {
  while (true) {
    const uint32_t before = (*slot)->pipelineFlags;
    for (const WordPipeStep& row : kPipeline) {
      WordChunk* w = *slot;
      if ((w->pipelineFlags & row.required) != row.required || (w->pipelineFlags & row.stop)) continue;
      Trace(w);
      row.step(slot, mode);
      if (!*slot) {
        g.traced = nullptr;
        return -1;
      }
      (*slot)->pipelineFlags &= ~row.clearAfter;
    }
    const uint32_t f = (*slot)->pipelineFlags;
    if ((f & (kPipeChunked | kPipeFinal)) || f == before) return 0;
  }
}

// Keeps one reading per chunk: the first blank reading (text of byte 1)
// when every chunk has one ahead of the masked sources, else the best.
bool WordReduceReadings(WordChunk* w) {
  const auto blankText = [](const Guess* r) { return r->text[0] == 1; };
  bool blank = false;
  if (!(w->pipelineFlags & kPipeLexFound)) {
    const uint16_t mask = w->previous && w->next ? kSourceGridSure | kSourceDictionary : kSourceGridSure;
    blank = w->chunks != nullptr;
    for (const Schunk* c = w->chunks; c && blank; c = c->next) {
      const Guess* r = c->firstGuess;
      while (r && !blankText(r) && !(r->sources & mask)) r = r->next;
      blank = r && blankText(r);
    }
    if (blank) {
      for (Schunk* c = w->chunks; c; c = c->next) {
        Guess* r = c->firstGuess;
        while (!blankText(r)) r = r->next;
        GuessUnlink(c, r);
        GuessFreeAll(c);
        r->next = nullptr;
        SchunkSetGuessList(c, r);
      }
      return true;
    }
  }
  blank = w->chunks != nullptr;
  for (Schunk* c = w->chunks; c; c = c->next) {
    Guess* best = c->firstGuess;
    if (!best) {
      blank = false;
      continue;
    }
    while (best->next) {
      Guess* r = best->next;
      GuessUnlink(c, r);
      GuessFree(r);
    }
    if (!blankText(best)) blank = false;
  }
  return blank;
}

void CountCharacters(const WordChunk* w) {
  VarAdd(kStateRecogCount4, 1);
  VarAdd(kStateRecogCount5, 1);
  for (const Schunk* c = w->chunks; c; c = c->next) {
    const Guess* r = c->firstGuess;
    if (!r) {
      VarAdd(kStateRecogCount4, 1);
      continue;
    }
    if (r->text[0] == 1) continue;
    int n = 0;
    bool confident = r->confidence >= 600;
    for (; n < kGuessTextBytes && r->text[n]; ++n) {
      const int code = static_cast<uint8_t>(r->text[n]);
      if (code == 'I' || code == 'i' || code == '1' || code == 'l' || CharClassTest(code, kClassPunctuation))
        confident = false;
    }
    VarAdd(kStateRecogCount4, n);
    if (!(c->flags & kChunkRescoreMode1)) VarAdd(kStateRecogCount5, n);
    if (confident) VarAdd(kStateRecogSum, n);
  }
}

// Every word that leaves: baseline filled, readings reduced, out of the
// buffer, counted.
WordChunk* WordPipeFinish(WordChunk* w) {
  if (!(w->pipelineFlags & kPipeLexFound) || StateVarGet(kStateLexiconLoaded) == 0) {
    if (!(w->pipelineFlags & (kPipeOwnScript | kPipeLatin))) WordScriptFlags(w);
    WordScriptResolve(w);
  }
  // A word the lexicon found skips the lexicon fixes, but a capital with
  // its tonos read apart is a misreading the lexicon passes over.
  if (StateVarGet(kStateShapeCodePage) == kCodePageGreek) WordGreekAccentJoin(w);
  WordLoneZeroLetter(w);
  WordLeadingDigitLetter(w);
  WordTwinCaseByLine(w);
  if (w->baseline == 0) {
    w->baseline = w->next && w->next->baseline           ? w->next->baseline
                  : w->previous && w->previous->baseline ? w->previous->baseline
                                                         : w->box.bottom;
  }
  const bool blank = WordReduceReadings(w);
  WordBufferRemove(w);
  TraceWord(3, w->box);
  if (g.traced == w) g.traced = nullptr;
  if (blank) {
    VarAdd(kStateRecogWords, -1);
    VarAdd(kStateRecogWordPasses, -1);
  } else {
    CountCharacters(w);
  }
  return w;
}

int WordWaitState(const WordChunk* w) {
  switch (w->state) {
    case kWsDeferred:
      return MpdLearnedGlyphs() >= w->dictionaryStamp || g.lineCount >= w->recheckLine ? 0 : 1;
    case kWsFirstPassDone: {
      const TextLine* line = w->line;
      const bool followed = line && line->next;
      const int row = line ? line->box.bottom : w->box.bottom;
      return !followed && WordZonePending(w->zoneId, row) ? 2 : 0;
    }
    case kWsPassLimit: return 3;
    default: return 0;
  }
}

// Forces the buffer head out after a later pass. A word that pass leaves
// unfinished (at once one whose chunk asks for it, flags 0x82) gets the last
// pass, mode 2, which re-chunks it with the chunking evaluator, and leaves
// as that pass leaves it.
WordChunk* WordBufferForceOut() {
  const int32_t read = StateVarGet(kStateRecogWords), done = StateVarGet(kStateRecogWordPasses);
  if (read > 0 && done > 12 && static_cast<int64_t>(done) * 100 < static_cast<int64_t>(read) * 95 &&
      g.sticky != kStatusDrain && !g.warned) {
    g.warned = true;
    if (SettingGet(kSettingRecognition) == 0) RaiseError(kSevWarning, kWarnFewFinished);
  }
  WordChunk* w = BufferHead();
  if (!w) return nullptr;
  SelectLanguage(w);
  bool lastPass = false;
  for (const Schunk* c = w->chunks; c; c = c->next)
    if (c->flags & kChunkForceLastPass) lastPass = true;
  // A word leaving unfinished (unsettled reference lines among the reasons)
  // takes the last pass, where chunking evaluates every cut and the
  // reference-line step borrows a neighbour's lines.
  if (lastPass || WordPipeRun(&w, 1) != 0) {
    if (w) WordPipeRun(&w, 2);
  }
  return w ? WordPipeFinish(w) : nullptr;
}

// The word the host exchange held back, its confirmed text aligned onto
// it, fed as confirmed by the host and finished; null when none waits.
WordChunk* PendingFinished() {
  WordChunk* w = WordAlignTake();
  if (!w) return nullptr;
  SelectLanguage(w);
  WordMpdFeed(w, 2);
  Finished();
  return WordPipeFinish(w);
}

bool SpansShort() { return MemReserveReached() || RowSpanFreeCount() < SpanPoolState().freeFloor; }

}  // namespace

int WordPipeInit() {
  StateVarSet(kStateRecogWords, 0);  // clears the page's word count
  WordPipeReset();
  return 0;
}

void WordPipeReset() {
  RingInit();
  while (WordChunk* w = BufferHead()) {
    // A raw line not yet in its zone goes whole, with the words it still
    // holds for the word source.
    TextLine* line = w->line;
    if (line && !ZoneHoldsLine(line->zoneId, line)) {
      LineFreeWithWords(line);
      continue;
    }
    WordBufferRemove(w);
    WordDiscard(w);
  }
  g = StreamState{.passLimit = g.passLimit};
  WordHostDrainRequestSet(0);
}

void WordPipeSetPassLimit() {
  g.passLimit = SettingGet(kSettingImageMode) == kImageModeLowResolution ? 5 : 4;
}
int WordPipePassLimit() { return g.passLimit; }

void WordPipeRequestRerun(WordChunk* word) { g.rerun = word; }

void WordBufferInsert(WordChunk* after, WordChunk* word) {
  RingInit();
  WordChunk* prev = after ? after : &g_ring;
  word->bufferPrevious = prev;
  word->bufferNext = prev->bufferNext;
  prev->bufferNext->bufferPrevious = word;
  prev->bufferNext = word;
}

void WordBufferRemove(WordChunk* word) {
  if (!word->bufferNext || !word->bufferPrevious) return;
  word->bufferPrevious->bufferNext = word->bufferNext;
  word->bufferNext->bufferPrevious = word->bufferPrevious;
  word->bufferNext = word->bufferPrevious = nullptr;
  if (g.rerun == word) g.rerun = nullptr;
  if (g.traced == word) g.traced = nullptr;
}

const WordChunk* WordBufferFirst() { return BufferHead(); }
const WordChunk* WordBufferAfter(const WordChunk* w) { return BufferNext(w); }

int WordPipeRun(WordChunk** slot, int mode) {
  WordChunk* w = *slot;
  const int gateMode = w && w->state == kWsFirstPassDone ? 0 : mode == 2 ? 1 : mode;
  if (w && WordFinishGate(slot, gateMode)) {
    Finished();
    return 0;
  }
  // The gate may have handed the word to the host.
  if (!(w = *slot)) return -1;
  const uint32_t f = w->pipelineFlags;
  const bool rerunsAllowed = !(f & (kPipeContinues | kPipeContinued)) ||
                             ((f & kPipeContinues) && !(f & kPipeContinued) && !ChunksAllRead(w));
  if (rerunsAllowed) {
    // A word whose line is complete runs its reference lines, split and join
    // and half-turn test again, a deferred one (and every word in the last
    // pass) its chunking and split and join.
    if (w->state == kWsFirstPassDone)
      w->pipelineFlags &= ~(kPipeRefSettled | kPipeSplitJoin | kPipeTurnTested);
    else if ((w->state == kWsDeferred && !(f & kPipeLexFound)) || (mode == 2 && w->state != kWsJoinedPair))
      w->pipelineFlags &= ~(kPipeChunked | kPipeSplitJoin);
  }
  if (w->state != kWsJoinedPair) w->state = kWsReady;
  if (mode == 2) w->pipelineFlags &= ~kPipeHeld;
  ++w->passCount;
  if (RunTable(slot, mode) < 0) return -1;
  w = *slot;
  if (w->wordFlags & kWordUnchunked) {
    w->wordFlags &= static_cast<uint16_t>(~kWordUnchunked);
    w->pipelineFlags &= ~kPipeChunked;
  }
  w->dictionaryStamp = MpdLearnedGlyphs() + kGlyphStampStep;
  if (WordFinishGate(slot, mode)) {
    Finished();
    return 0;
  }
  if (!(w = *slot) || mode == 2) return -1;
  if (mode == 0 && w->state != kWsJoinedPair) return w->state = kWsFirstPassDone;
  if (w->passCount >= g.passLimit) {
    if (w->state != kWsJoinedPair) w->state = kWsPassLimit;
    return w->state;
  }
  w->state = w->state == kWsJoinedPair ? kWsReady : kWsDeferred;
  w->recheckLine = w->recheckLine == 0 ? static_cast<uint16_t>(g.lineCount + kRecheckLines) : kRecheckNever;
  return w->state;
}

namespace {

// The buffer pass: each buffered word in order (a requested re-run first)
// that need not wait runs in mode 1; a word up to the forced-out serial
// forces the buffer head out instead. True when a word leaves (in *out);
// *waiting counts the words that wait for more of the page. Skipped while
// row spans are short and words are buffered.
bool BufferPass(WordChunk** out, int* waiting) {
  if (g.sticky == kLineSourceRetry && BufferHead()) return false;
  const int32_t forcedOut =
      SettingGet(kSettingForceOutSerial);  // read once: a pass walks every buffered word
  for (WordChunk* w = BufferHead(); w;) {
    WordChunk* next = BufferNext(w);
    if (g.rerun) {
      w = g.rerun;
      next = BufferNext(w);
      g.rerun = nullptr;
      w->state = kWsReady;
      w->pipelineFlags = kRerunFlags;
    }
    SelectLanguage(w);
    if (w->serial <= forcedOut) {
      *out = WordBufferForceOut();
      return *out != nullptr;
    }
    if (WordWaitState(w) != 0) {
      if (w->state != kWsFirstPassDone) ++*waiting;
    } else {
      const int r = WordPipeRun(&w, 1);
      if (r == 0) {
        *out = WordPipeFinish(w);
        return true;
      }
      if (r < 0) return false;
      // A join may have freed the word's old successor.
      next = BufferNext(w);
    }
    w = next;
  }
  return false;
}

// What the stream does after the buffer pass.
enum class StickyStep { kRead, kAgain, kAnswer };

// The sticky status: too many waiting words start a drain; short spans, a
// zone end and a drain that reached a word done with its first pass clear.
// While a status stands the buffer is forced out one word a call (kAnswer
// with 0 and the word, or kAgain when none came out); an empty buffer
// answers the status itself, except a finished drain, after which new words
// are read (kRead).
StickyStep StickyStatusStep(WordChunk** out, int waiting, int* answer) {
  // At the end of a zone or of the input the word the host holds leaves
  // before the status.
  if ((g.sticky == kLineSourceEnd || g.sticky == kLineSourceZoneEnd) && !BufferHead() &&
      (*out = PendingFinished())) {
    *answer = 0;
    return StickyStep::kAnswer;
  }
  if (g.sticky == 0 && SettingGet(kSettingRecognition) && waiting > kWaitingDrainCount)
    g.sticky = kStatusDrain;
  if (g.sticky == kLineSourceRetry && !SpansShort()) g.sticky = 0;
  if (g.sticky == kLineSourceZoneEnd) g.sticky = 0;
  if (g.sticky == kStatusDrain && BufferHead() && BufferHead()->state == kWsFirstPassDone) g.sticky = 0;
  if (g.sticky == 0) return StickyStep::kRead;
  if (BufferHead()) {
    if (!(*out = WordBufferForceOut())) return StickyStep::kAgain;
    *answer = 0;
    return StickyStep::kAnswer;
  }
  *answer = g.sticky;
  g.sticky = 0;
  return *answer == kStatusDrain ? StickyStep::kRead : StickyStep::kAnswer;
}

// Reads new words from the source, each counted, buffered and run in mode 0
// at once, until one leaves (true, in *out), the source reports a status
// (the sticky status), memory runs short, a word's best reading stops the
// reading or a word belongs to another line than the first one read.
bool ReadNewWords(WordChunk** out, void* argument) {
  const TextLine* firstLine = nullptr;
  bool first = true;
  while (true) {
    WordChunk* w = nullptr;
    g.sticky = WordNext(&w, argument);
    if (g.sticky == kLineSourceEnd && SetAsideDrain()) {
      g.sticky = 0;
      continue;
    }
    if (g.sticky != 0 || !w) return false;
    VarAdd(kStateRecogWords, 1);
    ProgressEvent(kEvWorkTick);
    if (w->line != g.lastLine) {
      g.lastLine = w->line;
      ++g.lineCount;
    }
    w->pipelineFlags = kNewWordFlags;
    WordBufferInsert(g_ring.bufferPrevious, w);
    SelectLanguage(w);
    if (WordPipeRun(&w, 0) == 0) {
      *out = WordPipeFinish(w);
      return true;
    }
    if (Aborted()) return false;
    if (MemReserveReached()) {
      g.sticky = kLineSourceRetry;
      return false;
    }
    if (!w) continue;
    if (first) firstLine = w->line;
    first = false;
    const Schunk* c = w->chunks;
    if (c && c->firstGuess && (c->firstGuess->kind & kGuessKindFedGlyph)) return false;
    if (w->line != firstLine) return false;
  }
}

// After reading stopped short of memory: when no word was read since the
// last such stop and the buffer is empty, the producer is told to abort,
// and with row spans exhausted the run aborts.
void ShortReadCheck() {
  const int32_t serial = StateVarGet(kStateRecogWords);
  if (!MemReserveReached() || BufferHead() || serial != g.lastSerial) {
    g.lastSerial = serial;
    return;
  }
  ProgressEvent(kEvProducerAbort);
  if (!Aborted() && RowSpanFreeCount() < SpanPoolState().freeFloor) {
    ProgressEvent(kEvSpansExhausted);
    StateVarSet(kStateWordVar, static_cast<int32_t>(kStAbort));
  }
}

}  // namespace

int WordPipeNextWord(WordChunk** out, void* argument) {
  *out = nullptr;
  RingInit();
  if (g.sticky == kLineSourceEnd && SetAsideWaiting()) g.sticky = 0;
  while (true) {
    if (SettingGet(kSettingRecognition) == 0 && (*out = PendingFinished())) return 0;
    if (WordHostDrainRequested()) WordHostDrain();
    ProgressEvent(kEvWorkTick);
    if (Aborted()) return kLineSourceEnd;
    int waiting = 0;
    if (BufferPass(out, &waiting)) return 0;
    int answer = 0;
    switch (StickyStatusStep(out, waiting, &answer)) {
      case StickyStep::kAnswer: return answer;
      case StickyStep::kAgain: continue;
      case StickyStep::kRead: break;
    }
    if (ReadNewWords(out, argument)) return 0;
    if (g.sticky == kLineSourceRetry) ShortReadCheck();
    if (g.sticky == kLineSourcePartEnd) {
      g.sticky = 0;
      return kLineSourcePartEnd;
    }
  }
}

}  // namespace tvk
