/*
 * Keeps the readings of a chunk as a singly linked list sorted by falling confidence, and builds
 * drawn chunks to hang them on. Changing a confidence does not move a guess, so the code here
 * unlinks it, sets the number and inserts it again. The list owns its guesses: GuessAdd allocates
 * them, and a TestChunk deletes what is left when it goes. A TestChunk also points into itself,
 * from chunk to comb to fragment to spans, so a plain copy would refer back to the original.
 */
#include "tests/refs/guess_fakes.h"

#include <algorithm>
#include <cstring>

namespace tvk {

namespace {

// Passes over equal confidences, so among ties the guess inserted first stays ahead.
void InsertSorted(Schunk* chunk, Guess* g) {
  Guess** link = &chunk->firstGuess;
  while (*link && (*link)->confidence >= g->confidence) link = &(*link)->next;
  g->next = *link;
  *link = g;
}

}  // namespace

// Returns the guess before the unlinked one, or null if it was the first. The guess is not freed;
// the caller has to insert it again or free it.
Guess* GuessUnlink(Schunk* chunk, Guess* guess) {
  Guess* previous = nullptr;
  for (Guess** link = &chunk->firstGuess; *link; previous = *link, link = &(*link)->next)
    if (*link == guess) {
      *link = guess->next;
      guess->next = nullptr;
      break;
    }
  return previous;
}

void GuessFree(Guess* guess) { delete guess; }

void GuessSetConf(Guess* guess, int confidence, int, uint16_t sources) {
  // Clamped to 0 to 1000 before the cast, as a negative value would wrap to a large unsigned one.
  guess->confidence = static_cast<uint16_t>(confidence < 0 ? 0 : confidence > 1000 ? 1000 : confidence);
  guess->sources |= sources;
}

int GuessIsSingle(const Guess* guess) { return guess->text[0] && !guess->text[1] ? 1 : 0; }

Guess* GuessAddExisting(Schunk* chunk, Guess* g) {
  for (Guess* r = chunk->firstGuess; r; r = r->next)
    if (!std::strcmp(r->text, g->text) && r->attributes[0] == g->attributes[0] &&
        r->attributes[1] == g->attributes[1]) {
      const int a = r->confidence, b = g->confidence;
      GuessUnlink(chunk, r);
      // A source bit not seen before makes the two count as independent support: 600 and 500 give
      // 1100 - 300 = 800. Without one the higher confidence stands.
      GuessSetConf(r, (g->sources & ~r->sources) ? a + b - a * b / 1000 : (a > b ? a : b), 0, g->sources);
      // The guess passed in is gone after a merge, so callers must go on with the returned
      // pointer.
      delete g;
      InsertSorted(chunk, r);
      return r;
    }
  InsertSorted(chunk, g);
  return g;
}

Guess* GuessAdd(Schunk* chunk, const char* text, const uint8_t* attributes, int confidence, int,
                uint16_t sources) {
  Guess* g = new Guess{};
  // The new guess starts zeroed and the last byte is never written, so a text that is too long is
  // cut but still terminated.
  std::strncpy(g->text, text, kGuessTextBytes - 1);
  if (attributes) std::memcpy(g->attributes, attributes, 2);
  g->confidence = static_cast<uint16_t>(confidence);
  g->sources = sources;
  return GuessAddExisting(chunk, g);
}

int SchunkBestConf(const Schunk* chunk) { return chunk->firstGuess ? chunk->firstGuess->confidence : 0; }

int GuessPreferOver(Schunk* chunk, Guess* preferred, Guess* rival, int code, int callerTag) {
  if (!preferred) {
    if (rival) {
      // Saved before the rival drops to eight tenths, because the added reading takes the old
      // value: 700 gives 700 and 560.
      const int rivalConf = rival->confidence;
      const char text[2] = {static_cast<char>(code), 0};
      GuessUnlink(chunk, rival);
      GuessSetConf(rival, rivalConf * 8 / 10, callerTag, 0);
      InsertSorted(chunk, rival);
      GuessAdd(chunk, text, nullptr, rivalConf, callerTag, 0);
    }
  } else if (rival && rival->confidence > preferred->confidence) {
    const int rivalConf = rival->confidence;
    GuessUnlink(chunk, preferred);
    GuessUnlink(chunk, rival);
    GuessSetConf(preferred, rivalConf, callerTag, 0);
    GuessSetConf(rival, rivalConf * 8 / 10, callerTag, 0);
    InsertSorted(chunk, preferred);
    InsertSorted(chunk, rival);
  }
  return SchunkBestConf(chunk);
}

namespace fakes {

TestChunk::TestChunk(int width, int height, int members, int loops) {
  chunk.box = {100, static_cast<int16_t>(100 + height - 1), 50, static_cast<int16_t>(50 + width - 1)};
  chunk.memberCount = static_cast<int16_t>(members);
  fragment.loops = static_cast<uint16_t>(loops);
  comb.fragment = &fragment;
  chunk.firstComb = &comb;
}

TestChunk::~TestChunk() {
  while (Guess* g = chunk.firstGuess) {
    chunk.firstGuess = g->next;
    delete g;
  }
}

Guess* TestChunk::Add(const char* text, int confidence, uint16_t sources) {
  return GuessAdd(&chunk, text, nullptr, confidence, 0, sources);
}

void TestChunk::Draw(const std::vector<std::string>& rows) {
  const int top = chunk.box.top, left = chunk.box.left;
  int right = left;
  spans.clear();
  for (size_t y = 0; y < rows.size(); ++y) {
    const size_t a = rows[y].find('#'), b = rows[y].rfind('#');
    if (a == std::string::npos) continue;
    spans.push_back({0, static_cast<int16_t>(top + y), static_cast<int16_t>(left + a),
                     static_cast<int16_t>(left + b)});
    right = std::max(right, static_cast<int>(left + b));
  }
  // Each link is the XOR of both neighbours' addresses, with 0 beyond either end. This waits until
  // all spans are stored, since a growing vector could move them.
  for (size_t i = 0; i < spans.size(); ++i)
    spans[i].link = (i ? reinterpret_cast<uintptr_t>(&spans[i - 1]) : 0) ^
                    (i + 1 < spans.size() ? reinterpret_cast<uintptr_t>(&spans[i + 1]) : 0);
  fragment.firstSpan = spans.empty() ? nullptr : &spans.front();
  fragment.lastSpan = spans.empty() ? nullptr : &spans.back();
  chunk.box.bottom = static_cast<int16_t>(top + rows.size() - 1);
  chunk.box.right = static_cast<int16_t>(right);
  chunk.memberCount = 1;
}

std::vector<std::string> TestChunk::Readings() const {
  std::vector<std::string> out;
  for (const Guess* g = chunk.firstGuess; g; g = g->next)
    out.push_back(std::string(g->text) + ":" + std::to_string(g->confidence));
  return out;
}

}  // namespace fakes
}  // namespace tvk
