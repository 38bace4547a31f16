/*
 * Builds one chunk that carries its own comb, fragment, row spans and readings, so that a test can
 * hand it to code that walks those records. The constructor links the records, Draw replaces the
 * spans and refits the box, Add puts in readings and Readings prints those still there. The links
 * point into the object itself, so it has to stay where it was built.
 */
#include "tests/refs/test_chunks.h"

#include <algorithm>
#include <cstring>

namespace tvk {

namespace testing_chunks {

TestChunk::TestChunk(int width, int height, int members, int loops) {
  // Both ends of the box are inclusive: a height of 21 gives rows 100 to 120.
  chunk.box = {100, static_cast<int16_t>(100 + height - 1), 50, static_cast<int16_t>(50 + width - 1)};
  chunk.memberCount = static_cast<int16_t>(members);
  fragment.loops = static_cast<uint16_t>(loops);
  comb.fragment = &fragment;
  chunk.firstComb = &comb;
}

TestChunk::~TestChunk() { GuessFreeAll(&chunk); }

Guess* TestChunk::Add(const char* text, int confidence, uint16_t sources) {
  return GuessAdd(&chunk, text, nullptr, confidence, 0, sources);
}

void TestChunk::Draw(const std::vector<std::string>& rows) {
  const int top = chunk.box.top, left = chunk.box.left;
  int right = left;
  spans.clear();
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t a = rows[y].find('#'); a != std::string::npos; a = rows[y].find('#', a)) {
      size_t b = rows[y].find_first_not_of('#', a);
      if (b == std::string::npos) b = rows[y].size();
      spans.push_back({0, static_cast<int16_t>(top + y), static_cast<int16_t>(left + a),
                       static_cast<int16_t>(left + b - 1)});
      right = std::max(right, static_cast<int>(left + b - 1));
      a = b;
    }
  // Each link is the XOR of both neighbours' addresses, zero standing in at the ends. Linking
  // waits until every span is stored, because a growing vector would move them.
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

}  // namespace testing_chunks
}  // namespace tvk
