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
