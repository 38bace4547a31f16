// Chunks for the tests of the fixes: a box, one member fragment (drawn or
// not) and readings added through the word code's reading operations.
#pragma once

#include <string>
#include <vector>

#include "records/guesses.h"

namespace tvk::testing_chunks {

// A chunk with its own box, members and readings, freed with it.
struct TestChunk {
  Schunk chunk{};
  Fragment fragment{};
  Comb comb{};
  std::vector<RowSpan> spans;
  TestChunk(int width, int height, int members, int loops);
  ~TestChunk();
  TestChunk(const TestChunk&) = delete;
  TestChunk& operator=(const TestChunk&) = delete;
  Guess* Add(const char* text, int confidence, uint16_t sources = 1);
  // Makes the chunk one fragment drawn as rows of '#' (one span per run);
  // the box follows the drawing.
  void Draw(const std::vector<std::string>& rows);
  // "text:confidence" of every reading, best first.
  std::vector<std::string> Readings() const;
};

}  // namespace tvk::testing_chunks
