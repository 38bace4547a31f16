// Alternative readings: glyph shapes that are regularly confused with
// others (a bar with "l", "I" and "1"; "5" with "s" and "S"; "fi" with its
// parts; "e" with "c") get their look-alikes added when the grid matcher
// of the adaptive dictionary reads them, at a confidence derived from the
// matcher's, so that the word-level steps can choose among them. The
// adders only add readings; they never remove one.
#pragma once

#include "records/guesses.h"

namespace tvk {

// Alternative families, the character set's per-character family byte.
enum AltFamily : int {
  kAltNone = 0,
  kAltStem = 1,
  kAltStemDot = 2,
  kAltFive = 3,
  kAltComma = 4,
  kAltQuote = 5,
  kAltFl = 6,
  kAltFi = 7,
  kAltFfl = 8,
  kAltFfi = 9,
  kAltE = 10,
  kAltC = 11,
  kAltCode232 = 12,
  kAltCode237 = 13,
  kAltFamilies = 13,
};

// The confidence of an alternative to a reading the matcher gave c, with
// the matcher's limit L: c - 60 (at least 0), or halfway up to L below it.
int AltConf(int confidence, int limit);

// Adds `text` as an alternative of g at `confidence`: an equal reading
// with g's attributes rises to it, anything else is added as an
// alternative (kSourceDictionary) that takes g's dictionary entry. Null when
// the active character set lacks a one-character text.
Guess* AltAdd(Schunk* chunk, const Guess* g, const char* text, int confidence);
// AltAdd at AltConf(c, L): a component of a single character.
Guess* AltPartAdd(Schunk* chunk, const Guess* g, const char* text, int confidence, int limit);

// One adder per family (1..13), each (chunk, g, c, L).
using AltAdder = void (*)(Schunk* chunk, const Guess* g, int confidence, int limit);
extern const AltAdder AltGuessTable[kAltFamilies + 1];

// Adds the alternatives of a reading the matcher gave c with limit L: its
// family's, then, for one character whose extra attribute has bit 1, its
// components.
void AltGuessDispatch(Schunk* chunk, const Guess* g, int confidence, int limit);

}  // namespace tvk
