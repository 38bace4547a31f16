// The font step of a finished word: a neighbour's or the previous line's
// font as candidate, the word's confident readings counted, a sample
// measured and matched, and the chosen font's decided styles applied to
// the word's readings.
#include "recog/font_identify.h"

#include <algorithm>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/font_measure.h"
#include "records/char_classes.h"
#include "records/char_shape_bits.h"
#include "records/chunk.h"
#include "records/guesses.h"
#include "records/reading_kind_bits.h"

namespace tvk {

namespace {

// Lowest confidence at which a reading counts as evidence, unless the caller lifts the bar.
constexpr int kConfident = 240;
constexpr uint8_t kStyleYes = 1, kStyleNo = 255;
constexpr int kTagFontStyle = 11;

bool SameLine(const WordChunk* a, const WordChunk* b) { return b && b->line == a->line; }

// Agreeing neighbours, or the only one with a font, give the candidate; two different fonts cancel
// out. Ids 5 and 0 give 5, while 5 and 7 give 0, and then only mode 2 searches further along the
// line.
int FontFromNeighbours(const WordChunk* w, bool m2, bool force) {
  if (force) return 0;
  const int a = SameLine(w, w->previous) ? w->previous->fontId : 0;
  const int b = SameLine(w, w->next) ? w->next->fontId : 0;
  const int r = a == b ? a : b == 0 ? a : a == 0 ? b : 0;
  if (r || !m2) return r;
  // The search starts beyond the next word, whose font is already weighed. The leftward search
  // begins at the previous word itself, so after a 5 and 7 conflict the 5 wins if no word further
  // right has a font.
  if (SameLine(w, w->next))
    for (const WordChunk* o = w->next->next; SameLine(w, o); o = o->next)
      if (o->fontId) return o->fontId;
  for (const WordChunk* o = w->previous; SameLine(w, o); o = o->previous)
    if (o->fontId) return o->fontId;
  return 0;
}

int FontFromLine(const WordChunk* w, bool force) {
  if (force || !w->line || !w->line->previous) return 0;
  for (const WordChunk* o = w->line->previous->firstWord; o; o = o->next)
    if (o->fontId) return o->fontId;
  return 0;
}

struct ReadingCounts {
  int t = 0, k = 0, p = 0, q = 0, h = 0;
};

// Adds to n without clearing it. A chunk without an accepted reading still counts in t and h.
void CountReadings(const WordChunk* w, bool anyConfidence, ReadingCounts& n) {
  for (const Schunk* c = w->chunks; c; c = c->next) {
    ++n.t;
    n.h = std::max(n.h, c->box.Height());
    const Guess* r = c->firstGuess;
    if (!r || (!anyConfidence && r->confidence < kConfident)) continue;
    ++n.k;
    if (!(r->kind & kGuessKindOffLine)) ++n.p;
    for (int i = 0; i < kGuessTextBytes && r->text[i]; ++i)
      if (CharClassTest(static_cast<uint8_t>(r->text[i]), kClassLetterOrDigit)) ++n.q;
  }
}

void Decide(WordChunk* w, int id) {
  FontAssign(w, id);
  w->pipelineFlags |= kPipeFont;
}

// A vote that one side wins clearly: 1 yes, 255 no, 0 neither.
uint8_t ClearStyle(const FontVotes& v) {
  // With 2 no votes the bar is 2 + 1 + 1 = 4, so 4 yes votes stay undecided and 5 win. Against no
  // opposing votes, 2 are needed.
  if (v.yes > v.no + v.no / 2 + 1) return kStyleYes;
  if (v.no > v.yes + v.yes / 2 + 1) return kStyleNo;
  return 0;
}

// An upright font's narrow character read in its italic form gives way
// to a '/' the chunk also holds.
void PreferSlash(Schunk* c) {
  // The caller has checked that the chunk has a first reading.
  Guess* r = c->firstGuess;
  if (r->attributes[1] != kStyleYes || !GuessIsSingle(r) ||
      !CharShapeTest(static_cast<uint8_t>(r->text[0]), kShapeNarrow))
    return;
  for (Guess* g = r->next; g; g = g->next)
    if (GuessIsSingle(g) && g->text[0] == '/') {
      // Two above the first reading, so 700 gives 702 and the slash sorts ahead. The search must
      // end here because sorting relinks the list being walked.
      GuessSetConf(g, std::min(r->confidence + 2, 1000), kTagFontStyle, kSourceFontStyle);
      GuessSort(c);
      return;
    }
}

void WordFontMeasureAndMatch(WordChunk* w, bool m2, bool force, const ReadingCounts& n, int nbr,
                             int candidate) {
  const int fresh = FontTabNewId();
  if (n.p > 0) {
    FontRec sample;
    FontRecInit(&sample);
    FontSampleWord(w, &sample, force, m2);
    FontCharMeasure(w, &sample, n.p, n.h);
    const int id = FontTabMatch(sample, {fresh, m2, force, n.p, n.q, nbr, candidate}, w);
    // Accumulating creates the record when id is the fresh one, and must precede the style step,
    // which reads the votes with this word's share included.
    if (id != 0 && FontTabAccumulate(w, id, sample)) {
      Decide(w, id);
      FontStyleApply(w, id);
    }
    return;
  }
  // Without plain readings there is nothing to measure, so the candidate is taken as it is and no
  // styles are applied.
  if (candidate) {
    Decide(w, candidate);
    return;
  }
  if (!m2) return;
  const int first = FontTabFirstId();
  if (!FontTabGet(first)) {
    if (fresh != first || !FontRecCreate(first)) return;
    StateVarSet(kStateFontCount, 1);
  }
  Decide(w, first);
  FontStyleApply(w, first);
}

}  // namespace

void FontAssign(WordChunk* word, int id) { word->fontId = static_cast<uint16_t>(id); }

void WordFontStep(WordChunk** word, int mode) {
  WordChunk* w = *word;
  if (!w) return;
  const bool m2 = mode == 2, force = w->pipelineFlags & kPipeContinues;
  // Mode 2 passes both tests, so a re-check can replace a font that is already set.
  if (!m2 && ((w->pipelineFlags & kPipeFont) ||
              ((w->pipelineFlags & kPipeHeld) && SettingGet(kSettingImageMode) != kImageModeLowResolution)))
    return;
  const bool leader = w->wordFlags & kWordDottedLeader;
  int nbr = FontFromNeighbours(w, m2, force);
  int lin = 0;
  // An id below the first table id is no candidate, and it also keeps the previous line from being
  // asked.
  if (nbr > 0 && nbr < FontTabFirstId()) {
    nbr = 0;
  } else if (nbr == 0) {
    lin = FontFromLine(w, force);
    if (lin < FontTabFirstId()) lin = 0;
  }
  const int candidate = nbr ? nbr : lin;
  if (leader && candidate) {
    Decide(w, candidate);
    return;
  }
  ReadingCounts n;
  CountReadings(w, force, n);
  // Counting again doubles t and k, but mode 2 does not test them; p was 0 and h is a maximum, so
  // both stay right.
  if (n.p == 0 && m2) CountReadings(w, true, n);
  // More than half the chunks need an accepted reading: 3 of 4, or 3 of 5. A word without chunks
  // stops here too.
  if (!m2 && n.k <= n.t / 2) return;
  WordFontMeasureAndMatch(w, m2, force, n, nbr, candidate);
}

bool WordFontMismatch(WordChunk* word) {
  if (!word->fontId) return true;
  const FontRec* font = FontTabGet(word->fontId);
  if (!font) return true;
  FontRec sample;
  FontRecInit(&sample);
  FontSampleWord(word, &sample, word->pipelineFlags & kPipeContinues, true);
  // A result of 0, meaning no height class in common, also counts as a mismatch. At this tolerance
  // a 5 % difference still fits and 6 % does not.
  return FontCompareSize(sample, *font, kSizeRecheck) <= 0;
}

void WordFontRecheck(WordChunk* word) {
  if (word && WordFontMismatch(word)) WordFontStep(&word, 2);
}

void FontStyleApply(WordChunk* word, int id) {
  const FontRec* font = FontTabGet(id);
  if (!font) return;
  const uint8_t italic = ClearStyle(font->italicVotes), serif = ClearStyle(font->serifVotes);
  for (Schunk* c = word->chunks; c; c = c->next) {
    if (!c->firstGuess) continue;
    if (italic == kStyleNo) PreferSlash(c);
    // Read again because PreferSlash may have put another reading first. An undecided style is 0
    // and leaves the reading's own byte alone.
    Guess* r = c->firstGuess;
    if (serif) r->attributes[0] = serif;
    if (italic) r->attributes[1] = italic;
  }
  if (serif) word->style[0] = serif;
  if (italic) word->style[1] = italic;
}

}  // namespace tvk
