// Lexicon and case fixes of finished words: lexicon-confirmed substitutions
// first (a letter moved across a chunk boundary, "v" read as "y", "l" as "1", a
// foreign letter read as its base letter), then the votes over runs of letters and
// digits, the "O"/"0" runs, the letters after an apostrophe and, in the
// Greek code page, the accents joined to their letters and capitals without
// accents.
#include "recog/word_lex_fixes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/cell_recognize.h"
#include "recog/chunks.h"
#include "recog/word_digit_fit.h"
#include "records/char_classes.h"
#include "records/char_component_bits.h"
#include "records/guesses.h"
#include "records/lex_set_bits.h"
#include "records/word_pipe_bits.h"

namespace tvk {

namespace {
constexpr int kCloseSpread = 200;
constexpr int kCasePartnerFloor = 501;
constexpr int kTagPrefer = 12, kTagVy = 7, kTagGreekAccent = 13, kTagPair = 24, kTagGapFill = 25,
              kTagOneEl = 26, kTagJayEl = 27, kTagBrokenLookalike = 28;
constexpr int kModeLastPass = 2;
constexpr int kSeparatorChar = 0;  // the language's decimal separator
constexpr int kMaxPairs = 64;
// What the dot of an "i" becomes when it breaks in two or smears sideways
// in thin or blurred print: "\xEF" and "\xEE" (cp1252).
constexpr const char kBrokenDotLetters[] = "\xEF\xEE";
// A mark read below this confidence is as likely a speck over the letter or
// a smeared stroke as a real accent; true accents in clean print read well
// above it.
constexpr int kSureMarkAt = 600;
constexpr size_t kGapTextBefore = 64;  // characters before the last chunk a gap fill reads
constexpr int kGapMinPositions = 4;
constexpr int kGapCandidates = 5;
constexpr int kGapMinScore = 160;
constexpr uint8_t kLookupLanguages = 1;
constexpr int kCodePageGreek = 1253;
// The stand-alone accents of the Greek code page: tonos and dialytika tonos.
constexpr uint8_t kGreekTonos = 0xB4, kGreekDialytikaTonos = 0xA1;
constexpr int kGroupAccentedForm = 13;  // group row position of a letter's accented form

bool Is(uint8_t c, uint32_t mask) { return CharClassTest(c, mask) != 0; }

bool TextOfClass(const char* text, uint32_t mask) {
  if (!*text) return false;
  for (const char* p = text; *p; ++p)
    if (!Is(static_cast<uint8_t>(*p), mask)) return false;
  return true;
}

const char* BestText(const Schunk* c) { return c && c->firstGuess ? c->firstGuess->text : ""; }

std::vector<Schunk*> Chunks(WordChunk* word) {
  std::vector<Schunk*> chunks;
  for (Schunk* c = word->chunks; c; c = c->next) chunks.push_back(c);
  return chunks;
}

// Whether the lexicon finds the word through its readings as they are; the
// word stays untouched.
bool LexFindsCopy(const WordChunk* word) {
  uint32_t result = 0;
  const int flags = LexVerifyWordCopy(word, kModeLastPass, &result, nullptr, nullptr);
  return (flags & kPipeLexFound) && !(result & kSdRejectedForm);
}

// The lexicon confirms the word as it reads now: it is then checked for real.
int LexConfirm(WordChunk* word) {
  if (!LexFindsCopy(word)) return 0;
  LexCheckWord(&word, kModeLastPass);
  return 1;
}

Guess* FindReading(Schunk* c, const char* text) {
  for (Guess* g = c->firstGuess; g; g = g->next)
    if (!std::strcmp(g->text, text)) return g;
  return nullptr;
}

int OneBelow(const Guess* g) { return std::max(g->confidence - 1, 0); }

// The readings of a chunk as they stand (adding to the chunk leaves it alone).
std::vector<Guess*> Readings(Schunk* c) {
  std::vector<Guess*> all;
  for (Guess* g = c->firstGuess; g; g = g->next) all.push_back(g);
  return all;
}

// Moves the pair's first character from the end of each left reading that
// ends with it (and keeps a character) to the front of each right reading
// that begins with the pair's second. Whether a reading was added.
bool PairMove(Schunk* left, Schunk* right, const uint8_t pair[2]) {
  const auto first = static_cast<char>(pair[0]), second = static_cast<char>(pair[1]);
  bool added = false;
  const std::vector<Guess*> rights = Readings(right);
  for (Guess* l : Readings(left)) {
    const size_t n = std::strlen(l->text);
    if (n < 2 || l->text[n - 1] != first) continue;
    char shortened[kGuessTextBytes] = {};
    std::memcpy(shortened, l->text, n - 1);
    for (Guess* r : rights) {
      const size_t m = std::strlen(r->text);
      if (r->text[0] != second || m + 1 >= kGuessTextBytes) continue;
      char longer[kGuessTextBytes] = {first};
      std::memcpy(longer + 1, r->text, m);
      const bool leftAdded = GuessAdd(left, shortened, l->attributes, OneBelow(l), kTagPair, l->sources);
      const bool rightAdded = GuessAdd(right, longer, r->attributes, OneBelow(r), kTagPair, r->sources);
      added = added || leftAdded || rightAdded;
    }
  }
  return added;
}

int WordPairSubstitute(WordChunk* word) {
  std::vector<Schunk*> c = Chunks(word);
  if (c.size() < 2 || (c.size() == 2 && TextOfClass(BestText(c[1]), kClassClosing))) return 0;
  uint8_t pairs[kMaxPairs][2];
  const int n = std::min(LangCharPairs(pairs, kMaxPairs), kMaxPairs);
  bool added = false;
  for (size_t i = 0; i + 1 < c.size(); ++i)
    for (int p = 0; p < n; ++p) {
      const bool inBeforeG = pairs[p][0] == 'i' && pairs[p][1] == 'n' && i + 2 < c.size() &&
                             !std::strcmp(BestText(c[i + 2]), "g");
      if (!inBeforeG) added = PairMove(c[i], c[i + 1], pairs[p]) || added;
    }
  return added ? LexConfirm(word) : 0;
}

// Adds the reading `to`, at nine tenths of the confidence of `from`, to
// every chunk that offers `from` and not `to`; the lexicon then judges the
// word. With `dropUnconfirmed` the added readings leave again when it does
// not confirm the word.
int LookalikeFix(WordChunk* word, const char* from, const char* to, int tag, bool dropUnconfirmed) {
  std::vector<std::pair<Schunk*, Guess*>> added;
  for (Schunk* c = word->chunks; c; c = c->next) {
    const Guess* f = FindReading(c, from);
    if (!f || FindReading(c, to)) continue;
    const uint16_t sources = f->sources;
    const uint8_t attributes[2] = {f->attributes[0], f->attributes[1]};
    if (Guess* g = GuessAdd(c, to, attributes, f->confidence * 9 / 10, tag, sources))
      added.emplace_back(c, g);
  }
  if (added.empty()) return 0;
  const int confirmed = LexConfirm(word);
  if (!confirmed && dropUnconfirmed)
    for (auto [c, g] : added) {
      GuessUnlink(c, g);
      GuessFree(g);
    }
  return confirmed;
}

int WordVyFix(WordChunk* word) { return LookalikeFix(word, "v", "y", kTagVy, false); }

// Whether every chunk of the word that offers no `lookalike` reads a
// lower-case letter, at least two do, and each chunk that offers it stands
// on the line of one of them (a raised one is a superscript): a word of
// small letters around an "l". With `lenient`, a capital may open the word,
// marks may stand among its letters and one small letter is enough.
bool LowerCaseAround(WordChunk* word, const char* lookalike, bool lenient = false) {
  std::vector<int> bottoms, ones;
  for (Schunk* c = word->chunks; c; c = c->next) {
    if (FindReading(c, lookalike)) {
      ones.push_back(c->box.bottom);
      continue;
    }
    const Guess* g = c->firstGuess;
    if (!g || g->text[1]) return false;
    const auto code = static_cast<uint8_t>(g->text[0]);
    if (CharClassTest(code, kClassLower)) {
      bottoms.push_back(c->box.bottom);
      continue;
    }
    const bool opening = c == word->chunks && CharClassTest(code, kClassUpper);
    if (!lenient || !(opening || CharClassTest(code, kClassPunctuation))) return false;
  }
  if (bottoms.size() < (lenient ? 1u : 2u)) return false;
  const int slack = std::max(1, word->box.Height() / 10);
  return std::all_of(ones.begin(), ones.end(), [&](int bottom) {
    return std::any_of(bottoms.begin(), bottoms.end(), [&](int b) { return std::abs(b - bottom) <= slack; });
  });
}

// A serif "l" in thin print, its flag and foot left whole and its stem
// thinned, is read as a "1" with no "l" among its readings. Only among
// small letters (a quote's stroke beside a capital is no "l"), and the "l"
// stays only in a word the lexicon confirms, so that the digit votes do
// not take it in a run of letters and digits.
int WordOneElFix(WordChunk* word) {
  return LowerCaseAround(word, "1") ? LookalikeFix(word, "1", "l", kTagOneEl, true) : 0;
}

// Letters that blurred or broken print turns into one another, where the
// reading of the one seldom offers the other: a "u" whose gap filled reads
// "n", an "o" or "e" whose side broke reads "c", an "O" with its top gone
// reads "U" ("abont", "seccnd", "Unly").
struct Lookalike {
  const char* read;
  const char* meant;
};
constexpr Lookalike kBrokenLookalikes[] = {{"n", "u"}, {"c", "o"}, {"c", "e"}, {"U", "O"}};

// The first pair whose added readings the lexicon confirms; the readings of
// the others leave again. Nothing when the lexicon finds the word through
// the readings it has (its own fixes settle it).
int WordBrokenLookalikeFix(WordChunk* word) {
  if (LexFindsCopy(word)) return 0;
  for (const Lookalike& pair : kBrokenLookalikes)
    if (LookalikeFix(word, pair.read, pair.meant, kTagBrokenLookalike, true)) return 1;
  return 0;
}

// An "l" whose foot broke off or smeared to one side at 200 dpi reads as a
// "J" ("Jeaves", "miJJ"); among small letters the "l" stays where the
// lexicon confirms the word.
int WordJayElFix(WordChunk* word) {
  return LowerCaseAround(word, "J", true) ? LookalikeFix(word, "J", "l", kTagJayEl, true) : 0;
}

// Whether a marked letter read at this confidence may be a mark that print
// damage made: a broken i dot at any confidence, any other marked letter read
// unsure (a raised digit, whose plain form is a digit, is none).
bool MarkInDoubt(uint8_t marked, uint8_t base, int confidence) {
  return std::strchr(kBrokenDotLetters, static_cast<char>(marked)) ||
         (confidence < kSureMarkAt && Is(base, kClassLetter));
}

// Only the marked letters that `tried` accepts are tried when it is given.
int WordAccentFix(WordChunk* word, bool (*tried)(uint8_t, uint8_t, int) = nullptr) {
  int result = 0;
  for (Schunk* c = word->chunks; c; c = c->next) {
    if (!c->firstGuess) continue;
    char* text = c->firstGuess->text;  // stays this reading's text when a check reorders
    const int confidence = c->firstGuess->confidence;
    for (size_t i = 0; text[i]; ++i) {
      const auto ch = static_cast<uint8_t>(text[i]);
      char part[8] = {};
      int width = 0, counter = 0;
      if (!CharIsForeignLatin(ch) || CharPartsNext(ch, kComponentBaseLetter, part, &width, &counter) != 1 ||
          !part[0] || (tried && !tried(ch, static_cast<uint8_t>(part[0]), confidence)))
        continue;
      text[i] = part[0];
      result = LexConfirm(word);
      if (!result) text[i] = static_cast<char>(ch);
    }
  }
  return result;
}

// The word's best readings with its one unread chunk (the gap) as a
// placeholder position: false for no gap, a second gap, more than 64
// characters before the last chunk or fewer than four positions.
struct GapText {
  char text[kGapTextBefore + kGuessTextBytes + 1];
  size_t gapAt;
  Schunk* gap;
};
bool GapTextBuild(WordChunk* word, GapText* t) {
  size_t n = 0;
  t->gap = nullptr;
  for (Schunk* c = word->chunks; c; c = c->next) {
    if (n > kGapTextBefore) return false;
    if (!c->firstGuess) {
      if (t->gap) return false;
      t->gap = c;
      t->gapAt = n;
      t->text[n++] = ' ';
      continue;
    }
    for (const char* p = c->firstGuess->text; *p; ++p) t->text[n++] = *p;
  }
  t->text[n] = 0;
  return t->gap && n >= kGapMinPositions;
}

int WordGapFill(WordChunk* word, const uint8_t* fill) {
  if (word->pipelineFlags & kPipeLexFound) return 0;
  GapText t;
  if (!GapTextBuild(word, &t)) return 0;
  const auto upper = [&](size_t i) {
    return i != t.gapAt && Is(static_cast<uint8_t>(t.text[i]), kClassUpper);
  };
  const bool capitals = (t.text[t.gapAt + 1] && upper(t.gapAt + 1)) || (upper(0) && upper(1));
  for (const uint8_t* f = fill; *f; ++f) {
    const auto c = static_cast<uint8_t>(capitals && CharPartnerGet(*f) ? CharPartnerGet(*f) : *f);
    t.text[t.gapAt] = static_cast<char>(c);
    if (!LexLookupString(kLookupLanguages, t.text)) continue;
    const uint8_t only[2] = {c, 0};
    if (CellRecognizeByTemplates(t.gap, word, kGapCandidates, only) >= kGapMinScore) {
      const char text[2] = {static_cast<char>(c), 0};
      GuessAdd(t.gap, text, nullptr, 0, kTagGapFill, kSourceFill);
      return 1;
    }
    GuessRemoveKind(t.gap, kGuessKindFiltered);
  }
  return 0;
}

// A run of chunks [first, last) whose best readings are letters and digits.
struct Run {
  std::vector<Schunk*>* chunks;
  size_t first, last;
};

// The case a lone digit before an apostrophe and a letter stands for: the
// letter's class, or 0.
uint32_t LoneDigitCase(const Run& r) {
  const std::vector<Schunk*>& c = *r.chunks;
  if (r.last - r.first != 1 || r.last + 1 >= c.size() || !ChunkHasClass(c[r.first], kClassDigit)) return 0;
  if (std::strcmp(BestText(c[r.last]), "'")) return 0;
  const auto letter = static_cast<uint8_t>(BestText(c[r.last + 1])[0]);
  return Is(letter, kClassUpper) ? kClassUpper : Is(letter, kClassLower) ? kClassLower : 0u;
}

// The confident digits that begin the run when they are all of its
// confident digits ("9th", "1990s"): a number with a letter suffix keeps
// its digits. 0 otherwise.
size_t LeadingDigits(const Run& r, int digits) {
  const std::vector<Schunk*>& c = *r.chunks;
  size_t n = 0;
  while (r.first + n < r.last && ChunkHasClass(c[r.first + n], kClassDigit)) ++n;
  return static_cast<int>(n) == digits ? n : 0;
}

void WordRunCaseVote(const Run& r) {
  const std::vector<Schunk*>& c = *r.chunks;
  const int n = static_cast<int>(r.last - r.first);
  int digits = 0, upper = 0, lower = 0;
  bool otherUpper = false;
  for (size_t i = r.first + 1; i < r.last; ++i) otherUpper = otherUpper || ChunkHasClass(c[i], kClassUpper);
  for (size_t i = r.first; i < r.last; ++i) {
    digits += ChunkHasClass(c[i], kClassDigit);
    upper += ChunkHasClass(c[i], kClassUpper) && (i != r.first || otherUpper);
    lower += ChunkHasClass(c[i], kClassLower);
  }
  if (const uint32_t lone = LoneDigitCase(r)) {
    digits = 0;
    (lone == kClassUpper ? upper : lower) = 1;
  }
  const size_t leading = LeadingDigits(r, digits);
  for (size_t i = r.first; i < r.last; ++i) {
    Schunk* chunk = c[i];
    if (lower > upper + digits) {
      if (i < r.first + leading) continue;
      ChunkPreferClass(i == r.first || 2 * lower <= n ? kClassLetter : kClassLower, chunk);
    } else if (upper + lower > digits) {
      if (ChunkHasClass(chunk, kClassDigit)) continue;
      if (upper <= lower) {
        ChunkPreferClass(kClassLetter, chunk);
      } else if (!ChunkPreferClass(kClassUpper, chunk)) {
        ChunkPreferClass(kClassDigit, chunk);
      }
    } else if (digits > 0) {
      const bool rareLower =
          upper > 0 && lower > 0 && lower < upper && TextOfClass(BestText(chunk), kClassLower);
      if (!ChunkHasClass(chunk, kClassLetter) || rareLower) ChunkPreferClass(kClassDigit, chunk);
    }
  }
}

// The trailing "0"s of the first reading ending in "0", when some reading
// ends in "O"; else 0.
int ChunkOhZeroCount(const Schunk* c) {
  const Guess* zero = nullptr;
  bool oh = false;
  for (const Guess* g = c->firstGuess; g; g = g->next) {
    const size_t n = std::strlen(g->text);
    if (!n) continue;
    if (!zero && g->text[n - 1] == '0') zero = g;
    oh = oh || g->text[n - 1] == 'O';
  }
  if (!zero || !oh) return 0;
  int count = 0;
  for (size_t n = std::strlen(zero->text); n > 0 && zero->text[n - 1] == '0'; --n) ++count;
  return count;
}

int WordDigitRuns(std::vector<Schunk*>& c) {
  const auto separator = static_cast<char>(LangSpecialChar(kSeparatorChar));
  int changed = 0;
  for (size_t i = 0; i < c.size();) {
    const char* best = BestText(c[i]);
    const bool isSeparator = separator && best[0] == separator && !best[1];
    if (!TextOfClass(best, kClassDigit) && !isSeparator && !ChunkOhZeroCount(c[i])) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < c.size() && ChunkOhZeroCount(c[end])) ++end;
    if (end - i - 1 > 1) {
      for (size_t k = isSeparator ? i + 1 : i; k < end; ++k) ChunkPreferClass(kClassDigit, c[k]);
      ++changed;
    }
    i = end;
  }
  return changed;
}

void WordApostropheLetters(std::vector<Schunk*>& c) {
  for (size_t a = 0; a < c.size(); ++a) {
    if (std::strcmp(BestText(c[a]), "'")) continue;
    bool letterAfter = false, fits = true;
    for (size_t i = c.size(); i-- > a + 1;) {
      const char* best = BestText(c[i]);
      if (TextOfClass(best, kClassDigit)) {
        fits = fits && letterAfter;
      } else if (TextOfClass(best, kClassLetter)) {
        letterAfter = true;
      } else {
        fits = false;
      }
    }
    if (!fits) continue;
    for (size_t i = a + 1; i < c.size(); ++i)
      if (TextOfClass(BestText(c[i]), kClassDigit)) ChunkPreferClass(kClassLetter, c[i]);
  }
}

bool IsGreekAccent(uint8_t c) { return c == kGreekTonos || c == kGreekDialytikaTonos; }

bool IsAccentChunk(const Schunk* c) {
  const auto first = static_cast<uint8_t>(BestText(c)[0]);
  return IsGreekAccent(first) || first == '\'';
}

// The accented form of a letter that has one (position 13 of its group
// row), else 0. The letters that head a row carry no group id in the
// language data: their row is the one with their code.
int AccentedForm(uint8_t letter) {
  if (!Is(letter, kClassGreekAccentable)) return 0;
  const int group = CharGroupGet(letter);
  const uint8_t* row = CharGroupRow(group ? group : letter);
  return row ? row[kGroupAccentedForm] : 0;
}

// The reading's text with its first character replaced by code.
void ReplaceFirst(Guess* g, int code, const char* rest) {
  char text[kGuessTextBytes] = {static_cast<char>(code)};
  std::strncpy(text + 1, rest, kGuessTextBytes - 2);
  GuessSetText(g, text);
}

// The accent at the end of a word goes onto the first letter of the next.
int AccentJoinNextWord(WordChunk* word, Schunk* accent) {
  const WordChunk* next = word->next;
  Guess* g = next && next->chunks ? next->chunks->firstGuess : nullptr;
  const auto letter = static_cast<uint8_t>(g ? g->text[0] : 0);
  const int accented = g && !IsGreekAccent(letter) ? AccentedForm(letter) : 0;
  if (!accented) return 0;
  ReplaceFirst(g, accented, g->text + 1);
  Schunk** link = &word->chunks;
  while (*link != accent) link = &(*link)->next;
  *link = nullptr;
  SchunkFree(accent);
  return 2;
}

}  // namespace

int WordGreekAccentJoin(WordChunk* word) {
  Schunk* c = word->chunks;
  while (c && !c->firstGuess) c = c->next;
  if (!c || !IsAccentChunk(c)) return 0;
  for (; c; c = c->next) {
    if (!IsAccentChunk(c)) continue;
    Schunk* after = c->next;
    if (!after) return AccentJoinNextWord(word, c);
    if (!after->firstGuess || IsAccentChunk(after)) continue;
    const Guess* letter = after->firstGuess;
    const int accented = AccentedForm(static_cast<uint8_t>(letter->text[0]));
    if (!accented) return 0;
    ReplaceFirst(c->firstGuess, accented, letter->text + 1);
    GuessSetConf(c->firstGuess, letter->confidence, kTagGreekAccent, 0);
    c->next = after->next;
    SchunkFree(after);
    return 1;
  }
  return 0;
}

int WordGreekUpperMap(WordChunk* word) {
  if (!word || !word->chunks || !word->chunks->next) return 0;
  int changed = 0;
  for (Schunk* c = word->chunks; c; c = c->next) {
    Guess* g = c->firstGuess;
    if (!g || !GuessIsSingle(g)) continue;
    const auto letter = static_cast<uint8_t>(g->text[0]);
    const int group = Is(letter, kClassUpper) ? CharGroupGet(letter) : 0;
    if (group == 0 || group == letter) continue;
    GuessSetChar(g, group);
    changed = 1;
  }
  return changed;
}

int ChunkHasClass(const Schunk* chunk, uint32_t mask) {
  const Guess* best = chunk->firstGuess;
  if (!best || !TextOfClass(best->text, mask)) return 0;
  for (const Guess* g = best->next; g; g = g->next)
    if (best->confidence - g->confidence <= kCloseSpread && !TextOfClass(g->text, mask)) return 0;
  return 1;
}

int ChunkPreferClass(uint32_t mask, Schunk* chunk) {
  Guess* best = chunk->firstGuess;
  if (!best) return 0;
  if (TextOfClass(best->text, mask)) return 1;
  Guess* taken = best->next;
  while (taken && !TextOfClass(taken->text, mask)) taken = taken->next;
  if (!taken) return 0;
  const auto b = static_cast<uint8_t>(best->text[0]);
  if (StateVarGet(kStateLexiconLoaded) && best->confidence >= kCasePartnerFloor && GuessIsSingle(best) &&
      GuessIsSingle(taken) && Is(b, kClassLetter) &&
      CharPartnerGet(b) == static_cast<uint8_t>(taken->text[0]))
    return 0;
  GuessSetConf(taken, best->confidence, kTagPrefer, kSourcePreferred);
  GuessUnlink(chunk, taken);
  taken->next = chunk->firstGuess;
  chunk->firstGuess = taken;
  if (mask == kClassDigit && NetDigitApplies(chunk)) NetDigitRescore(chunk);
  return 1;
}

void WordCaseFixes(WordChunk* word) {
  std::vector<Schunk*> c = Chunks(word);
  for (const Schunk* chunk : c)
    if (!chunk->firstGuess) return;
  if (!WordDigitsFitNeighbours(word)) WordDigitRunsBeside(c);
  for (size_t i = 0; i < c.size();) {
    size_t end = i;
    while (end < c.size() && TextOfClass(BestText(c[end]), kClassLetterOrDigit)) ++end;
    if (end > i) WordRunCaseVote(Run{&c, i, end});
    i = end + 1;
  }
  WordDigitRuns(c);
  WordApostropheLetters(c);
  if (StateVarGet(kStateShapeCodePage) == kCodePageGreek) {
    WordGreekAccentJoin(word);
    WordGreekUpperMap(word);
  }
}

int WordForeignMarkFix(WordChunk* word) {
  if (!word || SettingGet(kSettingFullRecognition) == 0 || !StateVarGet(kStateLexiconLoaded)) return 0;
  for (const Schunk* c = word->chunks; c; c = c->next)
    if (c->firstGuess && CharTextHasForeign(c->firstGuess->text)) return WordAccentFix(word, MarkInDoubt);
  return 0;
}

void WordLexFixes(WordChunk* word) {
  if (!word || SettingGet(kSettingFullRecognition) == 0) return;
  const uint8_t* fill = CharFillList();
  if (StateVarGet(kStateLexiconLoaded) &&
      (WordPairSubstitute(word) || WordVyFix(word) || WordOneElFix(word) || WordJayElFix(word) ||
       WordAccentFix(word) || WordBrokenLookalikeFix(word) || (fill && *fill && WordGapFill(word, fill))))
    return;
  WordCaseFixes(word);
}

}  // namespace tvk
