// Letters that stand for digits where digits fit around them.
#include "recog/word_digit_fit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "lang/lang_services.h"
#include "recog/word_lex_fixes.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {

// How far below the best reading a digit may lie and still stand for it:
// an unfamiliar face's 3, 0 and 8 read "S", "D" and "B" by up to this.
constexpr int kDigitMargin = 100;
// A small letter this tall against the word's tallest (percent) is no
// small letter.
constexpr int kTallSmallLetter = 85;
// The small letters that reach neither above the x-height nor below the
// baseline.
constexpr char kSmallLetters[] = "acemnorsuvwxz";

bool TextOfClass(const char* text, uint32_t mask) {
  if (!*text) return false;
  for (const char* p = text; *p; ++p)
    if (!CharClassTest(static_cast<uint8_t>(*p), mask)) return false;
  return true;
}

const char* BestText(const Schunk* c) { return c->firstGuess ? c->firstGuess->text : ""; }

bool ReadsAlnum(const Schunk* c) { return TextOfClass(BestText(c), kClassLetterOrDigit); }
bool ReadsDigits(const Schunk* c) { return TextOfClass(BestText(c), kClassDigit); }

// Whether the chunk's best reading is letters or digits and is digits, or
// a reading of one digit comes within 100 of it.
bool ChunkOffersDigit(const Schunk* chunk) {
  const Guess* best = chunk->firstGuess;
  if (!best || !TextOfClass(best->text, kClassLetterOrDigit)) return false;
  for (const Guess* g = best; g && best->confidence - g->confidence <= kDigitMargin; g = g->next)
    if (TextOfClass(g->text, kClassDigit) && !g->text[1]) return true;
  return false;
}

// Only number marks, no digit.
bool ReadsNumberMark(const Schunk* c) {
  bool digit = false;
  return CharTextIsNumeric(BestText(c), &digit) && !digit;
}

// Whether every letter-or-digit chunk of [first, last) offers a digit and
// one reads a letter. A lone letter with no digit read beside it stays a
// letter: a label or code such as "I-95" or "B 12" is written so.
bool LettersStandForDigits(const std::vector<Schunk*>& c, size_t first, size_t last) {
  int letters = 0, digits = 0;
  for (size_t i = first; i < last; ++i) {
    if (!ReadsAlnum(c[i])) continue;
    if (!ChunkOffersDigit(c[i])) return false;
    ++(ReadsDigits(c[i]) ? digits : letters);
  }
  return letters > 1 || (letters == 1 && digits > 0);
}

void PreferDigits(const std::vector<Schunk*>& c, size_t first, size_t last) {
  for (size_t i = first; i < last; ++i)
    if (ReadsAlnum(c[i])) ChunkPreferClass(kClassDigit, c[i]);
}

// A neighbour that reads as a number: a digit and no letter among its best
// readings.
bool NumberWord(const WordChunk* w) {
  bool digit = false;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    const char* text = BestText(c);
    for (const char* p = text; *p; ++p) {
      const auto code = static_cast<uint8_t>(*p);
      if (CharClassTest(code, kClassLetter)) return false;
      digit = digit || CharClassTest(code, kClassDigit);
    }
  }
  return digit;
}

bool AloneOnLine(const WordChunk* w) { return w->line && w->line->firstWord == w && w->line->lastWord == w; }

bool DigitsFitAround(const WordChunk* w) {
  if (AloneOnLine(w)) return true;
  return (w->previous && NumberWord(w->previous)) || (w->next && NumberWord(w->next));
}

}  // namespace

int WordDigitsFitNeighbours(WordChunk* word) {
  std::vector<Schunk*> c;
  for (Schunk* k = word->chunks; k; k = k->next) c.push_back(k);
  if (!LettersStandForDigits(c, 0, c.size()) || !DigitsFitAround(word)) return 0;
  PreferDigits(c, 0, c.size());
  return 1;
}

int WordLoneDigitShape(WordChunk* word) {
  if (!AloneOnLine(word)) return 0;
  std::vector<Schunk*> c;
  int tallest = 0, tallestSmall = 0;
  for (Schunk* k = word->chunks; k; k = k->next) {
    if (!ChunkOffersDigit(k)) return 0;
    c.push_back(k);
    const char* text = BestText(k);
    const bool small = !text[1] && std::strchr(kSmallLetters, text[0]);
    int& height = small ? tallestSmall : tallest;
    height = std::max(height, k->box.Height());
  }
  if (!tallest || tallestSmall * 100 < tallest * kTallSmallLetter) return 0;
  PreferDigits(c, 0, c.size());
  return 1;
}

int WordDigitRunsBeside(const std::vector<Schunk*>& c) {
  struct Span {
    size_t first, last;
  };
  std::vector<Span> runs;
  for (size_t i = 0; i < c.size();) {
    size_t end = i;
    while (end < c.size() && ReadsAlnum(c[end])) ++end;
    if (end > i) runs.push_back({i, end});
    i = end > i ? end : i + 1;
  }
  const auto digitsOnly = [&](const Span& s) {
    for (size_t i = s.first; i < s.last; ++i)
      if (!ReadsDigits(c[i])) return false;
    return true;
  };
  // Two runs parted by exactly one chunk of number marks.
  const auto parted = [&](const Span& a, const Span& b) {
    return b.first == a.last + 1 && ReadsNumberMark(c[a.last]);
  };
  int changed = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    if (!LettersStandForDigits(c, runs[r].first, runs[r].last)) continue;
    const bool before = r > 0 && parted(runs[r - 1], runs[r]) && digitsOnly(runs[r - 1]);
    const bool after = r + 1 < runs.size() && parted(runs[r], runs[r + 1]) && digitsOnly(runs[r + 1]);
    if (!before && !after) continue;
    PreferDigits(c, runs[r].first, runs[r].last);
    ++changed;
  }
  return changed;
}

}  // namespace tvk
