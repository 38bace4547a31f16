// Lexicon continuation, the letters-or-digits decision and the hyphen join.
// Each links two words' chunk chains only for the length of one lexicon
// query and cuts the link again, so the words keep their own chunks.
#include "recog/word_join_fixes.h"

#include <cstring>
#include <vector>

#include "lang/lang_services.h"
#include "recog/word_join_chars.h"
#include "recog/word_pipeline.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {
constexpr uint32_t kPipeContinuesSet = kPipeContinues | kPipeContinued | kPipeLexFound | kPipeChunked,
                   kPipeContinuedSet = kPipeContinued | kPipeLexFound | kPipeChunked;
constexpr uint32_t kPipeLexBits = kPipeLexFound | kPipeChunked;
constexpr uint32_t kClassDigits = kClassDigit | kClassNumeric,
                   kClassWordCharacters = kClassLetterOrDigit | kClassNumeric;
constexpr int kSoftHyphen = 173;
constexpr int kVoteMargin = 121;

// The two words' results become the joined word's.
void TakeResult(WordChunk* w, const WordChunk& joined) {
  w->lexiconResult = joined.lexiconResult;
  w->rule = joined.rule;
}

bool OverlapsColumns(const Box& a, const Box& b) { return a.left <= b.right && b.left <= a.right; }

// The decision of one neighbour: 1 digits, -1 letters, 0 none.
int NeighbourDecides(const WordChunk* n) {
  if (n->pipelineFlags & (kPipeDigitsWord | kPipeAmbiguous)) return 1;
  if (n->pipelineFlags & kPipeLexFound) return -1;
  return 0;
}

int NeighbourhoodDecides(const WordChunk* w) {
  const TextLine* line = w->line;
  for (const TextLine* l = line ? line->previous : nullptr; l; l = l->previous)
    for (const WordChunk* n = l->firstWord; n; n = n->next)
      if (OverlapsColumns(n->box, w->box))
        if (const int d = NeighbourDecides(n)) return d;
  for (const TextLine* l = line ? line->next : nullptr; l; l = l->next)
    for (const WordChunk* n = l->firstWord; n; n = n->next)
      if (OverlapsColumns(n->box, w->box))
        if (const int d = NeighbourDecides(n)) return d;
  if (w->next)
    if (const int d = NeighbourDecides(w->next)) return d;
  if (w->previous) return NeighbourDecides(w->previous);
  return 0;
}

bool StartsLetter(const Schunk* c) { return c && CharClassTest(FirstCodeOf(c->firstGuess), kClassLetter); }
bool OneChunkOneChar(const WordChunk* w) {
  return w->chunks && !w->chunks->next && IsOneChar(w->chunks->firstGuess);
}
bool EndsHyphen(const Guess* g) {
  const int last = LastCodeOf(g);
  return last == kSoftHyphen || CharClassTest(last, kClassHyphen);
}

}  // namespace

void WordLexContinue(WordChunk* w, int mode) {
  if (w->previous && (w->previous->pipelineFlags & kPipeContinues)) return;
  WordChunk* n = w->next;
  if (!n || (n->pipelineFlags & kPipeContinues) || !w->chunks) return;
  Schunk* last = LastChunkOf(w);
  last->next = n->chunks;
  WordChunk joined = *w;
  const int flags = LexVerifyWordCopy(&joined, mode, nullptr, nullptr, nullptr);
  if (flags & kPipeLexFound) {
    WordChunk* slot = &joined;
    LexCheckWord(&slot, mode);
    w->pipelineFlags |= kPipeContinuesSet;
    TakeResult(w, joined);
    w->lexiconFlags = 0;
    n->pipelineFlags = (n->pipelineFlags & ~kPipeContinues) | kPipeContinuedSet;
    TakeResult(n, joined);
    n->lexiconFlags = 0;
  } else if (mode != 2 && !(n->pipelineFlags & kPipeLexFound)) {
    w->pipelineFlags &= ~kPipeSplitJoin;
  }
  last->next = nullptr;
}

void WordClassDecide(WordChunk* w) {
  int digitVotes = 0, letterVotes = 0;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    int digitConf = -1, letterConf = -1;
    for (const Guess* g = c->firstGuess; g; g = g->next) {
      const int code = FirstCodeOf(g);
      const bool digit = CharClassTest(code, kClassDigits), letter = CharClassTest(code, kClassLetter);
      if (!digit && !letter && digitConf < 0 && letterConf < 0) break;
      if (digit && digitConf < 0) digitConf = g->confidence;
      if (letter && letterConf < 0) letterConf = g->confidence;
    }
    const int d = digitConf < 0 ? 0 : digitConf, l = letterConf < 0 ? 0 : letterConf;
    if (d - l >= kVoteMargin) ++digitVotes;
    else if (l - d >= kVoteMargin) ++letterVotes;
  }
  int decided = 0;
  if ((digitVotes > 0) != (letterVotes > 0)) decided = digitVotes > 0 ? 1 : -1;
  else decided = NeighbourhoodDecides(w);
  if (!decided) return;
  if (decided > 0) w->pipelineFlags |= kPipeDigitsFound;
  const uint32_t keep = decided > 0 ? kClassDigits : kClassLetter;
  for (Schunk* c = w->chunks; c; c = c->next) {
    Guess* cursor = nullptr;
    while (Guess* g = GuessNext(c, &cursor)) {
      const int code = FirstCodeOf(g);
      if (CharClassTest(code, kClassWordCharacters) && !CharClassTest(code, keep))
        GuessIterRemove(c, &cursor);
    }
  }
}

namespace {

// The pair a hyphen may join across a line end: the last word of the
// previous line with w when w starts its line, w with the first word of the
// next line when w ends it; both read and neither one chunk of one
// character. False when there is none.
bool HyphenPair(WordChunk* w, WordChunk** a, WordChunk** b) {
  TextLine* line = w->line;
  if (line->firstWord == w && line->previous && line->previous->lastWord) {
    *a = line->previous->lastWord;
    *b = w;
  } else if (line->lastWord == w && line->next && line->next->firstWord) {
    *a = w;
    *b = line->next->firstWord;
  } else {
    return false;
  }
  if (!(*a)->chunks || !(*a)->chunks->firstGuess || !(*b)->chunks || !(*b)->chunks->firstGuess) return false;
  return !OneChunkOneChar(*a) && !OneChunkOneChar(*b);
}

// Puts the chunk's readings back in the order given.
void RelinkReadings(Schunk* k, const std::vector<Guess*>& order) {
  Guess** back = &k->firstGuess;
  for (Guess* g : order) {
    *back = g;
    back = &g->next;
  }
  *back = nullptr;
}

// The joined pair takes the check's lexicon fields and the joined state;
// a font id that only one of them has goes to both.
void HyphenPairTakes(WordChunk* a, WordChunk* b, const WordChunk& joined) {
  for (WordChunk* x : {a, b}) {
    x->pipelineFlags = (x->pipelineFlags & ~kPipeLexBits) | (joined.pipelineFlags & kPipeLexBits);
    x->lexiconResult = joined.lexiconResult;
    x->rule = joined.rule;
    x->lexiconFlags = joined.lexiconFlags;
    x->state = kWsJoinedPair;
  }
  if ((a->fontId != 0) != (b->fontId != 0)) {
    a->fontId = b->fontId = a->fontId ? a->fontId : b->fontId;
    a->pipelineFlags |= kPipeFont;
    b->pipelineFlags |= kPipeFont;
  }
}

// Whether the lexicon finds the pair as one word (a's chunks linked on to
// b's), the letters on both sides of the hyphen starting with a letter;
// when found, the joined word is checked and the pair takes its fields.
bool HyphenJoinAccepted(WordChunk* w, WordChunk* a, WordChunk* b, Schunk* k, int mode) {
  WordChunk joined{};
  joined.zoneId = w->zoneId;
  joined.wordFlags = w->wordFlags;
  joined.line = w->line;
  joined.chunks = a->chunks;
  joined.previous = a->previous;
  joined.next = b->next;
  const int flags = LexVerifyWordCopy(&joined, mode, nullptr, nullptr, nullptr);
  Schunk* beforeLast = nullptr;
  for (Schunk* c = a->chunks; c && c != k; c = c->next) beforeLast = c;
  // With two chunks in the first half its last chunk is the second tested.
  const Schunk* second = a->chunks->next == k ? k : b->chunks;
  if (!(flags & kPipeLexFound) || !StartsLetter(beforeLast) || !StartsLetter(second)) return false;
  WordChunk* slot = &joined;
  LexCheckWord(&slot, mode);
  HyphenPairTakes(a, b, joined);
  return true;
}

}  // namespace

void WordHyphenJoin(WordChunk* w, int mode) {
  WordChunk* a = nullptr;
  WordChunk* b = nullptr;
  if (!w->line || !HyphenPair(w, &a, &b)) return;
  // The hyphen reading becomes the soft hyphen; the other hyphen readings
  // are set aside (in their order) so that a refusal can put them back.
  Schunk* k = LastChunkOf(a);
  Guess* hyphen = nullptr;
  for (Guess* g = k->firstGuess; g && !hyphen; g = g->next)
    if (EndsHyphen(g)) hyphen = g;
  if (!hyphen) return;
  const size_t at = std::strlen(hyphen->text) - 1;
  const char was = hyphen->text[at];
  hyphen->text[at] = static_cast<char>(kSoftHyphen);
  std::vector<Guess*> order;
  for (Guess* g = k->firstGuess; g; g = g->next) order.push_back(g);
  const auto setAside = [hyphen](const Guess* g) {
    return g != hyphen && CharClassTest(LastCodeOf(g), kClassHyphen);
  };
  std::vector<Guess*> kept;
  for (Guess* g : order)
    if (!setAside(g)) kept.push_back(g);
  RelinkReadings(k, kept);
  k->next = b->chunks;
  if (HyphenJoinAccepted(w, a, b, k, mode)) {
    for (Guess* g : order)
      if (setAside(g)) GuessFree(g);
  } else {
    hyphen->text[at] = was;
    RelinkReadings(k, order);
  }
  k->next = nullptr;
}

}  // namespace tvk
