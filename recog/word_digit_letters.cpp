// Digits of Cyrillic and Greek text read as the letters they stand for.
#include "recog/word_digit_letters.h"

#include <cstdint>

#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "records/char_classes.h"
#include "records/chunk.h"
#include "records/guesses.h"

namespace tvk {

namespace {

// Both word functions swap a leading digit reading for a letter that is already among the same
// chunk's guesses, so no reading is invented. Each checks the code page and the surrounding
// evidence first and changes the guess list only as its last step, through PreferOwnLetter; a
// result of 0 leaves the word as it was.
constexpr int kCodePageCyrillic = 1251, kCodePageGreek = 1253;
constexpr int kTagDigitLetter = 33;
constexpr int kMinLettersAfter = 3;

bool Single(const Guess* r) { return r->text[0] && !r->text[1]; }

bool OwnLetter(const Guess* r) {
  const auto code = static_cast<uint8_t>(r->text[0]);
  return Single(r) && CharClassTest(code, kClassLetter) && !CharIsForeignLatin(code);
}

// The neighbour's best readings hold a letter and no digit.
bool LetterWord(const WordChunk* w) {
  // Stays false for a word of marks alone or without readings, so such a neighbour blocks the
  // change.
  bool letter = false;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    const Guess* best = c->firstGuess;
    // The index bound ends the scan even when the text fills its buffer without a terminator.
    for (int i = 0; best && i < kGuessTextBytes && best->text[i]; ++i) {
      const auto code = static_cast<uint8_t>(best->text[i]);
      if (CharClassTest(code, kClassDigit)) return false;
      letter = letter || CharClassTest(code, kClassLetter);
    }
  }
  return letter;
}

// Moves the chunk's first own-script letter reading to the front: 1, or 0
// when it has none.
int PreferOwnLetter(Schunk* c) {
  Guess* best = c->firstGuess;
  // Callers have checked that the first guess exists and is a digit, so the search starts at the
  // second.
  Guess* taken = best->next;
  while (taken && !OwnLetter(taken)) taken = taken->next;
  if (!taken) return 0;
  GuessSetConf(taken, best->confidence, kTagDigitLetter, 0);
  // Unlinking must precede the write to next, or the guesses behind the taken one would be lost:
  // A, B, C, D with C taken becomes C, A, B, D.
  GuessUnlink(c, taken);
  taken->next = c->firstGuess;
  c->firstGuess = taken;
  return 1;
}

bool SmallOwnLetter(const Schunk* c) {
  return c->firstGuess && OwnLetter(c->firstGuess) &&
         CharClassTest(static_cast<uint8_t>(c->firstGuess->text[0]), kClassLower);
}

}  // namespace

int WordLoneZeroLetter(WordChunk* w) {
  const int codePage = StateVarGet(kStateShapeCodePage);
  if (codePage != kCodePageCyrillic && codePage != kCodePageGreek) return 0;
  Schunk* c = w->chunks;
  if (!c || c->next || !c->firstGuess || c->firstGuess->text[0] != '0' || c->firstGuess->text[1]) return 0;
  if (!w->previous && !w->next) return 0;
  // One missing neighbour is fine, but each one present must be a letter word.
  for (const WordChunk* n : {w->previous, w->next})
    if (n && !LetterWord(n)) return 0;
  return PreferOwnLetter(c);
}

int WordLeadingDigitLetter(WordChunk* w) {
  if (StateVarGet(kStateShapeCodePage) != kCodePageCyrillic) return 0;
  Schunk* first = w->chunks;
  const Guess* best = first ? first->firstGuess : nullptr;
  if (!best || !Single(best) || !CharClassTest(static_cast<uint8_t>(best->text[0]), kClassDigit)) return 0;
  int letters = 0;
  // An unread chunk or a capital ends the attempt; a digit before three small letters passes,
  // before two it does not.
  for (const Schunk* c = first->next; c; c = c->next, ++letters)
    if (!SmallOwnLetter(c)) return 0;
  return letters >= kMinLettersAfter ? PreferOwnLetter(first) : 0;
}

}  // namespace tvk
