// The candidate list the template classifiers hand to cell re-recognition:
// ranked candidate characters, best first, each a separate MemAlloc block.
#pragma once

#include <cstdint>

namespace tvk {

enum CellCodeBits : uint16_t {
  kCellCodeMask = 0x1FF,  // the character code
  kCellTallForm = 0x4000,
  kCellShortForm = 0x8000,
  kCellKeptBits = 0xF000, // carried over to candidates added for a network
};

struct CellCand {
  CellCand* next;
  uint16_t codeWord;    // CellCodeBits
  uint16_t confidence;  // 0..1000
  uint16_t netTag;      // non-zero once a network has seen the candidate
};

struct CellCandList {
  CellCand* first;
  int16_t relativeHeight;  // the glyph's slant measure, compared by case
};

}  // namespace tvk
