// Fakes of the word code's reading operations for the tests of the fixes:
// a list kept in descending confidence, equal readings (text and
// attributes) merged, a repeated source keeping the larger confidence and
// a new one confirming (a + b - ab/1000). Remove with recog/words_interim.h.
#pragma once

#include <string>
#include <vector>

#include "recog/words_interim.h"

namespace tvk::fakes {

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
  // Makes the chunk one fragment drawn as rows of '#' (one span per row,
  // from the first '#' to the last); the box follows the drawing.
  void Draw(const std::vector<std::string>& rows);
  // "text:confidence" of every reading, best first.
  std::vector<std::string> Readings() const;
};

}  // namespace tvk::fakes
