// Word verification: every combination of a word's readings is walked along
// the lexicons of the current region, cheapest first in confidence lost; the
// cheapest path that spells a word is scored with flag-driven penalties and
// written into the word (lexicon result, result flags, hash, pipeline flags),
// and when asked its readings become the chunks' best readings.
#include "lang/lex_check.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/progress.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "lang/lexicon_data.h"
#include "records/char_classes.h"
#include "records/char_extra_bits.h"
#include "records/guesses.h"
#include "records/word_flag_bits.h"
#include "records/word_pipe_bits.h"

namespace tvk {

namespace {

// Character classes the verifier reads.
constexpr uint8_t kCodeNothing = 1, kCodeSoftHyphen = 173;
constexpr uint8_t kCodeLowSingle = 130, kCodeLowDouble = 132, kCodeOpenSingle = 145, kCodeCloseSingle = 146,
                  kCodeOpenDouble = 147, kCodeCloseDouble = 148;
constexpr uint8_t kCodeCapitalYDot = 221;  // code page 1254: the dotted capital I
constexpr uint8_t kCodeRaisedTwo = 178, kCodeRaisedThree = 179, kCodeRaisedOne = 185;

constexpr uint32_t kNextBlocksName = 0x7FFFDFFF, kNextBlocksNumber = 0x7FEFFFFF;
constexpr uint32_t kAllowedLanguages = 0x7000FF;
constexpr uint32_t kLmStrict = 0x1;
constexpr int kStrictRegion = 2;
constexpr uint64_t kAltLimit = 0x40000, kAltLimitStrict = 0x400000;
constexpr int kPruneSpread = 200, kStepTick = 3000, kMarkPassLimit = 3;
// In a word read as a number, a letter reading this far below a chunk's
// best digit reading does not take that digit's place: sure numbers are
// not re-spelled as words.
constexpr int kDigitKeepSpread = 200;
// A chunk of such a word may read a letter on top while a digit reading
// stays this close below it.
constexpr int kDigitTieSpread = 50;
constexpr int kCodePageTurkish = 1254;
constexpr int kQCommaRule = 7;
constexpr int kTagComma = 0;
constexpr int kTagWildcard = 0;

bool Is(uint8_t c, uint32_t mask) { return CharClassTest(c, mask) != 0; }

// One verification: the word's chunks, the region's lexicons and the three
// states (working, candidate, best) of the search.
struct Verify {
  WordChunk* word;
  int mode;
  const LexSet* set;
  Schunk* chunks[kLexMaxChunks];
  int bestConf[kLexMaxChunks];
  int count;
  int baseCore;
  bool languageLexicon, atSign, alternatives, pruning;
  bool number;  // the best readings spell a number: digits and number punctuation
  int steps;
  const LexiconBody* body;
  LexMatchState work, cand, best;
  // The spare chunk a compound split links in: nothing, or a soft hyphen.
  Schunk spare;
  Guess spareNothing, spareHyphen;
  bool spareLinked;
  // The reading a wildcard chunk takes: it spells nothing.
  Guess wildcard;
};

uint32_t Positive(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0; }

// ---- Before the search

uint16_t LexWordScan(const WordChunk* word) {
  if (!word->chunks) return kLrNoReading | kLrScanned;
  uint16_t flags = kLrScanned;
  bool lower = false, letters = false, digits = false;
  for (const Schunk* c = word->chunks; c; c = c->next) {
    if (!c->firstGuess) return kLrNoReading;
    for (const char* p = c->firstGuess->text; *p; ++p) {
      const auto ch = static_cast<uint8_t>(*p);
      if (Is(ch, kClassUpper) && lower) flags |= kLrCaseDoubt;
      lower = lower || Is(ch, kClassLower);
      letters = letters || Is(ch, kClassLetter);
      digits = digits || Is(ch, kClassDigit);
    }
  }
  if (letters && digits) flags |= kLrMixed;
  return flags;
}

// The largest k >= 2 whose capped product of reading counts stays below
// the limit, 1 when none.
int LexAltLimit(const int* counts, int n, uint64_t limit) {
  const int largest = *std::max_element(counts, counts + n);
  for (int k = largest; k >= 2; --k) {
    uint64_t product = 1;
    for (int i = 0; i < n && product < limit; ++i) product *= static_cast<uint64_t>(std::min(counts[i], k));
    if (product < limit) return k;
  }
  return 1;
}

// Whether the text is digits and number punctuation holding a digit; a
// bare mark counts when marks allows it.
bool NumberText(const char* text, bool marks) {
  bool digit = false;
  return CharTextIsNumeric(text, &digit) && (digit || marks);
}

// Whether every character of the chunk's best reading has the class.
bool BestAllOfClass(const Schunk* chunk, uint32_t mask) {
  const char* p = chunk->firstGuess->text;
  if (!*p) return false;
  for (; *p; ++p)
    if (!Is(static_cast<uint8_t>(*p), mask)) return false;
  return true;
}

// The chunks [first, last) a number may fill: opening marks before it and
// closing marks after it enclose it ("(12)", a quoted "1").
void NumberSpan(const Verify& v, int* first, int* last) {
  *first = 0;
  *last = v.count;
  while (*first < *last && BestAllOfClass(v.chunks[*first], kClassOpening) &&
         !NumberText(v.chunks[*first]->firstGuess->text, false))
    ++*first;
  while (*last > *first && BestAllOfClass(v.chunks[*last - 1], kClassClosing) &&
         !NumberText(v.chunks[*last - 1]->firstGuess->text, false))
    --*last;
}

// The digit reading a chunk of a number word spells: its best reading when
// that is digits or number punctuation, else the first digit reading close
// below its first reading in the language's letters ("3oo" spells 300).
Guess* NumberReading(Schunk* chunk) {
  Guess* best = chunk->firstGuess;
  if (NumberText(best->text, true)) return best;
  Guess* lead = best;
  while (lead && CharTextHasForeign(lead->text)) lead = lead->next;
  for (Guess* g = lead; g && lead->confidence - g->confidence <= kDigitTieSpread; g = g->next)
    if (NumberText(g->text, false)) return g;
  return nullptr;
}

// Whether the word reads as a number (such as 1,500 or 6:05): every chunk's
// best reading is digits or number punctuation, or a reading of digits
// ties with it ("3oo" whose o's read 0 one point lower), and some chunk's
// best reading holds a digit. Opening marks before it and closing marks
// after it enclose the number ("(12)", a quoted "1"). Readings holding
// letters the language does not use are passed over first: a slashed zero
// read "Ø" or "ø" above "0" counts as the 0 of "300".
bool LexIsNumber(const Verify& v) {
  int first = 0, last = 0;
  NumberSpan(v, &first, &last);
  bool digit = false;
  for (int i = first; i < last; ++i) {
    if (!NumberReading(v.chunks[i])) return false;
    digit = digit || NumberText(v.chunks[i]->firstGuess->text, false);
  }
  return digit;
}

// Whether the reading is one raised digit (superscript one, two or three).
bool IsRaisedDigit(const Guess* g) {
  const auto c = static_cast<uint8_t>(g->text[0]);
  return (c == kCodeRaisedOne || c == kCodeRaisedTwo || c == kCodeRaisedThree) && !g->text[1];
}

// The path of the number a word spells: digits and number punctuation,
// between an opening and a closing mark as read ("(12)", a quoted "1").
// Only a word whose best readings are mostly digits has one: at least as
// many chunks read a digit first as take one from below, so a token read
// as letters first ("lO", "Il") stays a letter word. A mark on one side
// only (a "1" read as "]" after a digit) makes no number of it: such a
// word keeps its sure digits in the search alone, and its mark is not
// taught as confirmed. A raised digit ("31" and a raised 2) stays as read.
bool LexNumberPath(const Verify& v, Guess** path) {
  const auto mark = [&v](int i, uint32_t side) {
    const Guess* best = v.chunks[i]->firstGuess;
    return BestAllOfClass(v.chunks[i], side) && !NumberText(best->text, true) && !IsRaisedDigit(best);
  };
  int first = 0, last = v.count;
  while (first < last && mark(first, kClassOpening)) ++first;
  while (last > first && mark(last - 1, kClassClosing)) --last;
  if ((first > 0) != (last < v.count)) return false;
  int digitFirst = 0, fromBelow = 0;
  for (int i = 0; i < v.count; ++i) {
    Guess* best = v.chunks[i]->firstGuess;
    path[i] = best;
    if (i < first || i >= last || IsRaisedDigit(best)) continue;
    Guess* digit = NumberReading(v.chunks[i]);
    if (!digit) return false;
    path[i] = digit;
    if (digit == best) digitFirst += NumberText(best->text, false);
    else ++fromBelow;
  }
  return digitFirst > 0 && fromBelow <= digitFirst;
}

bool LexPrepareReadings(Verify& v, bool strict) {
  int counts[kLexMaxChunks];
  int total = 0;
  v.count = 0;
  for (Schunk* c = v.word->chunks; c; c = c->next) {
    if (v.count == kLexMaxChunks) return false;
    int n = 0, longest = 0;
    for (Guess* g = c->firstGuess; g; g = g->next, ++n) {
      g->kind = static_cast<uint16_t>((g->kind | kGuessKindLexEligible) & ~kGuessKindCapitalOnly);
      longest = std::max(longest, static_cast<int>(std::strlen(g->text)));
      v.atSign = v.atSign || g->text[0] == '@';
    }
    total += longest;
    counts[v.count] = n;
    v.bestConf[v.count] = SchunkBestConf(c);
    v.chunks[v.count++] = c;
  }
  if (total >= kLexMaxText) return false;
  v.number = LexIsNumber(v);
  const uint64_t limit = strict ? kAltLimitStrict : kAltLimit;
  uint64_t product = 1;
  for (int i = 0; i < v.count && product < limit; ++i) product *= static_cast<uint64_t>(counts[i]);
  if (product >= limit) {
    const int k = LexAltLimit(counts, v.count, limit);
    for (int i = 0; i < v.count; ++i) {
      int rank = 0;
      for (Guess* g = v.chunks[i]->firstGuess; g; g = g->next)
        if (++rank > k) g->kind &= static_cast<uint16_t>(~kGuessKindLexEligible);
    }
  }
  for (int i = 0; i < v.count; ++i) v.alternatives = v.alternatives || counts[i] > 1;
  // A reading that makes the next chunk a wildcard offers that chunk another
  // reading too, so a path through it is written back.
  for (int i = 0; i + 1 < v.count; ++i)
    for (const Guess* g = v.chunks[i]->firstGuess; g; g = g->next)
      v.alternatives = v.alternatives || (g->sources & kSourcePreferred);
  return true;
}

uint8_t LastChar(const WordChunk* word) {
  const Schunk* last = word ? word->chunks : nullptr;
  while (last && last->next) last = last->next;
  if (!last || !last->firstGuess || !last->firstGuess->text[0]) return 0;
  const char* t = last->firstGuess->text;
  return static_cast<uint8_t>(t[std::strlen(t) - 1]);
}

// A word cut by a hyphen at a line break is checked with its other half.
bool LexAtLineBreakHyphen(const WordChunk* word) {
  if (!word->next && Is(LastChar(word), kClassHyphen)) return true;
  const TextLine* line = word->line;
  return !word->previous && line && line->previous && Is(LastChar(line->previous->lastWord), kClassHyphen);
}

const Guess* FirstEligible(const Schunk* c) {
  for (const Guess* g = c->firstGuess; g; g = g->next)
    if (g->kind & kGuessKindLexEligible) return g;
  return nullptr;
}

void LexMatchBase(Verify& v) {
  LexMatchState& w = v.work;
  w.cost = 1 + 1000u * static_cast<uint32_t>(v.count);
  v.baseCore = 0;
  for (int i = 0; i < v.count; ++i) {
    const Guess* g = FirstEligible(v.chunks[i]);
    if (!g) continue;
    w.firstChoiceCost = static_cast<uint16_t>(w.firstChoiceCost + v.bestConf[i] - g->confidence);
    for (const char* p = g->text; *p; ++p) v.baseCore += Is(static_cast<uint8_t>(*p), kClassLetterOrDigit);
  }
  w.coreLetters = static_cast<uint8_t>(std::min(v.baseCore, 255));
}

// A capital, two or more lower-case letters, a second capital and three or
// more lower-case letters: the chunk after which the compound may be cut
// by a soft hyphen, or -1.
int LexCompoundPoint(const Verify& v) {
  int stage = 0, lower = 0, lastLower = -1, point = -1;
  for (int i = 0; i < v.count; ++i)
    for (const char* p = v.chunks[i]->firstGuess->text; *p; ++p) {
      const auto ch = static_cast<uint8_t>(*p);
      if (Is(ch, kClassUpper)) {
        if (stage == 0 && i == 0 && p == v.chunks[i]->firstGuess->text) {
          stage = 1;
        } else if (stage == 1 && lower >= 2) {
          stage = 2;
          point = lastLower;
        } else {
          return -1;
        }
        lower = 0;
      } else if (Is(ch, kClassLower) && stage > 0) {
        ++lower;
        lastLower = i;
      } else if (Is(ch, kClassDigit | kClassPunctuation)) {
        lower = 0;
      } else if (stage == 0) {
        return -1;
      }
    }
  return stage == 2 && lower >= 3 ? point : -1;
}

void LexCompoundSplit(Verify& v) {
  const int point = LexCompoundPoint(v);
  if (point < 0 || v.count == kLexMaxChunks) return;
  v.spare = Schunk{};
  v.spareNothing = Guess{};
  v.spareHyphen = Guess{};
  v.spareNothing.text[0] = static_cast<char>(kCodeNothing);
  v.spareNothing.confidence = 1000;
  v.spareNothing.kind = kGuessKindLexEligible;
  v.spareHyphen.text[0] = static_cast<char>(kCodeSoftHyphen);
  v.spareHyphen.confidence = 62;
  v.spareHyphen.kind = kGuessKindLexEligible | kGuessKindCapitalOnly;
  v.spareNothing.next = &v.spareHyphen;
  v.spare.firstGuess = &v.spareNothing;
  for (int i = v.count; i > point + 1; --i) {
    v.chunks[i] = v.chunks[i - 1];
    v.bestConf[i] = v.bestConf[i - 1];
  }
  v.chunks[point + 1] = &v.spare;
  v.bestConf[point + 1] = 1000;
  ++v.count;
  v.spareLinked = true;
}

void LexMatchInit(Verify& v, bool strict) {
  LexMatchState& w = v.work;
  std::memset(&w, 0, sizeof w);
  const uint32_t modeWord = v.set->modeWord;
  if (modeWord == kLexModeLanguages) {
    w.allowed = kAllowedLanguages;
    if ((modeWord & 1) && !strict && v.languageLexicon) w.allowed |= kSdRejectedForm;
  }
  w.setFlags = v.set->flags;
  if (v.word->previous) w.previousResult = Positive(static_cast<int32_t>(v.word->previous->lexiconResult));
  if (v.word->next) w.nextResult = Positive(static_cast<int32_t>(v.word->next->lexiconResult));
  w.flags = strict ? kLmStrict : 0;
}

// ---- Scoring a candidate

struct Analysis {
  char text[kLexMaxText + 1];
  const Guess* owner[kLexMaxText];
  int chunkOf[kLexMaxText];
  int n = 0;
  int letters = 0, lower = 0, upper = 0, innerCaps = 0, digits = 0, inserted = 0;
  int attr255 = 0, attr1 = 0;
  bool hyphen = false, wildcard = false, leadingCapital = false, capitalOnly = false;
  uint8_t afterCapitalOnly = 0;  // the first letter after a compound split
  int coreFirst = 0, coreLast = -1, coreLetters = 0;
};

// An inserted reading holding an 'M' stands for a trademark sign.
void LexTrademarkText(Guess* g) {
  if (std::strchr(g->text, 'M')) GuessSetText(g, "TM");
  else if (std::strchr(g->text, 'm')) GuessSetText(g, "tm");
}

// The candidate's text and letter statistics; false when it is rejected.
// The case and hyphen state of the walk over a candidate's characters.
struct CaseWalk {
  bool letterSinceBreak = false, sawHyphen = false;
};

// Counts one character of reading g (of chunk `chunk`) into the analysis
// and appends it to the text; false when a letter or digit of an original
// reading follows one of an inserted reading.
bool AnalyseChar(Analysis* a, Guess* g, int chunk, char raw, CaseWalk& walk) {
  const auto ch = static_cast<uint8_t>(raw);
  a->capitalOnly = a->capitalOnly || (g->kind & kGuessKindCapitalOnly);
  if (a->capitalOnly && !a->afterCapitalOnly && Is(ch, kClassLetter)) a->afterCapitalOnly = ch;
  const bool alnum = Is(ch, kClassLetterOrDigit);
  if (alnum && (g->kind & kGuessKindOffLine)) ++a->inserted;
  else if (alnum && a->inserted > 0) return false;
  if (Is(ch, kClassLetter)) ++a->letters;
  if (Is(ch, kClassLower)) ++a->lower;
  if (Is(ch, kClassUpper)) {
    ++a->upper;
    if (walk.letterSinceBreak) ++a->innerCaps;
  }
  if (Is(ch, kClassDigit)) ++a->digits;
  if (Is(ch, kClassHyphen)) {
    walk.sawHyphen = true;
    walk.letterSinceBreak = false;
  } else if (Is(ch, kClassLetter)) {
    walk.letterSinceBreak = true;
  }
  if (alnum && walk.sawHyphen) a->hyphen = true;
  if (alnum && g->attributes[1] == 255) ++a->attr255;
  if (alnum && g->attributes[1] == 1) ++a->attr1;
  a->owner[a->n] = g;
  a->chunkOf[a->n] = chunk;
  a->text[a->n++] = raw;
  return true;
}

// The core of the text (without opening and closing marks) and the
// verdicts on it: false for an abbreviation followed by punctuation other
// than '.', for inserted letters in a rejected form, and for a form found
// only in capitals that is not all capitals.
bool AnalyseCore(uint32_t found, Analysis* a) {
  int first = 0, last = a->n - 1;
  while (first < a->n && Is(static_cast<uint8_t>(a->text[first]), kClassOpening)) ++first;
  while (last >= first && Is(static_cast<uint8_t>(a->text[last]), kClassClosing)) --last;
  a->coreFirst = first;
  a->coreLast = last;
  a->leadingCapital = first <= last && Is(static_cast<uint8_t>(a->text[first]), kClassUpper);
  a->coreLetters = std::max(0, last - first + 1 - a->inserted);
  if ((found & kSdAbbreviation) && last + 1 < a->n) {
    const auto after = static_cast<uint8_t>(a->text[last + 1]);
    if (Is(after, kClassPunctuation) && after != '.') return false;
  }
  if (a->inserted > 0 && (found & kSdRejectedForm)) return false;
  return !(a->capitalOnly && (a->innerCaps || !Is(a->afterCapitalOnly, kClassUpper) || !a->leadingCapital));
}

bool LexCandidateAnalyse(const Verify& v, uint32_t found, Analysis* a) {
  CaseWalk walk;
  for (int i = 0; i < v.count; ++i) {
    Guess* g = v.cand.path[i];
    if (!g) continue;
    if (a->inserted == 0 && (g->kind & kGuessKindHigh)) LexTrademarkText(g);
    a->wildcard = a->wildcard || (g->kind & kGuessKindDemoted);
    for (const char* p = g->text; *p && a->n < kLexMaxText; ++p)
      if (static_cast<uint8_t>(*p) != kCodeNothing && !AnalyseChar(a, g, i, *p, walk)) return false;
  }
  a->text[a->n] = 0;
  return AnalyseCore(found, a);
}

int LexCaseErrors(const Analysis& a) {
  if (!a.hyphen) return std::min(a.lower, a.innerCaps);
  int errors = 0;
  for (int i = a.coreFirst; i <= a.coreLast;) {
    int upper = 0, lower = 0;
    if (Is(static_cast<uint8_t>(a.text[i]), kClassUpper)) ++i;
    for (; i <= a.coreLast && !Is(static_cast<uint8_t>(a.text[i]), kClassHyphen); ++i) {
      upper += Is(static_cast<uint8_t>(a.text[i]), kClassUpper);
      lower += Is(static_cast<uint8_t>(a.text[i]), kClassLower);
    }
    errors += std::min(upper, lower);
    ++i;
  }
  return errors;
}

uint32_t LexCandidateHash(const Analysis& a) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  int k = 0;
  for (int i = a.coreFirst; i <= a.coreLast; ++i)
    if (Is(static_cast<uint8_t>(a.text[i]), kClassLetterOrDigit)) {
      ++k;
      bytes[k % 4] ^= static_cast<uint8_t>(CharEquivGet(static_cast<uint8_t>(a.text[i])));
    }
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The first letter's chunk offers a reading of another character of the
// same equivalence class, behind the chosen one.
bool FirstLetterRival(const Analysis& a) {
  if (a.coreFirst > a.coreLast) return false;
  const Guess* chosen = a.owner[a.coreFirst];
  const int equiv = CharEquivGet(static_cast<uint8_t>(chosen->text[0]));
  for (const Guess* g = chosen->next; g; g = g->next)
    if (g->text[0] != chosen->text[0] && CharEquivGet(static_cast<uint8_t>(g->text[0])) == equiv &&
        !((g->kind ^ chosen->kind) & kGuessKindPenalised))
      return true;
  return false;
}

// Result flags of the candidate; -1 when it is rejected.
int LexCandidateFlags(const Verify& v, const Analysis& a, uint32_t* found) {
  const LexMatchState& c = v.cand;
  if ((*found | c.nextResult) & kSdNeighbour) {
    if (!a.leadingCapital) *found &= ~kSdNeighbourCase;
    if (c.nextResult & kNextBlocksName) *found &= ~kSdBeforeName;
    if (c.nextResult & kNextBlocksNumber) *found &= ~kSdBeforeNumber;
  }
  int flags = 0;
  if (LexCaseErrors(a) > 0) flags |= kLrCaseDoubt;
  if ((*found & kSdExactForm) && !WordListFind(reinterpret_cast<const uint8_t*>(a.text + a.coreFirst),
                                               static_cast<size_t>(a.coreLetters)))
    flags |= kLrCaseDoubt;
  if ((*found & kSdCaseForm) && a.lower && (a.innerCaps || a.leadingCapital) && !a.hyphen)
    flags |= kLrCaseDoubt;
  if (FirstLetterRival(a)) flags |= kLrRival;
  if (!(*found & c.allowed) && !(c.user & c.setFlags))
    flags |= (c.flags & kLmStrict) ? kLrStrictReject : kLrNotAllowed;
  if ((*found & kSdCapital) && !a.leadingCapital && !a.hyphen) flags |= kLrCapitalForm;
  if (a.letters && a.digits && !(*found & kSdCommon)) flags |= kLrMixed;
  if (a.inserted) flags |= kLrInserted;
  if (a.attr255 && a.attr1) flags |= kLrAttributeMix;
  if (a.wildcard) flags |= kLrWildcard;
  if ((*found & kSdRejectedForm) && (flags & kLrAttributeMix)) return -1;
  return flags;
}

int LexPenalty(const LexMatchState& c, const Analysis& a, int extra) {
  const int f = c.resultFlags;
  if (f & kLrStrictReject) return -1;
  if (c.found == kSdExactly4 && (a.coreLetters == 1 || (f & (kLrCaseDoubt | kLrMixed | kLrAttributeMix))))
    return -1;
  if ((c.found & kSdCapital) && a.coreLetters < 3 && !a.leadingCapital) return -1;
  if (c.user) return 0;
  int sum = 0;
  if (f & kLrCaseDoubt) sum += 330;
  if (!c.found) sum += 1000;
  if (a.coreLetters < 4) sum += 20;
  if (f & kLrWildcard) sum += 500;
  if (f & kLrMixed) sum += 500;
  if (f & kLrCapitalForm) sum += 250;
  if (f & kLrInserted) sum += 160;
  if ((c.found & (kSdOneChar | kSdDigits)) && a.n == 1) sum += 100;
  if (f & kLrNotAllowed) sum = 200;
  if (extra > 0) sum += 250 * extra;
  return sum;
}

// Scores the candidate of the current path against the best so far:
// kLexPerfect when it cannot be beaten.
int32_t LexCandidateAccept(Verify& v, int32_t ends) {
  LexMatchState& c = v.cand;
  c.found = ends < 0 ? 0 : static_cast<uint32_t>(ends);
  c.user = ends < 0 ? 0u - static_cast<uint32_t>(ends) : 0;
  Analysis a;
  if (!LexCandidateAnalyse(v, c.found, &a)) return 0;
  const int flags = LexCandidateFlags(v, a, &c.found);
  if (flags < 0) return 0;
  c.resultFlags = static_cast<uint16_t>(flags);
  const int errors = LexCaseErrors(a);
  const int penalty = LexPenalty(c, a, errors > 0 ? errors - 1 : 0);
  if (penalty < 0) return 0;
  c.coreLetters = static_cast<uint8_t>(std::min(a.coreLetters, 255));
  c.coreFirst = static_cast<uint8_t>(a.coreFirst);
  c.coreLast = static_cast<uint8_t>(std::max(a.coreLast, 0));
  std::memcpy(c.text, a.text, sizeof c.text);
  LexMatchState& b = v.best;
  const int64_t total = int64_t{c.cost} + penalty, bestTotal = int64_t{b.cost} + b.penalty;
  if (c.found & kSdRejectedForm) {
    const int64_t fc = c.firstChoiceCost;
    if (!(b.found & ~kSdRejectedForm) && !b.user && total < bestTotal && c.cost < fc + 2000 &&
        c.cost < fc + 330 * int64_t{a.coreLetters}) {
      const int16_t start = v.work.penalty;
      b = c;
      b.penalty = static_cast<int16_t>(start + penalty);
    }
    return 0;
  }
  c.hash = LexCandidateHash(a);
  if ((b.found || b.user) && b.hash != c.hash && !(c.resultFlags & kLrCaseDoubt)) {
    c.resultFlags |= kLrRival;
    b.resultFlags |= kLrRival;
  }
  if (total < bestTotal || (c.user && !b.user)) {
    b = c;
    b.penalty = static_cast<int16_t>(penalty);
    if (c.cost == c.firstChoiceCost && penalty == 0) return kLexPerfect;
  }
  return 0;
}

// ---- The search

// Walks one reading's text from pos; false when the lexicon has no path.
// `spelled` receives the text as walked: a marked letter the lexicon only
// holds as its plain letter is written as that letter.
bool LexTryStep(const char* text, LexPos* pos, const LexiconBody* body, char (&spelled)[kGuessTextBytes]) {
  LexPos p = *pos;
  size_t n = 0;
  for (const char* t = text; *t && n + 1 < sizeof spelled; ++t, ++n) {
    const auto ch = static_cast<uint8_t>(*t);
    spelled[n] = *t;
    if (ch == kCodeNothing || ch == kCodeSoftHyphen) continue;
    if (LexStepChar(ch, &p, body)) continue;
    char letter = 0;
    if (!CharExtraTest(ch, kExtraHasMark) || !CharMarkPartGet(ch, &letter) ||
        !LexStepChar(static_cast<uint8_t>(letter), &p, body))
      return false;
    spelled[n] = letter;
  }
  spelled[n] = 0;
  *pos = p;
  return true;
}

bool HasClass(const Guess* g, uint32_t mask) {
  for (const char* p = g ? g->text : ""; *p; ++p)
    if (Is(static_cast<uint8_t>(*p), mask)) return true;
  return false;
}

// Whether the text is all digits.
bool AllDigits(const char* text) {
  if (!*text) return false;
  for (const char* p = text; *p; ++p)
    if (!Is(static_cast<uint8_t>(*p), kClassDigit)) return false;
  return true;
}

int32_t LexSearch(Verify& v, int i, const LexPos& pos);

// The word's end reached at next: the candidate's result when the end is
// scored (always with a language lexicon; without one, for a core of two or
// more letters found in the scored sets, or a user word of the region's
// sets), else 0.
int32_t LexWordEnd(Verify& v, const LexPos& next) {
  const int32_t ends = LexWordEndFlags(next, v.body);
  if (!ends) return 0;
  const bool scored = v.languageLexicon ||
                      (v.baseCore >= 2 && (static_cast<uint32_t>(ends) & kSdScoredWithoutLanguage)) ||
                      (ends < 0 && ((0u - static_cast<uint32_t>(ends)) & v.set->flags));
  return scored ? LexCandidateAccept(v, ends) : 0;
}

// The search after chunk `last` from next, while the candidate's cost may
// still beat the best (a core of fewer than four letters always goes on).
int32_t LexSearchOn(Verify& v, int last, const LexPos& next) {
  if (v.cand.cost > int64_t{v.best.cost} + v.best.penalty && v.baseCore >= 4) return 0;
  return last + 1 < v.count ? LexSearch(v, last + 1, next) : LexWordEnd(v, next);
}

// Steps the lexicon position over reading g of chunk i (an off-line
// reading spells nothing) and puts it on the candidate's path with the
// lexicon's own spelling when that differs; false when the lexicon has no
// such step.
bool LexTakeReading(Verify& v, int i, Guess* g, LexPos* next) {
  char spelled[kGuessTextBytes] = {};
  if (!(g->kind & kGuessKindOffLine) && !LexTryStep(g->text, next, v.body, spelled)) return false;
  v.cand.path[i] = g;
  const bool plain = !(g->kind & kGuessKindOffLine) && std::strcmp(g->text, spelled) != 0;
  std::memcpy(v.cand.spelled[i], plain ? spelled : "", plain ? kGuessTextBytes : 1);
  return true;
}

// Counts one step of the search, reporting a work tick every kStepTick.
void LexStepTick(Verify& v) {
  if (--v.steps > 0) return;
  ProgressEvent(kEvWorkTick);
  v.steps = kStepTick;
}

// The depth-first search over chunk i's eligible readings from pos, best
// first: kLexPerfect once a perfect word ends it, else 0.
int32_t LexSearch(Verify& v, int i, const LexPos& pos) {
  const int bestConf = v.bestConf[i];
  const Guess* first = v.chunks[i]->firstGuess;
  const bool digitBest = v.number && first && AllDigits(first->text);
  for (Guess* g = v.chunks[i]->firstGuess; g; g = g->next) {
    if (!(g->kind & kGuessKindLexEligible)) continue;
    LexStepTick(v);
    if (v.pruning && bestConf - g->confidence > kPruneSpread) break;
    if (digitBest && bestConf - g->confidence > kDigitKeepSpread && HasClass(g, kClassLetter)) continue;
    LexPos next = pos;
    if (!LexTakeReading(v, i, g, &next)) continue;
    const auto add = static_cast<uint32_t>(bestConf - g->confidence);
    v.cand.cost += add;
    // After a reading that asks for it, the next chunk reads as the wildcard:
    // it spells nothing and costs nothing.
    int last = i;
    if ((g->sources & kSourcePreferred) && i + 1 < v.count) v.cand.path[++last] = &v.wildcard;
    const int32_t r = LexSearchOn(v, last, next);
    v.cand.cost -= add;
    for (int k = i; k <= last; ++k) v.cand.path[k] = nullptr;
    if (r == kLexPerfect) return r;
  }
  return 0;
}

// One lexicon from one root: the best replaces the working state when it
// is perfect or holds a found set.
void LexSearchOne(Verify& v, const LexCursor* cursor, const LexPos& root, bool pruning) {
  if (!cursor || !cursor->lexicon) return;
  v.body = cursor->lexicon;
  v.pruning = pruning;
  v.best = v.work;
  v.best.found = v.best.user = 0;
  v.cand = v.work;
  v.cand.cost = 0;
  std::fill(std::begin(v.cand.path), std::end(v.cand.path), nullptr);
  v.steps = kStepTick;
  const int32_t r = v.count > 0 ? LexSearch(v, 0, root) : 0;
  if (r == kLexPerfect || v.best.found) v.work = v.best;
}

// A word whose best readings spell a number is scored as a number before
// the lexicons are searched: they hold no numbers, so a word that weaker
// readings spell ("808" as "sos") would otherwise always win. A word of
// the lexicons then takes its place only at a lower cost and penalty.
// True when the number cannot be beaten.
bool LexNumberCandidate(Verify& v) {
  Guess* path[kLexMaxChunks];
  if (!v.number || !v.languageLexicon || !LexNumberPath(v, path)) return false;
  v.best = v.work;
  v.cand = v.work;
  v.cand.cost = 0;
  for (int i = 0; i < v.count; ++i) {
    v.cand.path[i] = path[i];
    v.cand.cost += static_cast<uint32_t>(v.bestConf[i] - path[i]->confidence);
  }
  const bool perfect = LexCandidateAccept(v, kSdDigits) == kLexPerfect;
  if (v.best.found) v.work = v.best;
  return perfect;
}

uint32_t LexSearchAll(Verify& v) {
  for (const LexCursor* cursor : v.set->cursors) LexSearchOne(v, cursor, cursor->root0, false);
  if (!v.work.found && v.atSign)
    if (const LexCursor* at = LexCursorFind(kLexAtSign)) LexSearchOne(v, at, at->root0, true);
  if (!v.work.found && v.mode == 2 && (v.work.allowed & kSdRejectedForm))
    for (const LexCursor* cursor : v.set->cursors)
      if (cursor->hasSecond && !v.work.found && !v.work.user) LexSearchOne(v, cursor, cursor->root1, true);
  if (!v.languageLexicon && !v.work.found) v.work.found = v.work.hash = 1;
  return v.work.found;
}

// ---- The comma rule: a word ending in '.' or ',' before a word that
// goes on the sentence reads ','.

bool LexCommaTest(const Verify& v, const WordChunk* next) {
  const uint32_t nextResult = next->lexiconResult;
  if ((v.work.found & kSdBeforeName) && (nextResult & kSdBeforeNumber)) return true;
  const WordChunk* after = next->next;
  if ((nextResult & kSdBeforeNumber) && after && (after->pipelineFlags & (kPipeLexFound | kPipeHeld)) &&
      (after->lexiconResult & kSdCommaThird))
    return true;
  const Guess* first = next->chunks ? next->chunks->firstGuess : nullptr;
  return QFieldGet(kQCommaRule) != 0 && v.work.found == kSdCommon && nextResult == kSdCommon &&
         v.work.coreLetters >= 3 && first && Is(static_cast<uint8_t>(first->text[0]), kClassLower);
}

// 0 when the next word is neither found nor doubtful, 1 when a ',' reading
// was added and taken into the path, -1 otherwise (also when the rule does
// not apply).
int LexCommaRule(Verify& v, bool apply) {
  if (v.count < 2) return -1;
  Schunk* last = v.chunks[v.count - 1];
  const char lead = last->firstGuess ? last->firstGuess->text[0] : 0;
  const WordChunk* next = v.word->next;
  if ((lead != '.' && lead != ',') || !next) return -1;
  if (!(next->pipelineFlags & (kPipeLexFound | kPipeHeld))) return 0;
  if (!next->lexiconResult || !LexCommaTest(v, next)) return -1;
  if (!apply) return 1;  // a copy's readings are not added to
  Guess* comma = GuessAdd(last, ",", nullptr, last->firstGuess->confidence + 1, kTagComma,
                          kSourceTemplate | kSourceNetwork);
  if (!comma) return -1;
  comma->kind |= kGuessKindLexEligible;
  v.work.path[v.count - 1] = comma;
  v.work.spelled[v.count - 1][0] = 0;
  v.alternatives = true;
  return 1;
}

// ---- Writing the result

bool SpellsNothing(const Guess* g) { return g->text[0] == static_cast<char>(kCodeNothing) && !g->text[1]; }

bool IsQuoteMark(const Guess* g) {
  constexpr uint8_t kQuotes[] = {'\'',
                                 '"',
                                 '`',
                                 kCodeLowSingle,
                                 kCodeLowDouble,
                                 kCodeOpenSingle,
                                 kCodeCloseSingle,
                                 kCodeOpenDouble,
                                 kCodeCloseDouble};
  const auto c = static_cast<uint8_t>(g->text[0]);
  return !g->text[1] && std::find(std::begin(kQuotes), std::end(kQuotes), c) != std::end(kQuotes);
}

bool WellReadQuote(const Schunk* k) {
  constexpr int kMarkReadWell = 500;
  return k->firstGuess && IsQuoteMark(k->firstGuess) && k->firstGuess->confidence >= kMarkReadWell;
}

// Chunk i, read as no letter or digit, is the other stroke of a straight
// double mark whose first stroke beside it is a well-read quote, or both
// strokes read as quotes: the two boxes agree within a row or column and
// stand less than two stroke widths apart.
bool QuoteStrokeBeside(const Verify& v, int i) {
  constexpr int kSlack = 1;
  const Schunk* c = v.chunks[i];
  if (!c->firstGuess || HasClass(c->firstGuess, kClassLetterOrDigit)) return false;
  const auto quoteBeside = [&v, c](int k) {
    const Schunk* other = v.chunks[k];
    return WellReadQuote(other) ||
           (IsQuoteMark(c->firstGuess) && other->firstGuess && IsQuoteMark(other->firstGuess));
  };
  for (int k : {i - 1, i + 1}) {
    if (k < 0 || k >= v.count || !quoteBeside(k)) continue;
    const Box& a = v.chunks[std::min(i, k)]->box;
    const Box& b = v.chunks[std::max(i, k)]->box;
    const int wa = a.Width(), wb = b.Width();
    if (BoxesAlike(a, b, kSlack) && b.left - a.right < 2 * std::min(wa, wb)) return true;
  }
  return false;
}

// Chunk i stands before the word's first or after its last chunk that
// alnumAt(k) says reads a letter or digit.
template <class AlnumAt>
bool OutsideLetters(const Verify& v, int i, AlnumAt alnumAt) {
  bool before = false, after = false;
  for (int k = 0; k < i; ++k) before = before || alnumAt(k);
  for (int k = i + 1; k < v.count; ++k) after = after || alnumAt(k);
  return !before || !after;
}

// A reading the position checks found off the word's lines does not
// displace a well-read quote mark before the word's first or after its
// last letter or digit (as read): such a path only spells the quote's
// strokes as letters to make a word.
bool OffLineOverQuote(const Verify& v, int i, const Guess* chosen) {
  if (!chosen || chosen == &v.wildcard || !(chosen->kind & kGuessKindOffLine) || !WellReadQuote(v.chunks[i]))
    return false;
  return OutsideLetters(v, i, [&v](int k) { return HasClass(v.chunks[k]->firstGuess, kClassLetterOrDigit); });
}

// A chunk before the word's first or after its last letter or digit whose
// best reading is a well-read quote mark, or the other stroke beside one:
// the path's "nothing" there only says the quote is not part of the word,
// so it keeps its reading and ink.
bool KeepsEdgeMark(const Verify& v, int i, const Guess* chosen) {
  if (!SpellsNothing(chosen) || (!WellReadQuote(v.chunks[i]) && !QuoteStrokeBeside(v, i))) return false;
  return OutsideLetters(v, i, [&v](int k) {
    const Guess* path = v.work.path[k];
    return HasClass(path && !OffLineOverQuote(v, k, path) ? path : v.chunks[k]->firstGuess,
                    kClassLetterOrDigit);
  });
}

// A period read with full confidence is ink the word holds ("U.S.", "a.m."):
// the path's "nothing" there does not take it away.
bool KeepsSurePeriod(const Verify& v, int i, const Guess* chosen) {
  constexpr int kSureConf = 1000;
  const Guess* best = v.chunks[i]->firstGuess;
  return SpellsNothing(chosen) && best && best->text[0] == '.' && !best->text[1] &&
         best->confidence >= kSureConf;
}

// A word the lexicon holds without an accent reads as it is spelled there
// ("repairs", not "repaírs") when the chunk also offers the plain reading:
// the two readings trade places, each keeping the confidence of its place.
void SpellAsFound(Schunk* chunk, Guess* chosen, const char* spelled) {
  if (!spelled[0] || !std::strcmp(chosen->text, spelled)) return;
  Guess* plain = chunk->firstGuess;
  while (plain && (plain == chosen || std::strcmp(plain->text, spelled) != 0)) plain = plain->next;
  if (!plain) return;
  std::swap(*chosen, *plain);
  std::swap(chosen->next, plain->next);
  std::swap(chosen->confidence, plain->confidence);
}

void LexApplyPath(Verify& v) {
  const bool turkish = StateVarGet(kStateShapeCodePage) == kCodePageTurkish;
  for (int i = 0; i < v.count; ++i) {
    Guess* chosen = v.work.path[i];
    Schunk* chunk = v.chunks[i];
    if (chosen && chosen != &v.wildcard && chunk != &v.spare) SpellAsFound(chunk, chosen, v.work.spelled[i]);
    if (!chosen || chunk == &v.spare || chunk->firstGuess == chosen) continue;
    if (KeepsEdgeMark(v, i, chosen) || KeepsSurePeriod(v, i, chosen) || OffLineOverQuote(v, i, chosen))
      continue;
    if (chosen == &v.wildcard) {
      if (Guess* g = GuessAdd(chunk, v.wildcard.text, nullptr, v.bestConf[i] + 1, kTagWildcard,
                              kSourceTemplate | kSourceStep | kSourceNetwork | kSourceEvaluator))
        g->kind |= kGuessKindDemoted;
      continue;
    }
    const auto code = static_cast<uint8_t>(chosen->text[0]);
    for (Guess* g = chunk->firstGuess; g && g != chosen; g = g->next) {
      const auto other = static_cast<uint8_t>(g->text[0]);
      if (turkish &&
          ((code == 'I' && other == kCodeCapitalYDot) || (code == kCodeCapitalYDot && other == 'I')))
        continue;
      g->confidence = static_cast<uint16_t>(std::max(chosen->confidence - 1, 0));
    }
    GuessUnlink(chunk, chosen);
    chosen->next = chunk->firstGuess;
    chunk->firstGuess = chosen;
  }
}

const Guess* PathOrBest(const Verify& v, int i) {
  return v.work.path[i] ? v.work.path[i] : v.chunks[i]->firstGuess;
}

uint32_t LexSuspectClass(const Verify& v, uint16_t flags, bool found) {
  int letters = 0, digits = 0, upper = 0, lower = 0;
  for (int i = 0; i < v.count; ++i)
    if (const Guess* g = PathOrBest(v, i))
      for (const char* p = g->text; *p; ++p) {
        const auto ch = static_cast<uint8_t>(*p);
        letters += Is(ch, kClassLetter);
        digits += Is(ch, kClassDigit);
        upper += Is(ch, kClassUpper);
        lower += Is(ch, kClassLower);
      }
  uint32_t mask = 0;
  if ((flags & kLrMixed) && !found)
    mask |= letters > digits ? kClassDigit : digits > letters ? kClassLetter : kClassLetterOrDigit;
  if (flags & kLrCaseDoubt) mask |= lower > upper ? kClassUpper : upper > lower ? kClassLower : kClassLetter;
  return mask;
}

// Marks the chunks whose readings the word's doubt points at for another
// recognition: whether any was marked.
bool LexMarkChunks(Verify& v) {
  const uint16_t flags = v.word->lexiconFlags;
  const bool found = v.work.found || v.work.user;
  if ((flags & kLrNoReading) || v.word->passCount >= kMarkPassLimit || v.work.user) return false;
  bool marked = false;
  if (flags & (kLrCaseDoubt | kLrMixed)) {
    const uint32_t mask = LexSuspectClass(v, flags, found);
    for (int i = 0; i < v.count && mask; ++i)
      if (v.chunks[i] != &v.spare && HasClass(PathOrBest(v, i), mask)) {
        v.chunks[i]->flags |= kChunkLexRecognize;
        marked = true;
      }
  }
  if (!found)
    for (int i = 1; i < v.count; ++i) {
      const Guess* open = PathOrBest(v, i - 1);
      const Guess* close = PathOrBest(v, i);
      if (v.chunks[i] != &v.spare && open && close && !std::strcmp(open->text, "(") &&
          !std::strcmp(close->text, ")")) {
        v.chunks[i]->flags |= kChunkJoinWanted;
        marked = true;
      }
    }
  if (marked) v.word->wordFlags |= kWordUnchunked;
  return marked;
}

// Whether the text is one letter.
bool OneLetter(const char* text) {
  return text[0] && !text[1] && Is(static_cast<uint8_t>(text[0]), kClassLetter);
}

// Whether the best readings spell a short run of letters in a plain case
// pattern (all lower-case, all capitals, or one capital and lower-case),
// marks aside at either end: as names, abbreviations and foreign words are
// written.
bool PlainShortToken(const Verify& v) {
  constexpr int kShortWord = 5;
  char text[kLexMaxText + 1] = {};
  size_t n = 0;
  for (int i = 0; i < v.count; ++i)
    for (const char* p = v.chunks[i]->firstGuess->text; *p && n < kLexMaxText; ++p) text[n++] = *p;
  size_t first = 0, last = n;
  while (first < n && !Is(static_cast<uint8_t>(text[first]), kClassLetterOrDigit)) ++first;
  while (last > first && !Is(static_cast<uint8_t>(text[last - 1]), kClassLetterOrDigit)) --last;
  if (first == last || last - first > kShortWord) return false;
  int upper = 0;
  for (size_t k = first; k < last; ++k) {
    const auto ch = static_cast<uint8_t>(text[k]);
    if (!Is(ch, kClassLetter)) return false;
    upper += Is(ch, kClassUpper);
  }
  const bool leadingOnly = upper == 1 && Is(static_cast<uint8_t>(text[first]), kClassUpper);
  return upper == 0 || leadingOnly || upper == static_cast<int>(last - first);
}

// The found path re-spells a plain short token by passing over a chunk's
// runner-up to put a reading far below a well-read letter in its place,
// every re-spelt letter or digit being one letter for another. The lexicon
// then forces a word it lacks into one it holds ("ocr" as "oar", "Der" as
// "Oar"); a degraded letter that gives way to its runner-up ("aud" as
// "and") is still re-spelt.
bool CostlyRespelling(const Verify& v) {
  constexpr int kWellRead = 780, kCostlyDrop = 350, kRunnerUpRank = 1;
  if (!PlainShortToken(v)) return false;
  bool costly = false;
  for (int i = 0; i < v.count; ++i) {
    const Guess* best = v.chunks[i]->firstGuess;
    const Guess* chosen = v.work.path[i];
    if (!chosen || chosen == best || v.chunks[i] == &v.spare) continue;
    if (HasClass(best, kClassLetterOrDigit) || HasClass(chosen, kClassLetterOrDigit)) {
      if (chosen == &v.wildcard || !OneLetter(best->text) || !OneLetter(chosen->text)) return false;
    }
    int rank = 0;
    for (const Guess* g = best; g && g != chosen; g = g->next) ++rank;
    costly = costly || (best->confidence >= kWellRead && v.bestConf[i] - chosen->confidence >= kCostlyDrop &&
                        rank > kRunnerUpRank);
  }
  return costly;
}

int LexClassify(Verify& v, bool apply) {
  LexMatchState& w = v.work;
  if (!(w.found & kSdDoubt) && ((w.nextResult & kSdAllowsPrevious) || (w.previousResult & kSdAllowsNext)))
    w.resultFlags &= static_cast<uint16_t>(~kLrNotAllowed);
  if (!w.found && !w.user) return 0;
  // Only a check that writes its readings doubts such a word: the copy
  // checks that weigh cell paths and joins still count it as found.
  if (apply && CostlyRespelling(v)) return 1;
  if (w.coreLetters < 2 && w.cost != w.firstChoiceCost && v.mode != 2) return 1;
  if (v.mode == 0) {
    uint16_t f = w.resultFlags;
    if (w.coreLetters >= 4) f &= static_cast<uint16_t>(~(kLrMixed | kLrAttributeMix));
    return f || (w.found & kSdDoubt) ? 1 : 2;
  }
  if (v.mode == 2) return 2;
  return (w.resultFlags & kLrCaseDoubt) ? 1 : 2;
}

void LexWriteResult(Verify& v, int cls, bool apply, int comma) {
  WordChunk* word = v.word;
  const LexMatchState& w = v.work;
  if (cls == 1) {
    word->lexiconResult = w.found;
    word->pipelineFlags |= kPipeHeld;
  } else if (cls == 2) {
    word->rule = w.hash;
    word->lexiconResult = w.user ? 0u - w.user : w.found;
    if ((w.found & ~kSdRejectedForm) || w.user) word->pipelineFlags |= kPipeLexFound;
    if (w.found & (kSdDoubt | kSdDigits)) word->pipelineFlags |= kPipeDigitsWord;
    word->lexiconFlags = w.resultFlags;
    word->pipelineFlags &= ~kPipeHeld;
    if (apply && v.alternatives) LexApplyPath(v);
    if (comma == 0) word->pipelineFlags |= kPipeNoSplit;
    else word->pipelineFlags &= ~kPipeNoSplit;
  }
}

// A word of a dotted leader is a lexicon word of its repeated mark.
void LexLeaderWord(WordChunk* word) {
  word->pipelineFlags |= kPipeLexChecked | kPipeLexFound;
  Schunk* first = word->chunks;
  Guess* mark = first->firstGuess;
  while (mark && !Is(static_cast<uint8_t>(mark->text[0]), kClassRepeatable)) mark = mark->next;
  if (!mark || mark == first->firstGuess) return;
  const int d = first->firstGuess->confidence - mark->confidence + 1;
  for (Guess* g = first->firstGuess; g != mark; g = g->next)
    g->confidence = static_cast<uint16_t>(std::max(g->confidence - d, 0));
  GuessSort(first);
}

}  // namespace

int LexVerifyWord(WordChunk* word, int mode, bool apply, uint32_t* excess) {
  if (excess) *excess = 0;
  word->pipelineFlags =
      (word->pipelineFlags & ~(kPipeLexFound | kPipeDigitsWord | kPipeHeld)) | kPipeLexChecked;
  word->lexiconResult = 0;
  word->lexiconFlags = LexWordScan(word);
  Verify v{};
  v.word = word;
  v.mode = mode;
  v.set = LexSetCurrent();
  if (!v.set || (word->lexiconFlags & kLrNoReading)) return 0;
  v.languageLexicon = StateVarGet(kStateLexiconLoaded) != 0;
  v.wildcard.text[0] = static_cast<char>(kCodeNothing);
  v.wildcard.kind = kGuessKindLexEligible | kGuessKindDemoted;
  const int region = LangCurrentRegion();
  const bool strict = RegionPropGet(region, kRpStrictness) == kStrictRegion;
  LexMatchInit(v, strict);
  if (!LexPrepareReadings(v, strict)) return 0;
  if (mode == 0 && LexAtLineBreakHyphen(word)) return 0;
  LexMatchBase(v);
  if (mode == 2) LexCompoundSplit(v);
  if (!LexNumberCandidate(v)) LexSearchAll(v);
  if (excess && (v.work.found || v.work.user) && v.work.cost > v.work.firstChoiceCost)
    *excess = v.work.cost - v.work.firstChoiceCost;
  const int comma = v.languageLexicon ? LexCommaRule(v, apply) : -1;
  LexWriteResult(v, LexClassify(v, apply), apply, comma);
  return apply ? (LexMarkChunks(v) ? 1 : 0) : (v.spareLinked ? 1 : 0);
}

void LexCheckWord(WordChunk** word, int mode) {
  WordChunk* w = *word;
  if (!w) return;
  if ((w->wordFlags & kWordDottedLeader) && w->chunks && w->chunks->firstGuess) {
    LexLeaderWord(w);
    return;
  }
  LexVerifyWord(w, mode, true);
}

int LexVerifyWordCopy(const WordChunk* word, int mode, uint32_t* result, uint16_t* resultFlags,
                      uint32_t* hash, uint32_t* excess) {
  if (StateVarGet(kStateLexiconLoaded) == 0) return 0;
  if (excess) *excess = 0;
  if (result) *result = 0;
  if (resultFlags) *resultFlags = 0;
  if (hash) *hash = 0;
  size_t chunks = 0, readings = 0;
  for (const Schunk* c = word->chunks; c; c = c->next, ++chunks)
    for (const Guess* g = c->firstGuess; g; g = g->next) ++readings;
  std::vector<Schunk> chunkCopy(chunks);
  std::vector<Guess> guessCopy(readings);
  WordChunk copy = *word;
  copy.chunks = chunks ? chunkCopy.data() : nullptr;
  size_t ci = 0, gi = 0;
  for (const Schunk* c = word->chunks; c; c = c->next, ++ci) {
    Schunk& to = chunkCopy[ci];
    to = *c;
    to.next = ci + 1 < chunks ? &chunkCopy[ci + 1] : nullptr;
    to.firstGuess = c->firstGuess ? &guessCopy[gi] : nullptr;
    for (const Guess* g = c->firstGuess; g; g = g->next, ++gi) {
      guessCopy[gi] = *g;
      guessCopy[gi].next = g->next ? &guessCopy[gi + 1] : nullptr;
    }
  }
  LexVerifyWord(&copy, mode, false, excess);
  if (result) *result = copy.lexiconResult;
  if (resultFlags) *resultFlags = copy.lexiconFlags;
  if (hash) *hash = static_cast<uint32_t>(copy.rule);
  return static_cast<int>(copy.pipelineFlags);
}

}  // namespace tvk
