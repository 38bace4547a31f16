// Inside the lexicon data: the loaded lexicons by id, the engine-wide word
// list, and the per-region lexicon sets that word checks search. Only
// lang/ and the lexicon tests include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lang/lexicon.h"

namespace tvk {

inline constexpr int32_t kLexShape = 48;
inline constexpr int32_t kLexAtSign = 12;  // the last lexicon of a language file
inline constexpr int32_t kLexCyrillicEnglish = 47;

// The loaded lexicons in id order (cursor and id).
struct LexEntry {
  int32_t id;
  LexCursor* cursor;
};
std::vector<LexEntry> LexLoadedList();
// The cursor of lexicon id, or null.
LexCursor* LexCursorFind(int32_t id);

// True when the word (n bytes) is in the combined word list.
bool WordListFind(const uint8_t* word, size_t n);

// The lexicons a region searches.
struct LexSet {
  uint32_t flags;
  uint32_t modeWord;
  std::vector<int32_t> ids;
  std::vector<LexCursor*> cursors;
};
// The current region's set, null when none.
const LexSet* LexSetCurrent();
// Forgets every cached set (the lexicons they point to change).
void LexSetsDrop();
// The ids a set of this mode word searches for the languages, in order.
std::vector<int32_t> LexSetIds(uint32_t modeWord, const int32_t* languages, int count);

}  // namespace tvk
