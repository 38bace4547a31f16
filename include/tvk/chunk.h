// Records of text recognition that every recogniser reads and fills: a
// chunk (a candidate character made of member fragments), its member links
// and its readings, kept best first. The operations on them live in
// recog/chunks.h and recog/guesses.h; recognisers of other folders reach
// them through recog/recog_services.h.
#pragma once

#include <cstdint>

#include "tvk/row_span.h"
#include "tvk/types.h"

namespace tvk {

struct CharLabelImage;

// Member link of a chunk; the comb does not own its fragment.
struct Comb {
  Comb* next;
  Fragment* fragment;
};

inline constexpr int kGuessTextBytes = 6;  // up to 5 characters and a zero

// One reading of a chunk.
struct Guess {
  Guess* next;         // next (not better) reading
  void* entry;         // adaptive-dictionary entry that produced it, or null
  uint16_t matchValue; // stored by the grid matcher with its readings
  uint16_t confidence; // 0..1000
  uint16_t sources;    // recognisers that produced or confirmed the reading
  uint16_t kind;       // mask 6: kinds that never merge; mask 48 cleared on merge
  uint8_t attributes[2];  // 0 none; 1 and 255 are opposite values
  char text[kGuessTextBytes];
};

// Guess kind bits.
enum GuessKindBits : uint16_t {
  kKindNeverMerge = 6,
  kKindClearedOnMerge = 48,
  kKindFiltered = 2048,  // added from a filtered candidate list
};

struct Schunk {
  Schunk* next;           // next chunk of the word, left to right
  void* gridTemplate;     // glyph template of the adaptive dictionary, owned
  Box box;
  uint32_t flags;         // ChunkFlagBits
  CharLabelImage* image;  // owned; null until made
  int16_t memberCount;    // fragments grouped into the chunk
  uint32_t pixelCount;    // black pixels of the members inside the box
  Comb* firstComb;        // members in the order they were added
  Guess* firstGuess;      // descending confidence
  int16_t largestGap;     // widest gap a grouped fragment stood from the chunk
  int16_t strokeWidth;    // typical horizontal stroke thickness
};

// Chunk flag bits the segmentation stages set and test.
enum ChunkFlagBits : uint32_t {
  kChunkCellMode0 = 1,
  kChunkCellMode1 = 2,
  kChunkCellMode2 = 4,
  kChunkCellAnyMode = 7,
  kChunkCutLeftInk = 8,
  kChunkCutRightInk = 16,
  kChunkEvalMode1 = 32,
  kChunkEvalMode2 = 64,
  kChunkJoinNext = 512,
  kChunkJoinPrevious = 1024,
  kChunkKind14Member = 2048,
  kChunkRecheck = 4096,
  kChunkRescoreMode1 = 8192,
  kChunkStacked = 16384,
  kChunkRecognizeOnce = 32768,
  kChunkEvalChosen = 0x10000,
  kChunkPositionChecked = 0x40000,
  kChunkNoGridMatch = 0x80000,
  kChunkLexRecognize = 0x100000,
  kChunkJoinWanted = 0x200000,
  kChunkDoubtful = 0x400000,
};

}  // namespace tvk
