// What the document producer reads of the recognised page: a source of
// finished words, zone by zone and line by line, and the fields of each
// word, its chunks, their best readings and its text line. Text
// recognition supplies the source; until it does, the producer's default
// source ends at once.
#pragma once

#include <cstdint>

#include "records/chunk_flag_bits.h"
#include "records/word_flag_bits.h"
#include "records/word_pipe_bits.h"

namespace tvk {

// Statuses of NextWord.
enum WordSourceStatus : int {
  kWordReady = 0,
  kWordLineEnd = -3,
  kWordZoneEmpty = -5,
  kWordInputEnd = -6,
  kWordAborted = -7,
  kWordPartEnd = -8,
};

// Reading kind bits the producer reads.
enum ReadingKindBits : uint32_t {
  kReadingStyleS = 0x2,
  kReadingStyleB = 0x4,
  kReadingNoBaseline = 0x4 | 0x10,
};

// Chunk and lexicon bits the producer reads.
enum ProducerWordBits : uint32_t {
  kLexDotted = 0x1,
  kLexValueTwo = 0x400000,
  kLexValueOne = 0x200000,
};

// The best reading of a chunk: its characters and confidence (0..1000).
struct WordReading {
  const uint8_t* text;
  int32_t length;
  int32_t confidence;
  uint32_t kind;
};

// One candidate character: its box in page pixels and best reading (null
// when it has none).
struct WordChunkView {
  int16_t top, bottom, left, right;
  uint32_t flags;
  const WordReading* best;
};

// The text line of a word, valid until the source ends the line.
struct TextLineView {
  int16_t top, bottom, left, right;
  int32_t estimateEntries;  // entries of the line's reference-line estimate
  int32_t estimateSlope;    // its slope, columns per row of rise
};

// One finished word.
struct ProducerWord {
  int16_t top, bottom, left, right;  // page pixels, inclusive
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  uint16_t fontId;
  uint32_t pipelineFlags;
  uint16_t wordFlags;
  uint16_t zoneId;
  int16_t baseline;
  uint32_t lexResult;
  uint16_t lexResult2;
  uint16_t wordValue;
  int32_t underlineRef;
  const WordChunkView* chunks;
  int32_t chunkCount;
  const TextLineView* line;  // null when none
};

// A font of the page as the producer sends it ('f'): sizes in points,
// pitch in 1/25400 inch, the three height means in 1/254 inch.
struct FontView {
  char family[20];  // "T" serif, "H" sans, "C" fixed pitch
  int32_t pointSize;
  int32_t widthPercent;
  int32_t pitch;
  int32_t metric[3];
  bool bold, italic, serif, fixedPitch;
};

class WordSource {
 public:
  virtual ~WordSource() = default;
  // The next word and its zone id (0), or a status: -3 after the last word
  // of a line, -5 for a zone without (more) words (its id in zone), -6,
  // -7 or -8 at the end. The word stays the source's.
  virtual int NextWord(ProducerWord** word, int* zone) = 0;
  // The producer is done with the word.
  virtual void Release(ProducerWord* word) = 0;
  // The baseline row of the line's estimate at column x: the weight of
  // the entry used (0 when none), the row through y.
  virtual int BaselineAt(const TextLineView& line, int x, int* y) = 0;
  // Settles the page's font attributes from what its words measured; run
  // before fonts are read. The default source has no fonts.
  virtual void FontsFinish() {}
  // The font with this id: false when the page has no such font.
  virtual bool FontGet(int /*id*/, FontView* /*font*/) { return false; }
};

// The source the producer pulls from; null restores the default source,
// which ends at once (-6). The caller keeps ownership.
void PlyxWordSourceSet(WordSource* source);

}  // namespace tvk
