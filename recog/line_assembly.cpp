// Line assembly on the block road. Words arrive finished from the word
// stream, still linked into the text line of their block. A word whose line
// has no estimate yet makes one (LineNewFromWord) and the line enters its
// zone's list (LineZoneInsert); the line's other words follow it there. A
// line that loses all its words is freed, so no line is ever stranded.
#include "recog/line_assembly.h"

#include <algorithm>

#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/ref_estimates.h"
#include "recog/spacing_stats.h"
#include "recog/text_lines.h"
#include "recog/word_exchange.h"
#include "recog/words.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {
// A mode-0 word needs this many merged measurements on the baseline, and as many on cap height and
// x-height together.
constexpr int kSupportMode0 = 3;

Fragment* g_setAside = nullptr;

// Text 1, 1, 0 passes; an empty text fails on the last test.
bool OnlyBlankText(const Guess* r) {
  for (int i = 0; i < kGuessTextBytes && r->text[i]; ++i)
    if (r->text[i] != 1) return false;
  return r->text[0] == 1;
}

// Chunks read only as byte 1 (nothing) are removed.
void DropBlankChunks(WordChunk* w) {
  // link is the pointer that leads to the current chunk, so removing the first one needs no
  // special case. A chunk without any reading is kept.
  Schunk** link = &w->chunks;
  while (Schunk* c = *link) {
    if (c->firstGuess && OnlyBlankText(c->firstGuess)) {
      *link = c->next;
      c->next = nullptr;
      SchunkFree(c);
    } else {
      link = &c->next;
    }
  }
}

void LineBoxFromWords(TextLine* line) {
  // A union can only grow, so the box starts empty; otherwise the area of a word that has left
  // would stay in it.
  line->box = kEmptyBox;
  for (const WordChunk* w = line->firstWord; w; w = w->next) BoxUnion(&line->box, w->box);
}

int MiddleRow(const TextLine* line) {
  // A drop capital reaches down beside several lines, so its middle row would sort it after lines
  // that it starts with.
  if (line->firstWord && (line->firstWord->wordFlags & kWordDropCapital)) return line->box.top;
  return (line->box.top + line->box.bottom) / 2;
}

// Entries of a list, counting merged measurements.
int Support(const Estimate* e, int k) {
  int n = 0;
  for (const EstEntry* a = e->lists[k]; a; a = a->next) n += a->count;
  return n;
}

// The line's estimate takes the word estimate's box and entries.
void EstimateMoveInto(Estimate* target, Estimate* source) {
  BoxUnion(&target->box, source->box);
  for (int k = 0; k < kEstLists; ++k) {
    EstEntry** tail = &target->lists[k];
    while (*tail) tail = &(*tail)->next;
    *tail = source->lists[k];
    // The entries now belong to the target, so the source lets go of them before it is freed. The
    // target keeps its own slope.
    source->lists[k] = nullptr;
  }
  EstimateFree(source);
}

bool HasGoodEstimate(const TextLine* line) {
  const auto* e = static_cast<const Estimate*>(line->estimate);
  // Lending a slope takes 3 entries, while a line with 2 already keeps its own in LineZoneInsert.
  return e && EstimateEntryCount(e) > 2;
}

}  // namespace

int LineAddWord(WordChunk* word) {
  DropBlankChunks(word);
  if (!(word->wordFlags & kWordDottedLeader) && word->chunks) {
    word->box = kEmptyBox;
    for (const Schunk* c = word->chunks; c; c = c->next) BoxUnion(&word->box, c->box);
  }
  if (!word->chunks) {
    // The word is freed here and must not be used afterwards; a line that stays shrinks to its
    // remaining words.
    if (TextLine* line = WordDiscard(word)) LineBoxFromWords(line);
    return 0;
  }
  if (!word->line || !word->line->estimate) {
    // A refused estimate does not stop the placement: the word stays in its line and the answer is
    // still 1.
    if (!LinePlaceWord(&word, 1) && !word) return 0;
  }
  if (word->line) word->line->flags &= ~kLineEstimatePlaced;
  WordReleaseWork(word);
  return 1;
}

int LinePlaceWord(WordChunk** slot, int mode) {
  WordChunk* w = *slot;
  if (w->wordFlags & kWordDropCapital) {
    w->pipelineFlags |= kPipeContinues;
    w->pipelineFlags &= ~kPipeSplitJoin;
  }
  Estimate* estimate = nullptr;
  if (!LineNewFromWord(w, &estimate, mode) && !(mode == 0 && LineNewFromWord(w, &estimate, 1))) return 0;
  // The new estimate is not attached yet, so a line without one may be given a neighbour's slope
  // here. The word's entries then join that estimate below, and the inherited slope stays.
  LineZoneInsert(w, estimate);
  TextLine* line = w->line;
  if (!line) {
    EstimateFree(estimate);
    return 0;
  }
  if (line->estimate) EstimateMoveInto(static_cast<Estimate*>(line->estimate), estimate);
  else line->estimate = estimate;
  return 1;
}

int LineNewFromWord(WordChunk* word, Estimate** out, int mode) {
  *out = nullptr;
  Estimate* e = nullptr;
  if (!EstimateFromWord(&e, word, word->box.left) || !e) return 0;
  if (mode == 0) {
    const int column = (word->box.left + word->box.right) / 2;
    int wBase = 0, wCap = 0, wX = 0;
    const int base = EstimateQueryAt(kEstBaseline, e, column, &wBase);
    const int cap = EstimateQueryAt(kEstCap, e, column, &wCap);
    const int xh = EstimateQueryAt(kEstXHeight, e, column, &wX);
    const bool supported = Support(e, kEstBaseline) >= kSupportMode0 &&
                           Support(e, kEstCap) + Support(e, kEstXHeight) >= kSupportMode0;
    const int bottom = wBase ? base : word->box.bottom;
    // Without a cap height the top lies a quarter of the x-height above the x-height row: bottom
    // 100 and row 60 give 60 - 10 = 50, so h is 51.
    const int top = wCap ? cap : wX ? xh - (bottom - xh) / 4 : word->box.top;
    const int h = bottom - top + 1;
    const int height = word->box.Height();
    // With h = 40 a word 100 rows high passes and one of 101 is refused.
    if (!supported || h <= 0 || height * 2 > h * 5) {
      EstimateFree(e);
      return 0;
    }
  }
  *out = e;
  return 1;
}

void LineZoneInsert(WordChunk* word, Estimate*) {
  TextLine* line = word->line;
  if (!line) {
    line = static_cast<TextLine*>(LineNewForWord(word));
    if (!line) return;
    SpacingStats(word, word, &line->spacing);
  }
  const int zone = word->zoneId;
  // Unlinking first keeps a line from standing in the list twice and lets its place follow its
  // current box.
  ZoneLineUnlink(zone, line);
  const int middle = MiddleRow(line);
  TextLine* previous = nullptr;
  TextLine* next = ZoneFirstLine(zone);
  while (next && MiddleRow(next) <= middle) {
    previous = next;
    next = next->next;
  }
  line->previous = previous;
  line->next = next;
  if (previous) previous->next = line;
  else ZoneFirstLineSet(zone, line);
  if (next) next->previous = line;
  const auto* own = static_cast<const Estimate*>(line->estimate);
  if (own && EstimateEntryCount(own) >= 2) return;
  const TextLine* from = nullptr;
  // Lines above are searched first, from the nearest outward; lines below count only when none
  // above qualifies.
  for (const TextLine* a = line->previous; a && !from; a = a->previous)
    if (HasGoodEstimate(a)) from = a;
  for (const TextLine* b = line->next; b && !from; b = b->next)
    if (HasGoodEstimate(b)) from = b;
  if (from) EstimateInheritSlope(line, static_cast<const Estimate*>(from->estimate));
}

void EstimateInheritSlope(TextLine* line, const Estimate* source) {
  if (!line->estimate) line->estimate = EstimateNew();
  auto* e = static_cast<Estimate*>(line->estimate);
  if (!e) return;
  // Marks the slope as borrowed rather than measured; the entry lists are left as they are.
  e->samples = kSlopeProvisional;
  e->quality = kSlopeProvisional;
  e->slope = source->slope;
}

void WordReleaseWork(WordChunk* word) {
  for (Schunk* c = word->chunks; c; c = c->next) {
    SchunkTemplateFree(c);
    while (Comb* comb = c->firstComb) {
      c->firstComb = comb->next;
      CombFree(comb);
    }
  }
  FragmentChainFree(word->fragments);
  word->fragments = nullptr;
}

TextLine* WordDiscard(WordChunk* word) {
  // The line must be read before the word is freed; firstWord, tested afterwards, tells whether
  // other words remain.
  TextLine* line = word->line;
  WordFree(word);
  if (!line || line->firstWord || WordAlignHoldsLine(line)) return line;
  ZoneLineUnlink(line->zoneId, line);
  LineFreeRecord(line);
  return nullptr;
}

void SetAsideAdd(Fragment* chain) { g_setAside = FragListMerge(g_setAside, chain); }

bool SetAsideWaiting() { return g_setAside != nullptr; }

const Fragment* SetAsideFirst() { return g_setAside; }

bool SetAsideDrain() {
  if (!g_setAside) return false;
  Fragment* chain = g_setAside;
  // The list is emptied before the build, so fragments set aside meanwhile would start a new list
  // instead of joining the chain being consumed.
  g_setAside = nullptr;
  LineBuildFromMeasures(chain, 1, nullptr);
  return true;
}

void SetAsideFree() {
  FragmentChainFree(g_setAside);
  g_setAside = nullptr;
}

}  // namespace tvk
