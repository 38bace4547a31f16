// The join walks. A walk joins candidates into the word tentatively (the
// word takes the candidate's box, flags and outer link and the chunk
// chains are linked), asks the lexicon about the joined word, and either
// keeps every pending join (the candidates' fragments move into the word
// and they are freed) or goes on; joins still pending at the end are
// undone, so that the word and its neighbours are as before.
#include "recog/word_join_walk.h"

#include <algorithm>
#include <cstring>

#include "lang/lang_services.h"
#include "raster/count_vectors.h"
#include "recog/font_table.h"
#include "recog/word_gaps.h"
#include "recog/word_join.h"
#include "recog/word_join_chars.h"
#include "recog/word_splits.h"
#include "recog/word_sub_region.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/char_shape_bits.h"
#include "records/guesses.h"
#include "records/lex_flag_bits.h"
#include "records/lex_set_bits.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

constexpr uint32_t kClassNumericRun = kClassDigit | kClassNumeric;
constexpr int kBullet = 149;
constexpr int kPendingMax = 16;
constexpr int16_t kNoGap = 32767;
constexpr uint32_t kPipeLexAccepted = kPipeLexFound | kPipeAmbiguous;
constexpr uint32_t kPipeLeader = kPipeFinal | kPipeLexFound;
// The lexicon found the word, surely or with doubt.
constexpr uint32_t kPipeInLexicon = kPipeHeld | kPipeLexFound;
constexpr uint8_t kStyleNone = 255;
constexpr const char* kLeaderMarks = ".*-=+~";

struct Walk {
  int leaders = 0;  // leader-neighbour rule hits of this walk
};

bool IsLeaderMark(int code) { return code && std::strchr(kLeaderMarks, code) != nullptr; }

bool AnyReadingStartsLeader(const Schunk* c) {
  for (const Guess* g = c ? c->firstGuess : nullptr; g; g = g->next)
    if (IsLeaderMark(FirstCodeOf(g))) return true;
  return false;
}

// The lexicon knows the joined text only as a name or an acronym, and the
// word's best readings do not begin it with a capital: the search took the
// capital from a weaker reading of the first letter ("in a" read "Ina").
bool NameWithoutItsCapital(const WordChunk* w, uint32_t result) {
  if (!(result & kSdCapital)) return false;
  const Guess* first = w->chunks ? w->chunks->firstGuess : nullptr;
  if (!first || !IsOneChar(first) || !CharClassTest(FirstCodeOf(first), kClassLower)) return false;
  const int capital = CharPartnerGet(static_cast<uint8_t>(FirstCodeOf(first)));
  for (const Guess* g = first->next; g; g = g->next)
    if (IsOneChar(g) && FirstCodeOf(g) == capital) return true;
  return false;
}

// Words that the lexicon found each as read are not re-read as one word
// that gives up more than this much confidence against their best readings
// ("to test" read as "iciest" at 545 below).
constexpr uint32_t kRereadSpread = 200;

// The word's slant majority, never for a word whose second style vote is
// the opposite value.
bool SlantMajority(const WordChunk* w) { return w->splitJoin[1] != kStyleNone && WordAttrMajority(w); }

// Facing chunks of a leader neighbour: `mine` the word's, `theirs` the
// candidate's. Holds unless the taller is a letter-sized chunk a quarter
// taller than the other; counts a hit when the candidate's chunk reads a
// leader mark.
bool LeaderNeighbour(const Schunk* mine, const Schunk* theirs, Walk* walk) {
  if (!mine || !theirs) return false;
  const int a = mine->box.Height(), b = theirs->box.Height();
  const int h1 = std::max(a, b), h2 = std::min(a, b);
  if (2 * h1 >= RecogLimitsGet().largeHeight && h1 >= h2 + h1 / 4) return false;
  if (AnyReadingStartsLeader(theirs)) ++walk->leaders;
  return true;
}

// P ends a number (a digit, or a separator) and F goes on with one.
bool DigitRule(const Schunk* p, const Schunk* f) {
  if (!p || !f) return false;
  int kind = 0;
  for (const Guess* g = p->firstGuess; g && !kind; g = g->next) {
    const int last = LastCodeOf(g);
    if (CharClassTest(last, kClassDigit)) kind = 1;
    else if (CharClassTest(last, kClassNumericSeparator | kClassNumeric)) kind = 2;
  }
  if (!kind) return false;
  for (const Guess* g = f->firstGuess; g; g = g->next) {
    const int first = FirstCodeOf(g);
    if (CharClassTest(first, kClassDigit) || (kind == 1 && CharClassTest(first, kClassNumericSeparator)))
      return true;
  }
  return false;
}

// A lone item (a bullet, a symbol or a letter standing apart) keeps its
// gap unless the lexicon knows the joined word with a one-letter part.
int LoneItem(const WordChunk* w, int gap, int join) {
  const Schunk* c = w->chunks;
  if (c && !c->next && FirstCodeOf(BestOf(c)) == kBullet) return 1;
  while (c && c->next) {
    const int code = FirstCodeOf(BestOf(c));
    if (!CharClassTest(code, kClassOpening) || CharClassTest(code, kClassStandalone)) break;
    c = c->next;
  }
  if (!c || c->next || !c->firstGuess) return 0;
  const int code = FirstCodeOf(c->firstGuess);
  if (CharClassTest(code, kClassStandalone)) return gap >= (join >> 2) + (join >> 1) ? 1 : 0;
  if (!CharClassTest(code, kClassPunctuation)) return gap > join + (join >> 1) ? 1 : 0;
  return 0;
}

bool TallStrokes(const Schunk* p, const Schunk* f, int gap, int h) {
  if (!p || !f) return false;
  const bool tall = p->box.Height() >= 2 * p->box.Width() && f->box.Height() >= 2 * f->box.Width();
  return tall && p->box.top - f->box.top <= (h >> 2) && gap < h;
}

bool MajorityFirstClass(const WordChunk* w, uint32_t mask) {
  int n = 0, hits = 0;
  for (const Schunk* c = w->chunks; c; c = c->next, ++n)
    if (CharClassTest(FirstCodeOf(BestOf(c)), mask)) ++hits;
  return 2 * hits > n;
}

// The fields a tentative join changes, saved so that it can be undone.
struct Saved {
  Box box;
  WordChunk* next;
  WordChunk* previous;
  Schunk* chunks;
  uint16_t wordFlags;
  uint32_t pipelineFlags;
};
Saved Save(const WordChunk* w) {
  return {w->box, w->next, w->previous, w->chunks, w->wordFlags, w->pipelineFlags};
}
void Restore(WordChunk* w, const Saved& s) {
  w->box = s.box;
  w->next = s.next;
  w->previous = s.previous;
  w->chunks = s.chunks;
  w->wordFlags = s.wordFlags;
  w->pipelineFlags = s.pipelineFlags;
}

struct Pending {
  WordChunk* word;
  Schunk* link;  // the chunk whose next link the join set (null: none)
};

// One direction of the walk: forward joins next words, backward previous.
struct Direction {
  bool forward;
  WordChunk* Candidate(const WordChunk* w) const { return forward ? w->next : w->previous; }
  int Gap(const WordChunk* w, const WordChunk* n) const {
    return forward ? WordInkGap(w, n) : WordInkGap(n, w);
  }
  // The word's chunk facing the candidate and the candidate's facing chunk.
  Schunk* Mine(const WordChunk* w) const { return forward ? LastChunkOf(w) : w->chunks; }
  Schunk* Theirs(const WordChunk* n) const { return forward ? n->chunks : LastChunkOf(n); }
  // Tentative join: the candidate's chain is linked on its side.
  Pending Link(WordChunk* w, WordChunk* n) const {
    BoxUnion(&w->box, n->box);
    w->wordFlags |= n->wordFlags;
    Pending p{n, nullptr};
    if (forward) {
      w->next = n->next;
      if (n->chunks) {
        p.link = LastChunkOf(w);
        if (p.link) p.link->next = n->chunks;
        else w->chunks = n->chunks;
      }
    } else {
      w->previous = n->previous;
      if (n->chunks) {
        p.link = LastChunkOf(n);
        p.link->next = w->chunks;
        w->chunks = n->chunks;
      }
    }
    return p;
  }
};

void UndoPending(WordChunk* w, const Saved& saved, const Pending* pending, int n) {
  Restore(w, saved);
  for (int i = 0; i < n; ++i)
    if (pending[i].link) pending[i].link->next = nullptr;
}

// Keeps the pending joins: the candidates leave the line and are freed,
// their fragments and flags going to the word.
void KeepPending(WordChunk* w, const Direction& dir, Pending* pending, int n) {
  TextLine* line = w->line;
  WordChunk* outer = dir.forward ? w->next : w->previous;
  if (outer) (dir.forward ? outer->previous : outer->next) = w;
  WordChunk* joined[kPendingMax];
  for (int i = 0; i < n; ++i) {
    WordChunk* c = pending[i].word;
    if (line && line->lastWord == c) line->lastWord = w;
    if (line && line->firstWord == c) line->firstWord = w;
    WordCurrentReplace(c, dir.forward ? outer : w->next);
    c->next = c->previous = nullptr;
    c->chunks = nullptr;
    joined[i] = c;
  }
  WordJoinFinish(w);
  WordJoinAbsorb(w, joined, n);
}

// Whether n lies beyond the sub-region of w's zone that holds w's centre,
// on the side the walk goes.
bool BeyondSubRegion(const WordChunk* w, const WordChunk* n, bool forward) {
  const int16_t x = static_cast<int16_t>((w->box.left + w->box.right) / 2);
  const int16_t y = static_cast<int16_t>((w->box.top + w->box.bottom) / 2);
  Box sub{};
  if (!WordSubRegionOf(w->zoneId, Box{y, y, x, x}, &sub)) return false;
  const int nx = (n->box.left + n->box.right) / 2;
  return forward ? nx > sub.right : nx < sub.left;
}

// The walk stops at a word that continues into the next, a dotted leader,
// a word without chunks (unless attaching), a full pending list, or a word
// beyond the sub-region w sits in.
bool WalkStops(const WordChunk* w, const WordChunk* n, int count, bool attach, bool forward) {
  return !w->chunks || count >= kPendingMax || (n->pipelineFlags & kPipeContinues) ||
         (n->wordFlags & kWordDottedLeader) || (!n->chunks && !attach) || BeyondSubRegion(w, n, forward);
}

// Whether a gap above the join limit still joins: tall strokes forward, an
// attachment, a digit pair, a leader's neighbour or a spaced-letter line.
bool WideGapJoins(const Direction& dir, const Schunk* mine, const Schunk* theirs, int gap,
                  const SpacingRec& s, const JoinLimits& lim, bool attach, bool digit, Walk* walk) {
  return (dir.forward && TallStrokes(mine, theirs, gap, s.height)) || attach ||
         (gap <= lim.digits && digit) || (gap <= lim.leader && LeaderNeighbour(mine, theirs, walk)) ||
         (s.pitchKind == kLineKindSpacedLetters && gap < s.width);
}

// Whether the lexicon accepts the joined word: found (surely or with
// doubt), not only as a capital-only form or a name read without its
// capital, a lone letter only as a one-letter word, not two words both of
// the main list joined forward, and not a join of found parts that gives
// up too much confidence.
bool JoinAccepted(WordChunk* w, const WordChunk* n, int mode, const Direction& dir, int lone,
                  bool partsFound) {
  uint32_t result = 0;
  uint16_t resultFlags = 0;
  uint32_t excess = 0;
  const int flags = LexVerifyWordCopy(w, mode, &result, &resultFlags, nullptr, &excess);
  return (flags & kPipeLexAccepted) && !(resultFlags & kLrCapitalForm) && !NameWithoutItsCapital(w, result) &&
         (!lone || (result & kSdOneLetter)) &&
         !(dir.forward && (result & kSdMain) && (n->lexiconResult & kSdMain)) &&
         !(partsFound && excess > kRereadSpread);
}

// Keeps the pending joins up to n and checks the joined word against the
// lexicon when accepted (or when a backward join took a word without
// fragments); otherwise the word is chunked again.
void TakeJoins(WordChunk* w, const WordChunk* n, const Direction& dir, Pending* pending, int count,
               bool accepted, int mode) {
  const bool noFragments = !n->fragments;
  if (n->pipelineFlags & kPipeNoChunking || noFragments) w->pipelineFlags |= kPipeNoChunking;
  KeepPending(w, dir, pending, count);
  if (accepted || (!dir.forward && noFragments)) {
    WordChunk* slot = w;
    LexCheckWord(&slot, mode);
  } else {
    w->pipelineFlags &= ~kPipeChunked;
  }
}

// Joins w with its neighbours in one direction while the gaps and the
// lexicon allow; joins still pending when the walk ends are undone.
void Walk1(WordChunk* w, JoinLimits* lim, int mode, const Direction& dir) {
  const SpacingRec& s = w->line->spacing;
  Walk walk;
  Saved saved = Save(w);
  Pending pending[kPendingMax];
  int count = 0;
  int16_t& attach = dir.forward ? lim->attachRight : lim->attachLeft;
  WordChunk* first = dir.Candidate(w);
  int lone = LoneItem(w, first ? dir.Gap(w, first) : kNoGap, lim->join);
  bool partsFound = (w->pipelineFlags & kPipeInLexicon) != 0;
  for (WordChunk* n = first; n; n = dir.Candidate(w)) {
    if (WalkStops(w, n, count, attach, dir.forward)) break;
    const Schunk* mine = dir.Mine(w);
    const Schunk* theirs = dir.Theirs(n);
    const int gap = dir.Gap(w, n);
    const bool digit = DigitRule(dir.forward ? mine : theirs, dir.forward ? theirs : mine);
    if (gap > lim->join && !WideGapJoins(dir, mine, theirs, gap, s, *lim, attach, digit, &walk)) break;
    const bool outerFree = dir.forward ? !w->previous && !n->next : !w->next && !n->previous;
    const bool pairMark = mode == 2 && theirs && 5 * gap < mine->box.Width() &&
                          5 * gap < theirs->box.Width() && !SlantMajority(w) && !SlantMajority(n) &&
                          outerFree;
    if (!lone && !digit) lone = LoneItem(n, gap, lim->join);
    partsFound = partsFound && (n->pipelineFlags & kPipeInLexicon);
    pending[count++] = dir.Link(w, n);
    const bool wide = gap > lim->wide ||
                      ((n->pipelineFlags & kPipeLexFound) && 2 * gap > lim->wide && gap > n->box.Height());
    const bool accepted = JoinAccepted(w, n, mode, dir, lone, partsFound);
    const bool refused = wide && !attach && !accepted && (!pairMark || lone);
    if (refused && !(walk.leaders > 0 && WordIsLeader(w))) continue;
    attach = 0;
    TakeJoins(w, n, dir, pending, count, accepted, mode);
    count = 0;
    saved = Save(w);
    partsFound = (w->pipelineFlags & kPipeInLexicon) != 0;
  }
  if (count) UndoPending(w, saved, pending, count);
}

}  // namespace

int& WordBulletMark() {
  static int mark = 0;
  return mark;
}

int WordProcInit() {
  WordBulletMark() = 0;
  return 0;
}

void LineSpacingKind(const WordChunk* word) {
  TextLine* line = word ? word->line : nullptr;
  if (!line) return;
  int16_t kind = kLineKindSpacedLetters;
  for (const WordChunk* w = line->firstWord; w; w = w->next) {
    const int n = ChunksIn(w);
    if (n == 1) continue;
    const int width = w->box.Width();
    const bool wider = n == 2 && ((w->previous && 3 * w->previous->box.Width() > 2 * width) ||
                                  (w->next && 3 * w->next->box.Width() > 2 * width));
    if (!wider) {
      kind = kLineKindOrdinary;
      break;
    }
  }
  line->spacing.pitchKind = kind;
}

int WordJoinSides(const WordChunk* w) {
  int n = 0, n8 = 0, n16 = 0, n32 = 0, s8 = 0, s16 = 0, s32 = 0;
  for (const Schunk* c = w->chunks; c; c = c->next, ++n) {
    const Guess* g = c->firstGuess;
    if (!g || (g->text[0] && g->text[1])) return 0;
    const int code = FirstCodeOf(g), width = c->box.Width();
    if (CharShapeTest(code, kShapeNarrowLetter)) ++n8, s8 += width;
    else if (CharShapeTest(code, kShapeMiddleLetter)) ++n16, s16 += width;
    if (CharShapeTest(code, kShapeWideLetter)) ++n32, s32 += width;
  }
  if (n < 3) return 0;
  const int a16 = n16 ? s16 / n16 : 0, a32 = n32 ? s32 / n32 : 0;
  const bool even = n16 == n || (n16 + n32 == n && a32 - a16 <= a16 / 10);
  // Cores: a wide character's own columns, a narrow one's centre +- a16/2.
  int gaps = 0, gapSum = 0, largest = 0, prevRight = 0, firstLeft = 0, lastRight = 0;
  bool first = true;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    const int code = FirstCodeOf(c->firstGuess);
    const bool own = (CharShapeTest(code, kShapeMiddleLetter) && !CharShapeTest(code, kShapeNarrowLetter)) ||
                     CharShapeTest(code, kShapeWideLetter);
    const int centre = (c->box.left + c->box.right) / 2;
    const int left = own ? c->box.left : centre - a16 / 2, right = own ? c->box.right : centre + a16 / 2;
    if (first) {
      firstLeft = left;
      first = false;
    } else if (left - prevRight > 0) {
      ++gaps;
      gapSum += left - prevRight;
      largest = std::max(largest, left - prevRight);
    }
    prevRight = lastRight = right;
  }
  const int average = gaps ? gapSum / gaps : 1;
  int limit = std::max(std::max(largest, average), a16 / 3 + 1);
  if (even) limit = std::max(limit, 2 * average);
  int mask = 0;
  if (const WordChunk* p = w->previous) {
    const Schunk* last = LastChunkOf(p);
    const bool narrow = last && IsOneChar(last->firstGuess) &&
                        CharShapeTest(FirstCodeOf(last->firstGuess), kShapeNarrowLetter);
    const int edge = narrow ? (last->box.left + last->box.right) / 2 + a16 / 2 : p->box.right + 1;
    if (firstLeft - edge > limit) mask |= kJoinNoPrevious;
  }
  if (const WordChunk* q = w->next) {
    const Schunk* head = q->chunks;
    const bool narrow = head && IsOneChar(head->firstGuess) &&
                        CharShapeTest(FirstCodeOf(head->firstGuess), kShapeNarrowLetter);
    const int edge = narrow ? (head->box.left + head->box.right) / 2 - a16 / 2 : q->box.left;
    if (edge - lastRight > limit) mask |= kJoinNoNext;
  }
  return mask;
}

void WordJoinLimits(const WordChunk* w, JoinLimits* lim) {
  const SpacingRec& s = w->line->spacing;
  const int16_t sh = s.spaceHigh, cw = s.width;
  *lim = JoinLimits{};
  lim->leader = cw;
  lim->join = lim->digits = static_cast<int16_t>(sh + (sh >> 3) + 1);
  const bool pitched = s.pitchKind != kPitchProportional;
  if (pitched || (w->fontId && FontTabIsFixedPitch(w->fontId)))
    lim->leader = static_cast<int16_t>(cw + (cw >> 2));
  lim->wide = static_cast<int16_t>(std::min((lim->join >> 3) + (lim->join >> 2) + 1, 2 * (cw >> 1)));
  bool punctuation = w->chunks != nullptr;
  for (const Schunk* c = w->chunks; c && punctuation; c = c->next) {
    const int code = FirstCodeOf(BestOf(c));
    punctuation = CharClassTest(code, kClassPunctuation) && !CharClassTest(code, kClassStandalone);
  }
  if (punctuation) {
    const int d1 = w->previous ? w->box.left - w->previous->box.right : kNoGap;
    const int d2 = w->next ? w->next->box.left - w->box.right : kNoGap;
    const int reach = cw + (pitched ? cw >> 3 : 0);
    const int code = FirstCodeOf(BestOf(w->chunks));
    if (d2 > d1 && d1 < reach) lim->attachLeft = CharClassTest(code, kClassClosing) ? 1 : 0;
    else if (d2 < d1 && d2 < reach) lim->attachRight = CharClassTest(code, kClassOpening) ? 1 : 0;
  }
  const bool numeric = (w->pipelineFlags & kPipeDigitsWord) || MajorityFirstClass(w, kClassNumericRun);
  if (numeric && !(w->previous && (w->previous->lexiconResult & kSdDigits))) {
    const int g9 = cw + (cw >> 3);
    lim->leader = static_cast<int16_t>(cw + ((cw + 1) >> 1));
    lim->join = static_cast<int16_t>(std::max<int>(lim->join, g9 >> 2));
    lim->digits = static_cast<int16_t>(std::max<int>(lim->join, (g9 >> 3) + (g9 >> 1)));
  }
}

void WordJoinForward(WordChunk* word, JoinLimits* limits, int mode) {
  if (word && word->line) Walk1(word, limits, mode, Direction{true});
}

void WordJoinBackward(WordChunk* word, JoinLimits* limits, int mode) {
  if (word && word->line) Walk1(word, limits, mode, Direction{false});
}

int WordIsLeader(WordChunk* w) {
  if (!(w->wordFlags & (kWordNearLarge | kWordLargeFragment)) || !w->chunks) return 0;
  Schunk* k = w->chunks;
  while (k &&
         !(IsLeaderMark(FirstCodeOf(BestOf(k))) && k->next && IsLeaderMark(FirstCodeOf(BestOf(k->next)))))
    k = k->next;
  if (!k) return 0;
  const int tolerance = RecogLimitsGet().largeHeight / 4 + 1;
  int count = 1;
  for (Schunk* a = k; a->next && IsLeaderMark(FirstCodeOf(BestOf(a))); a = a->next) {
    const Schunk* b = a->next;
    const int wa = a->box.Width(), wb = b->box.Width();
    const bool match = b->memberCount <= 1 && std::abs(a->box.top - b->box.top) <= tolerance &&
                       std::abs(a->box.bottom - b->box.bottom) <= tolerance &&
                       std::abs(wa - wb) <= std::min(tolerance, std::min(wa, wb) / 2);
    if (!match) return 0;
    ++count;
  }
  Walk walk;
  if ((w->previous && LeaderNeighbour(w->chunks, LastChunkOf(w->previous), &walk)) ||
      (w->next && LeaderNeighbour(LastChunkOf(w), w->next->chunks, &walk)))
    ++count;
  if (count < 3) return 0;
  w->wordFlags &= ~kWordLeaderMarked;
  const auto marked = [](const WordChunk* n) {
    return n && (n->wordFlags & (kWordLeaderMarked | kWordDottedLeader));
  };
  int winner = 0;
  if ((w->wordFlags & kWordNearLarge) || marked(w->previous) || marked(w->next)) {
    int tally[6] = {}, chunks = 0;
    for (const Schunk* c = w->chunks; c; c = c->next, ++chunks)
      if (const char* m = std::strchr(kLeaderMarks, FirstCodeOf(BestOf(c))); m && *m)
        ++tally[m - kLeaderMarks];
    for (int i = 0; i < 6 && chunks >= 3 && !winner; ++i)
      if (2 * tally[i] >= chunks) winner = CharCode(kLeaderMarks[i]);
    if (winner) {
      w->pipelineFlags |= kPipeLeader;
      w->wordFlags |= kWordLeaderMarked;
    }
  }
  if (!winner) return 1;
  const char text[2] = {static_cast<char>(winner), 0};
  for (Schunk* c = w->chunks; c; c = c->next) {
    const Guess* best = c->firstGuess;
    if (best && IsOneChar(best) && FirstCodeOf(best) == winner) continue;
    GuessPrependSet(c, text, 0);
  }
  return 1;
}

}  // namespace tvk
