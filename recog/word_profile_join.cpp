// The letter-profile join: a word all of whose chunks may be raised marks
// goes with a neighbour whose letters stand at another height.
#include "recog/word_profile_join.h"

#include <cstdlib>

#include "lang/lang_services.h"
#include "recog/ref_lines.h"
#include "recog/word_join.h"
#include "recog/word_ref_step.h"
#include "records/char_classes.h"
#include "records/word_flag_bits.h"
#include "records/word_pipe_bits.h"

namespace tvk {

namespace {

constexpr uint32_t kLetterOrDigit = kClassUpper | kClassLower | kClassDigit;

// The classes of every character of the chunk's readings taken together.
uint32_t ChunkClasses(const Schunk* k) {
  uint32_t classes = 0;
  for (const Guess* g = k->firstGuess; g; g = g->next)
    for (int i = 0; i < kGuessTextBytes && g->text[i]; ++i)
      classes |= CharClassGet(static_cast<unsigned char>(g->text[i]), 0xFFFFFFFFu);
  return classes;
}

// True when every chunk with classed readings may be raised and the word
// has a letter or digit among its readings.
bool RaisableLetters(const WordChunk* w) {
  uint32_t all = 0;
  for (const Schunk* k = w->chunks; k; k = k->next) {
    const uint32_t c = ChunkClasses(k);
    if (c && !(c & kClassRaisable)) return false;
    all |= c;
  }
  return all & kLetterOrDigit;
}

// The gap between the facing edges of w and its neighbour n.
int Gap(const WordChunk* w, const WordChunk* n) {
  return n->box.left >= w->box.right ? n->box.left - w->box.right : w->box.left - n->box.right;
}

bool Qualifies(const WordChunk* w, WordChunk* n, int top, int bottom) {
  const int width = w->line ? w->line->spacing.width : 0;
  if (Gap(w, n) > width / 2 + width / 8 + 1) return false;
  const WordLetterStatsRec s = WordLetterStats(WordRefView(n));
  if (!s.result) return false;
  int h = bottom - top;
  if (n->wordFlags & kWordProfileJoined) h -= h / 4;
  const int q = h / 4, margin = h / 4 + h / 8;
  const bool lower = s.averageBaseline > bottom + q && s.averageTop > top;
  const bool higher = s.averageTop < top - q && s.averageBaseline < bottom;
  return (lower || higher) && std::abs((s.averageBaseline - s.averageTop) - h) >= margin;
}

}  // namespace

bool WordProfileJoin(WordChunk* w) {
  if (!w->line || (w->wordFlags & (kWordDottedLeader | kWordSplit)) || !RaisableLetters(w)) return false;
  const int top = w->box.top, bottom = w->box.bottom;
  WordChunk* n = nullptr;
  if (w->previous && !(w->previous->pipelineFlags & kPipeContinues) && Qualifies(w, w->previous, top, bottom))
    n = w->previous;
  else if (w->next && Qualifies(w, w->next, top, bottom)) n = w->next;
  if (!n) return false;
  WordJoinKeepFont(w, n);
  w->wordFlags |= kWordProfileJoined;
  return true;
}

}  // namespace tvk
