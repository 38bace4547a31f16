// Rows 2 and 7 of the word pipeline: the reference lines of a word and the
// position checks of its readings against them.
#include "recog/word_ref_step.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/char_fixes.h"
#include "recog/position_checks.h"
#include "recog/recog_services.h"
#include "recog/word_profile_join.h"
#include "recog/word_steps.h"
#include "records/char_classes.h"
#include "records/guesses.h"
#include "records/span_walk.h"
#include "records/word_flag_bits.h"
#include "records/word_pipe_bits.h"

namespace tvk {

namespace {

constexpr int kLastMode = 2;
constexpr int kCodeBullet = 149;
constexpr int kCodePageGreek = 1253;
constexpr int kTagDotlessI = 31;

bool ExactBands() { return SettingGet(kSettingImageMode) == kImageModeLowResolution; }

// Falls back to the word's own height when it has no line or the line's height is zero or
// negative, so callers get a usable measure for a word outside any line.
int TypicalHeight(const WordChunk* w) {
  return w->line && w->line->spacing.height > 0 ? w->line->spacing.height : w->box.Height();
}

// True when the previous word ends less than 5/4 of the line's typical
// character width (the word's height without a line) before the word.
bool CloseToPrevious(const WordChunk* w) {
  // The first word of a line counts as not close. With a unit of 20 the limit is 25: a gap of 24
  // is close, one of 25 is not. Overlapping boxes give a negative gap and so count as close.
  if (!w->previous) return false;
  const int unit = w->line ? w->line->spacing.width : w->box.bottom - w->box.top;
  return w->box.left - w->previous->box.right < unit + unit / 4;
}

std::vector<const Guess*> BestReadings(const WordChunk* w) {
  std::vector<const Guess*> best;
  for (const Schunk* k = w->chunks; k; k = k->next) best.push_back(k->firstGuess);
  return best;
}

// Compares against copied texts, because the position check may change or remove the readings that
// the earlier pointers name. Here `before` supplies only the chunk count, so a word that gained or
// lost a chunk also counts as changed.
bool SameBestTexts(const std::vector<const Guess*>& before, const std::vector<std::string>& texts,
                   const WordChunk* w) {
  size_t i = 0;
  for (const Schunk* k = w->chunks; k; k = k->next, ++i) {
    if (i >= before.size()) return false;
    const std::string now = k->firstGuess ? k->firstGuess->text : "";
    if (now != texts[i]) return false;
  }
  return i == before.size();
}

// A word that continues into the next one: in the first chunk nearly as
// tall as the word that has a one-character capital reading, the other
// one-character readings go.
void ContinuedWordCapitals(WordChunk* w) {
  const int h = w->box.bottom - w->box.top;
  for (Schunk* k = w->chunks; k; k = k->next) {
    // For a word 40 high the chunk must be taller than 30. Lower chunks are passed over, and the
    // search ends at the first tall chunk that has a capital.
    if (k->box.Height() <= h - h / 4) continue;
    bool capital = false;
    for (const Guess* g = k->firstGuess; g && !capital; g = g->next)
      capital = GuessIsSingle(g) && CharClassTest(static_cast<unsigned char>(g->text[0]), kClassUpper);
    if (!capital) continue;
    // The capital found above stays, so the chunk cannot lose its last reading here. Readings of
    // several characters stay too. The next pointer is taken first because the current reading may
    // be freed.
    for (Guess* g = k->firstGuess; g;) {
      Guess* next = g->next;
      if (GuessIsSingle(g) && !CharClassTest(static_cast<unsigned char>(g->text[0]), kClassUpper))
        GuessFree(GuessUnlink(k, g));
      g = next;
    }
    return;
  }
}

PosCheckWord ChecksFor(const WordChunk* w, int threshold, const WordRefRecord& record) {
  PosCheckWord c{};
  // Only the address is kept, so the record must outlive the returned value.
  c.record = &record;
  c.threshold = threshold;
  c.typicalWidth = w->line ? w->line->spacing.width : 0;
  c.capsOnlyWord = w->pipelineFlags & kPipeRecognize;
  c.exactBands = ExactBands();
  // Set only for a word that the lexicon has looked at and not found; an unchecked word does not
  // get it.
  c.heightCheck = (w->pipelineFlags & kPipeLexChecked) && !(w->pipelineFlags & kPipeLexFound);
  c.closeToPrevious = CloseToPrevious(w);
  return c;
}

int LineWordCount(const WordChunk* w) {
  if (!w->line) return 1;
  int n = 0;
  for (const WordChunk* o = w->line->firstWord; o; o = o->next) ++n;
  return n;
}

// Borrows the record of the nearest neighbour on the line that settles one.
bool BorrowRecord(WordChunk* w, WordRefRecord* record) {
  if (!w->line) return false;
  std::vector<WordChunk*> words;
  std::vector<Box> boxes;
  int self = -1;
  for (WordChunk* o = w->line->firstWord; o; o = o->next) {
    if (o == w) self = static_cast<int>(words.size());
    words.push_back(o);
    boxes.push_back(o->box);
  }
  // A word missing from its own line's list has no position to search from, so nothing is
  // borrowed.
  if (self < 0) return false;
  // Words and boxes are filled in step, so one index names the same word in both. A neighbour's
  // record is built only when the search asks for that index.
  const auto build = [&](int i, WordRefRecord* r) {
    return WordRefRecordBuild(WordRefView(words[i]), false, ExactBands(), r);
  };
  return WordRefBorrow(boxes, self, RecogPageValues().xResolution, build, record);
}

// Ink of each chunk row (top to bottom) over all its members' spans.
std::vector<uint16_t> ChunkRowInk(const Schunk* k) {
  // A negative height is held at zero, since converting it to an unsigned size would ask for a
  // huge buffer.
  std::vector<uint16_t> ink(static_cast<size_t>(std::max(k->box.Height(), 0)), 0);
  for (const Comb* c = k->firstComb; c; c = c->next) {
    if (!c->fragment) continue;
    SpanChainWalk(c->fragment, false, [&](const RowSpan& s) {
      if (s.row > k->box.bottom) return false;
      // Span ends are inclusive: columns 5 to 9 add 5. Spans of several members on one row add up.
      if (s.row >= k->box.top)
        ink[static_cast<size_t>(s.row - k->box.top)] += static_cast<uint16_t>(s.last - s.first + 1);
      return true;
    });
  }
  return ink;
}

// The first reading of one character other than "i": the stem reading
// that decides whether the chunk is a candidate.
bool StemReading(const Schunk* k) {
  for (const Guess* g = k->firstGuess; g; g = g->next) {
    // Readings "i", "rn", "l" give true, since the first two are passed over; "t", "l" give false,
    // since "t" decides.
    if (!GuessIsSingle(g) || g->text[0] == 'i') continue;
    return strchr("Il1|", g->text[0]) != nullptr;
  }
  return false;
}

}  // namespace

void DotlessIFix(WordChunk* w, const WordRefRecord& record) {
  if (StateVarGet(kStateShapeCodePage) == kCodePageGreek) return;
  if (!record.band[kBandCap].count || !record.band[kBandX].count || !record.band[kBandBaseline].count) return;
  for (Schunk* k = w->chunks; k; k = k->next) {
    // The stem test must come before the text comparison: it succeeds only when the chunk has a
    // reading, which keeps firstGuess from being null there. A chunk already read best as "i"
    // needs nothing.
    if (!k->firstComb || !StemReading(k) || !strcmp(k->firstGuess->text, "i")) continue;
    const std::vector<uint16_t> ink = ChunkRowInk(k);
    if (!DotGapHolds(k->box.top, k->box.bottom, k->box.Width(), k->strokeWidth, ink.data(), record)) continue;
    // An "i" lower in the list lends its attributes and sources; otherwise the best reading does.
    // The confidence comes from the best reading either way, so 80 leads to 81.
    const Guess* model = GuessFindText(k, "i");
    if (!model) model = k->firstGuess;
    Guess* added =
        GuessAdd(k, "i", model->attributes, k->firstGuess->confidence + 1, kTagDotlessI, model->sources);
    if (added) added->kind |= kGuessKindFedGlyph;
  }
}

RefWordView WordRefView(WordChunk* w) {
  RefWordView v{};
  v.chunks = w->chunks;
  v.top = w->box.top;
  v.bottom = w->box.bottom;
  v.typicalHeight = TypicalHeight(w);
  v.heightMeasure = w->line ? w->line->measures.heightMeasure : 0;
  v.numeric = w->pipelineFlags & kPipeDigitsWord;
  // A neighbour lends its chunks only once the lexicon has found it; otherwise its slot is null.
  const auto confirmed = [](const WordChunk* n) -> const Schunk* {
    return n && (n->pipelineFlags & kPipeLexFound) ? n->chunks : nullptr;
  };
  v.neighbours[0] = confirmed(w->previous);
  v.neighbours[1] = confirmed(w->next);
  return v;
}

void WordRefApply(WordChunk* w, int threshold, const WordRefRecord& record) {
  w->pipelineFlags |= kPipeRefSettled;
  const bool confirmed = w->pipelineFlags & kPipeLexFound;
  std::vector<const Guess*> before;
  std::vector<std::string> texts;
  // The texts must be taken before the check runs, as they are the only evidence afterwards of
  // what the lexicon result was based on.
  if (confirmed) {
    before = BestReadings(w);
    for (const Guess* g : before) texts.emplace_back(g ? g->text : "");
  }
  ReadingPosCheck(w->chunks, ChecksFor(w, threshold, record));
  if (confirmed && !SameBestTexts(before, texts, w)) {
    w->lexiconResult = 0;
    w->pipelineFlags &= ~kPipeDigitsFound;
  }
}

void WordDotBullet(WordChunk* w) {
  Schunk* k = w->chunks;
  if (!k || k->next || !k->firstGuess || (w->wordFlags & kWordDottedLeader) || !w->previous || !w->next)
    return;
  const Guess* g = k->firstGuess;
  const int code = GuessIsSingle(g) ? static_cast<unsigned char>(g->text[0]) : 0;
  if (code != '.' && code != kCodeBullet) return;
  const int h = w->box.Height();
  // With a minimum character height of 12, a dot 9 high is rejected and one 10 high goes on.
  if (4 * h <= 3 * RecogPageValues().minCharHeight) return;
  for (const WordChunk* n : {w->previous, w->next}) {
    const int nh = n->box.Height();
    // Both neighbours must pass. For a dot 10 high, each must be 16 to 29 high.
    if (2 * nh <= 3 * h || nh >= 3 * h) return;
  }
  GuessSetChar(k->firstGuess, kCodeBullet);
  w->pipelineFlags |= kPipeFinal | kPipeLexFound;
}

void WordRefLines(WordChunk** word, int mode) {
  WordChunk* w = *word;
  if (!w) return;
  if (w->pipelineFlags & kPipeContinues) {
    w->pipelineFlags |= kPipeRefSettled;
    ContinuedWordCapitals(w);
    return;
  }
  // The join comes first because it can change the chunks and box from which the record is then
  // built.
  WordProfileJoin(w);
  // The mode indexes the threshold table, so values outside 0 to 2 are brought to the nearest end.
  const int m = std::clamp(mode, 0, kLastMode);
  WordRefRecord record;
  const bool settled = WordRefRecordBuild(WordRefView(w), true, ExactBands(), &record);
  // The baseline is stored even when the record as a whole did not settle; one baseline sample is
  // enough.
  if (record.band[kBandBaseline].count) w->baseline = record.band[kBandBaseline].line;
  // Runs before the position checks so that an added "i" is held to the lines as well. Settled or
  // lexicon-found words are left alone.
  if (!(w->pipelineFlags & (kPipeRefSettled | kPipeLexFound))) DotlessIFix(w, record);
  if (settled) {
    WordRefApply(w, kRefThreshold[m], record);
    return;
  }
  if ((w->pipelineFlags & kPipeLexFound) && !w->lexiconFlags) {
    w->pipelineFlags |= kPipeRefSettled;
    return;
  }
  ReadingPosCheckPartial(w->chunks, w->box.Height(), TypicalHeight(w), LineWordCount(w),
                         ChecksFor(w, kRefThreshold[m], record));
  WordDotBullet(w);
  // Earlier modes leave the word unsettled here, so a later run can try again with its own
  // readings before a neighbour's lines are used. In the last mode the word ends up marked settled
  // whether or not a record could be borrowed.
  if (m != kLastMode) return;
  WordRefRecord borrowed;
  if (BorrowRecord(w, &borrowed)) WordRefApply(w, kRefThreshold[m], borrowed);
  else w->pipelineFlags |= kPipeRefSettled;
}

}  // namespace tvk
