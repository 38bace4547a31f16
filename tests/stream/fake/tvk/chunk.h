// Test-only stand-in for the chunk records of word reading, holding just
// the fields the word stream reads; removed once word reading is merged.
#pragma once

#include <cstdint>

#include "tvk/row_span.h"
#include "tvk/types.h"

namespace tvk {

struct Comb {
  Comb* next;
  Fragment* fragment;
};

inline constexpr int kGuessTextBytes = 6;

struct Guess {
  Guess* next;
  void* entry;
  uint16_t matchValue;
  uint16_t confidence;
  uint16_t sources;
  uint16_t kind;
  uint8_t attributes[2];
  char text[kGuessTextBytes];
};

struct Schunk {
  Schunk* next;
  void* gridTemplate;
  Box box;
  uint32_t flags;
  void* image;
  int16_t memberCount;
  uint32_t pixelCount;
  Comb* firstComb;
  Guess* firstGuess;
  int16_t largestGap;
  int16_t strokeWidth;
};

}  // namespace tvk
