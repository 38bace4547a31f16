// Script flags of finished words. A letter is "foreign Latin" as the active
// character set says; a reading counts for a script only when it does not
// come from the source 0x200.
#include "recog/word_script.h"

#include <cstdint>
#include <initializer_list>

#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/word_pipeline.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {

constexpr int kCodePageCyrillic = 1251, kCodePageGreek = 1253;
constexpr int kTagScriptResolve = 21;
constexpr uint32_t kScriptFlags = kPipeOwnScript | kPipeLatin;

bool IsLetter(int code) { return CharClassTest(code, kClassLetter) != 0; }
bool IsForeignLetter(int code) { return IsLetter(code) && CharIsForeignLatin(code) != 0; }

template <class Pred>
bool AnyCode(const Guess* r, Pred pred) {
  for (int i = 0; i < kGuessTextBytes && r->text[i]; ++i)
    if (pred(static_cast<uint8_t>(r->text[i]))) return true;
  return false;
}

bool OwnScriptReading(const Guess* r) { return !AnyCode(r, IsForeignLetter); }

bool LatinReading(const Guess* r) {
  const auto notLatin = [](int code) {
    return (IsLetter(code) && !CharIsForeignLatin(code)) || CharClassTest(code, kClassDigit);
  };
  return !AnyCode(r, notLatin);
}

template <class Pred>
bool EveryChunkHas(const WordChunk* w, Pred pred) {
  if (!w->chunks) return false;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    bool found = false;
    for (const Guess* r = c->firstGuess; r && !found; r = r->next)
      found = !(r->sources & kSourcePreferred) && pred(r);
    if (!found) return false;
  }
  return true;
}

// Cyrillic letters shaped like Latin small letters (а е о р с у х) and,
// after the first character, like Latin capitals (в к м н т), both present.
bool WordCyrillicLookalikes(const WordChunk* w) {
  static const uint8_t kSmall[] = {0xE0, 0xE5, 0xEE, 0xF0, 0xF1, 0xF3, 0xF5};
  static const uint8_t kCapital[] = {0xE2, 0xEA, 0xEC, 0xED, 0xF2};
  bool small = false, capital = false;
  int position = 0;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    const Guess* r = c->firstGuess;
    for (int i = 0; r && i < kGuessTextBytes && r->text[i]; ++i, ++position) {
      const auto code = static_cast<uint8_t>(r->text[i]);
      for (uint8_t s : kSmall) small |= code == s;
      if (position > 0)
        for (uint8_t k : kCapital) capital |= code == k;
    }
  }
  return small && capital;
}

// Moves the first later reading that passes to the front of the chunk,
// above the best reading.
template <class Pred>
void PromoteLater(Schunk* c, Pred pred) {
  Guess* best = c->firstGuess;
  if (!best) return;
  for (Guess* r = best->next; r; r = r->next) {
    if (!pred(r)) continue;
    GuessUnlink(c, r);
    GuessSetConf(r, best->confidence + 1, kTagScriptResolve, 0);
    r->next = c->firstGuess;
    c->firstGuess = r;
    return;
  }
}

void PromoteOwnScript(WordChunk* w) {
  for (Schunk* c = w->chunks; c; c = c->next)
    if (c->firstGuess && AnyCode(c->firstGuess, IsForeignLetter)) PromoteLater(c, OwnScriptReading);
}

bool LatinOnly(const WordChunk* w) { return (w->pipelineFlags & kScriptFlags) == kPipeLatin; }

}  // namespace

void WordScriptFlags(WordChunk* w) {
  if (EveryChunkHas(w, OwnScriptReading)) w->pipelineFlags |= kPipeOwnScript;
  const bool cyrillicMix = StateVarGet(kStateShapeCodePage) == kCodePageCyrillic && WordCyrillicLookalikes(w);
  if (!cyrillicMix && EveryChunkHas(w, LatinReading)) w->pipelineFlags |= kPipeLatin;
}

void WordScriptResolve(WordChunk* w) {
  // In the Cyrillic and Greek code pages a word readable in its own script
  // only has no business with a Latin letter: a look-alike read in place of
  // its own letter gives way. (Elsewhere the foreign letters are accented
  // Latin ones, which a word may well hold.)
  if ((w->pipelineFlags & kScriptFlags) == kPipeOwnScript) {
    const int page = StateVarGet(kStateShapeCodePage);
    if (page == kCodePageCyrillic || page == kCodePageGreek) PromoteOwnScript(w);
    return;
  }
  if ((w->pipelineFlags & kScriptFlags) != kScriptFlags) return;
  WordChunk* neighbour = w->previous ? w->previous : w->next;
  if (!neighbour) return;
  for (WordChunk* n : {w->previous, w->next})
    if (n && !(n->pipelineFlags & kScriptFlags)) WordScriptFlags(n);
  if (LatinOnly(neighbour)) {
    w->pipelineFlags = (w->pipelineFlags & ~kPipeOwnScript) | kPipeLatin;
    for (Schunk* c = w->chunks; c; c = c->next)
      if (c->firstGuess &&
          AnyCode(c->firstGuess, [](int code) { return IsLetter(code) && !CharIsForeignLatin(code); }))
        PromoteLater(c, [](const Guess* r) { return LatinReading(r) && AnyCode(r, IsLetter); });
    return;
  }
  PromoteOwnScript(w);
}

}  // namespace tvk
