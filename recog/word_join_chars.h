// Small readers of a chunk's best reading and of boxes that the split,
// join, turn and line steps share: the first and last character code of a
// reading, one-character readings, a word's last chunk, box sizes, and a
// reading set in front of a chunk's list.
#pragma once

#include <cstring>

#include "records/chunk.h"
#include "records/guesses.h"

namespace tvk {

inline int CharCode(char c) { return static_cast<unsigned char>(c); }
inline const Guess* BestOf(const Schunk* c) { return c ? c->firstGuess : nullptr; }
inline int FirstCodeOf(const Guess* g) { return g ? CharCode(g->text[0]) : 0; }
inline int LastCodeOf(const Guess* g) {
  if (!g || !g->text[0]) return 0;
  return CharCode(g->text[std::strlen(g->text) - 1]);
}
inline bool IsOneChar(const Guess* g) { return g && g->text[0] && !g->text[1]; }
inline Schunk* LastChunkOf(const WordChunk* w) {
  Schunk* c = w ? w->chunks : nullptr;
  while (c && c->next) c = c->next;
  return c;
}
inline int ChunksIn(const WordChunk* w) {
  int n = 0;
  for (const Schunk* c = w ? w->chunks : nullptr; c; c = c->next) ++n;
  return n;
}

// A cleared reading with the text, put first in the chunk's list whatever
// its confidence (the placeholder and leader readings are set, not ranked);
// null when memory fails.
inline Guess* GuessPrependSet(Schunk* c, const char* text, int confidence) {
  Guess* g = GuessNew();
  if (!g) return nullptr;
  GuessInit(g);
  GuessSetText(g, text);
  g->confidence = static_cast<uint16_t>(confidence);
  g->next = c->firstGuess;
  c->firstGuess = g;
  return g;
}

}  // namespace tvk
