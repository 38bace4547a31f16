// A word's text table, one entry per character of its chunks' readings,
// and the alignment that puts a table the host confirmed back onto the
// word's chunks: a shortest path through a grid of chunks by characters,
// merging chunks where one group of characters covers several.
#pragma once

#include <cstdint>
#include <vector>

#include "records/chunk.h"

namespace tvk {

// One character of a word's text table. bits: bit 0 the chunk is doubtful;
// bits 1 to 15 the 1-based index of the chunk the character starts (a group
// runs on through entries of index 0 or of the same index).
struct WordTextEntry {
  uint32_t bits;
  uint8_t character;   // kTextNoReading for a chunk without a reading
  uint8_t confidence;  // tenths of the reading's confidence, at most 100
};
using WordTextTable = std::vector<WordTextEntry>;

inline constexpr uint32_t kTextDoubtful = 0x1;
inline constexpr uint8_t kTextNoReading = 2;
inline constexpr uint8_t kTextPlaceholder = 1;

inline int TextEntryIndex(const WordTextEntry& e) { return static_cast<int>((e.bits >> 1) & 0x7FFF); }
inline void TextEntrySetIndex(WordTextEntry& e, int index) {
  e.bits = (e.bits & ~0xFFFEu) | ((static_cast<uint32_t>(index) & 0x7FFF) << 1);
}

// Aligns the table onto the word's chunks; result is the exchange's last
// result code (-1 when none: the alignment then drops the chunks' member
// links, as after an abort). Simple selects the whole-word mode, in which
// the characters may fall anywhere and a step costs by the readings.
// 0 with kPipeLexFound set on the word, -1 when no alignment exists (the
// word keeps its readings) or memory fails.
int WordAlignApply(WordChunk* word, WordTextTable& table, int result, bool simple);

}  // namespace tvk
