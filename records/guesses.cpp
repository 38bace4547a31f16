// The reading list of a chunk: allocation, cursors, merging and ordering.
#include "records/guesses.h"

#include <cstring>

#include "core/memory.h"
#include "records/reading_charset.h"
#include "records/recog_pools.h"

namespace tvk {

namespace {

// Keeps a chunk's candidate readings as a linked list, highest confidence first, with its records
// drawn from one shared pool. Adding a reading first pulls out the entries that agree with it,
// combines their confidence with the new one and puts them back by rank; a new entry is made only
// when none agrees. Changing a confidence does not move the entry, so the insert paths check the
// order first and re-sort when it is broken.
constexpr int kMaxConfidence = 1000;
int g_guessPool = 0;

bool ListSorted(const Schunk* chunk) {
  // Equal neighbours count as sorted, as does an empty list.
  for (const Guess* g = chunk->firstGuess; g && g->next; g = g->next)
    if (g->next->confidence > g->confidence) return false;
  return true;
}

void CheckSorted(Schunk* chunk) {
  if (!ListSorted(chunk)) GuessResort(chunk);
}

// The stored form of a text: at most five characters and a zero.
void StoredText(const char* text, char out[kGuessTextBytes]) {
  std::memset(out, 0, kGuessTextBytes);
  // The zero fill matters because texts are compared over all their bytes. Longer texts are cut,
  // so two that share their first five characters count as equal.
  for (int i = 0; i < kGuessTextBytes - 1 && text[i]; ++i) out[i] = text[i];
}

// Only 1 against 255 in the same position conflicts: {1,0} goes with {0,255} but not with {255,0}.
bool AttributesCompatible(const uint8_t a[2], const uint8_t b[2]) {
  if (a[0] == b[0] && a[1] == b[1]) return true;
  for (int i = 0; i < 2; ++i)
    if ((a[i] == 1 && b[i] == 255) || (a[i] == 255 && b[i] == 1)) return false;
  return true;
}

void InsertOne(Schunk* chunk, Guess* guess) {
  // Passing over equal confidences puts a newcomer behind its equals, so earlier entries keep
  // their precedence.
  Guess** link = &chunk->firstGuess;
  while (*link && (*link)->confidence >= guess->confidence) link = &(*link)->next;
  guess->next = *link;
  *link = guess;
}

}  // namespace

int GuessPoolInit() {
  g_guessPool = PoolCreate("guess", kRecogPoolClass, 0, sizeof(Guess), 80, nullptr);
  return 0;
}

Guess* GuessNew() { return static_cast<Guess*>(PoolAllocFixed(g_guessPool)); }

Guess* GuessInit(Guess* guess) {
  *guess = Guess{};
  return guess;
}

void GuessFree(Guess* guess) {
  if (guess) PoolFree(g_guessPool, guess);
}

// A null cursor starts at the head. The cursor is null again at the end, so one more call would
// restart the walk.
Guess* GuessNext(const Schunk* chunk, Guess** cursor) {
  *cursor = *cursor ? (*cursor)->next : chunk->firstGuess;
  return *cursor;
}

// Answers the entry before the removed one; null means either that the head was removed or that
// the guess was not in the list.
Guess* GuessUnlink(Schunk* chunk, Guess* guess) {
  Guess* previous = nullptr;
  for (Guess** link = &chunk->firstGuess; *link; previous = *link, link = &(*link)->next) {
    if (*link != guess) continue;
    *link = guess->next;
    guess->next = nullptr;
    return previous;
  }
  return nullptr;
}

Guess* GuessIterUnlink(Schunk* chunk, Guess** cursor) {
  Guess* removed = *cursor;
  // Stepping back to the predecessor makes the next GuessNext yield the entry after the removed
  // one; a null cursor does the same for a removed head.
  if (removed) *cursor = GuessUnlink(chunk, removed);
  return removed;
}

void GuessIterRemove(Schunk* chunk, Guess** cursor) { GuessFree(GuessIterUnlink(chunk, cursor)); }

void GuessFreeAll(Schunk* chunk) {
  for (Guess* g = chunk->firstGuess; g;) {
    Guess* next = g->next;
    GuessFree(g);
    g = next;
  }
  chunk->firstGuess = nullptr;
}

void GuessSetConf(Guess* guess, int confidence, int, uint16_t sources) {
  // The entry keeps its place, so the caller must restore the order. Source bits only accumulate.
  guess->confidence = static_cast<uint16_t>(confidence);
  guess->sources |= sources;
}

void GuessSetText(Guess* guess, const char* text) { StoredText(text, guess->text); }

void GuessSetChar(Guess* guess, int code) {
  std::memset(guess->text, 0, kGuessTextBytes);
  guess->text[0] = static_cast<char>(code);
}

void GuessAttrCopy(Guess* destination, const Guess* guess) {
  destination->attributes[0] = guess->attributes[0];
  destination->attributes[1] = guess->attributes[1];
}

int GuessIsSingle(const Guess* guess) { return guess->text[0] && !guess->text[1] ? 1 : 0; }

void GuessCombine(Guess* guess, int callerTag, uint16_t sources, int b) {
  const int a = guess->confidence;
  // A source bit not yet recorded counts as fresh evidence: 600 and 500 give 600 + 500 - 300 =
  // 800, and two values within 0 to 1000 never pass 1000. Known sources only keep the larger
  // value.
  if (sources & ~guess->sources) GuessSetConf(guess, a + b - (a * b) / kMaxConfidence, callerTag, sources);
  else GuessSetConf(guess, a > b ? a : b, callerTag, 0);
  guess->kind &= ~kGuessKindClearedOnMerge;
}

// The matches leave the list and come back as a chain in reverse order; the caller must insert it
// again or the entries are lost.
Guess* GuessFindEqual(Schunk* chunk, const char* text, const uint8_t* attributes, int confidence,
                      int callerTag, uint16_t sources, uint16_t kind) {
  char stored[kGuessTextBytes];
  StoredText(text, stored);
  const uint8_t none[2] = {0, 0};
  const uint8_t* attr = attributes ? attributes : none;
  Guess* found = nullptr;
  for (Guess** link = &chunk->firstGuess; *link;) {
    Guess* g = *link;
    const bool agrees = std::memcmp(g->text, stored, kGuessTextBytes) == 0 &&
                        (g->kind & kGuessKindOffLine) == (kind & kGuessKindOffLine) &&
                        AttributesCompatible(g->attributes, attr);
    if (!agrees) {
      link = &g->next;
      continue;
    }
    // Zero means no statement and leaves the entry's own attribute standing.
    for (int i = 0; i < 2; ++i)
      if (attr[i]) g->attributes[i] = attr[i];
    GuessCombine(g, callerTag, sources, confidence);
    *link = g->next;
    g->next = found;
    found = g;
  }
  return found;
}

Guess* GuessInsertSorted(Schunk* chunk, Guess* chain) {
  CheckSorted(chunk);
  Guess* last = nullptr;
  while (chain) {
    // InsertOne overwrites next, so the rest of the chain is saved first.
    Guess* next = chain->next;
    InsertOne(chunk, chain);
    last = chain;
    chain = next;
  }
  return last;
}

void GuessResort(Schunk* chunk) {
  Guess* chain = chunk->firstGuess;
  // The list must be empty here: GuessInsertSorted checks the order and would call back into this
  // function on an unsorted list.
  chunk->firstGuess = nullptr;
  GuessInsertSorted(chunk, chain);
}

void GuessSort(Schunk* chunk) {
  Guess* rest = chunk->firstGuess;
  Guess** tail = &chunk->firstGuess;
  *tail = nullptr;
  while (rest) {
    Guess** bestLink = &rest;
    // The strict comparison takes the first of equal entries, so they keep their relative order.
    for (Guess** link = &rest->next; *link; link = &(*link)->next)
      if ((*link)->confidence > (*bestLink)->confidence) bestLink = link;
    Guess* best = *bestLink;
    *bestLink = best->next;
    best->next = nullptr;
    *tail = best;
    tail = &best->next;
  }
}

Guess* GuessAdd(Schunk* chunk, const char* text, const uint8_t* attributes, int confidence, int callerTag,
                uint16_t sources) {
  const auto first = static_cast<uint8_t>(text[0]);
  const bool single = first && !text[1];
  // Only single characters are tested against the character set; longer and empty texts pass.
  if (single) {
    const uint8_t* present = ReadingCharsetGet().presence();
    if (!present || !present[first]) return nullptr;
  }
  CheckSorted(chunk);
  int c = confidence;
  // With two or more entries in the comb list, such a character gains an eighth: 800 becomes 900,
  // while 900 would become 1012 and is held at 1000.
  if (single && chunk->firstComb && chunk->firstComb->next && ReadingCharsetGet().severalPieces(first)) {
    c += static_cast<uint16_t>(c) / 8;
    if (c > kMaxConfidence) c = kMaxConfidence;
  }
  if (Guess* chain = GuessFindEqual(chunk, text, attributes, c, callerTag, sources, 0)) {
    GuessInsertSorted(chunk, chain);
    return chain;
  }
  Guess* guess = GuessNew();
  if (!guess) return nullptr;
  GuessInit(guess);
  GuessSetConf(guess, c, callerTag, sources);
  if (attributes) {
    guess->attributes[0] = attributes[0];
    guess->attributes[1] = attributes[1];
  }
  GuessSetText(guess, text);
  GuessInsertSorted(chunk, guess);
  return guess;
}

Guess* GuessAddExisting(Schunk* chunk, Guess* guess) {
  // The guess must not be in a list still, or this would cut off what follows it.
  guess->next = nullptr;
  if (Guess* chain = GuessFindEqual(chunk, guess->text, guess->attributes, guess->confidence, 0,
                                    guess->sources, guess->kind)) {
    // The passed record is gone after a merge, so callers must go on with the returned pointer.
    GuessFree(guess);
    GuessInsertSorted(chunk, chain);
    return chain;
  }
  GuessInsertSorted(chunk, guess);
  return guess;
}

void GuessPromote(Schunk* chunk, Guess* guess, int callerTag, uint16_t sources) {
  GuessSetConf(guess, kMaxConfidence, callerTag, sources);
  GuessUnlink(chunk, guess);
  // Linked at the head directly, since a sorted insert would put it behind others already at 1000.
  guess->next = chunk->firstGuess;
  chunk->firstGuess = guess;
}

int GuessPreferOver(Schunk* chunk, Guess* preferred, Guess* rival, int code, int callerTag) {
  if (!preferred) {
    if (rival) {
      // Read before the rival is lowered: a rival at 800 drops to 640 and the new character enters
      // with 800.
      const int rivalConf = rival->confidence;
      const char text[2] = {static_cast<char>(code), 0};
      GuessSetConf(rival, rivalConf * 8 / 10, callerTag, 0);
      GuessAdd(chunk, text, nullptr, rivalConf, callerTag, 0);
      // GuessAdd can refuse the character before it checks the order, so the lowered rival is
      // ranked here.
      GuessResort(chunk);
    }
  } else if (rival && rival->confidence > preferred->confidence) {
    const int rivalConf = rival->confidence;
    // The two do not simply swap: with the rival at 900, the preferred guess rises to 900 and the
    // rival falls to 720. On a tie nothing changes.
    GuessSetConf(preferred, rivalConf, callerTag, 0);
    GuessSetConf(rival, rivalConf * 8 / 10, callerTag, 0);
    GuessResort(chunk);
  }
  return SchunkBestConf(chunk);
}

void GuessRemoveKind(Schunk* chunk, uint16_t mask) {
  for (Guess** link = &chunk->firstGuess; *link;) {
    Guess* g = *link;
    // One shared bit is enough for removal. The link stays put afterwards, as it already leads to
    // the following entry.
    if (g->kind & mask) {
      *link = g->next;
      GuessFree(g);
    } else {
      link = &g->next;
    }
  }
}

Guess* GuessFindText(const Schunk* chunk, const char* text) {
  char stored[kGuessTextBytes];
  StoredText(text, stored);
  for (Guess* g = chunk->firstGuess; g; g = g->next)
    if (std::memcmp(g->text, stored, kGuessTextBytes) == 0) return g;
  return nullptr;
}

int SchunkBestConf(const Schunk* chunk) {
  // Reads only the head, so the answer is the best confidence only while the list is sorted.
  return chunk && chunk->firstGuess ? chunk->firstGuess->confidence : 0;
}

int GuessCount(const Schunk* chunk, int limit) {
  int n = 0;
  // The limit also bounds the walk; zero or less gives 0.
  for (const Guess* g = chunk->firstGuess; g && n < limit; g = g->next) ++n;
  return n;
}

}  // namespace tvk
