// Interim view of the reading records and operations that the word
// recognition code publishes (tvk/chunk.h Guess, recog/guesses.h): the
// fixes here are written against their names and are linked with them
// once that code is in. Remove this file when it is.
#pragma once

#include <cstdint>

#include "tvk/chunk.h"

namespace tvk {

inline constexpr int kGuessTextBytes = 6;  // up to 5 characters and a zero

struct Guess {
  Guess* next;
  void* entry;          // adaptive-dictionary entry that produced it, or null
  uint16_t matchValue;
  uint16_t confidence;  // 0..1000
  uint16_t sources;
  uint16_t kind;
  uint8_t attributes[2];
  char text[kGuessTextBytes];
};

Guess* GuessAdd(Schunk* chunk, const char* text, const uint8_t* attributes, int confidence,
                int callerTag, uint16_t sources);
Guess* GuessAddExisting(Schunk* chunk, Guess* guess);
Guess* GuessUnlink(Schunk* chunk, Guess* guess);
void GuessFree(Guess* guess);
void GuessSetConf(Guess* guess, int confidence, int callerTag, uint16_t sources);
int GuessIsSingle(const Guess* guess);
int GuessPreferOver(Schunk* chunk, Guess* preferred, Guess* rival, int code, int callerTag);
int SchunkBestConf(const Schunk* chunk);

}  // namespace tvk

namespace tvk {

// Visits the spans of f from its first (top) span until visit returns
// false; each span's link is its predecessor's address XOR its successor's.
template <class Visit>
void SpanChainWalk(const Fragment* f, Visit visit) {
  uintptr_t previous = 0;
  const RowSpan* span = f->firstSpan;
  while (span) {
    if (!visit(*span)) return;
    const uintptr_t here = reinterpret_cast<uintptr_t>(span);
    span = reinterpret_cast<const RowSpan*>(span->link ^ previous);
    previous = here;
  }
}

}  // namespace tvk
