// Test-only stand-in for the word and raw-line records of word reading,
// with the fields and calls the word stream uses; removed once word reading
// is merged.
#pragma once

#include <cstdint>

#include "recog/spacing_rec.h"
#include "tvk/chunk.h"
#include "tvk/row_span.h"
#include "tvk/types.h"

namespace tvk {

// Declares the records and calls that the word stream shares with its word source. A source hands
// out words through WordNext, and each word carries its chunks and readings and points at the raw
// line it belongs to. Words of one line are linked through next and previous, while the bufferNext
// and bufferPrevious links hold the same records in a second, separate list.
struct TextLine;

enum WordFlagBits : uint16_t { kWordDottedLeader = 0x100 };
enum WordPipeBits : uint32_t { kPipeChunked = 0x1, kPipeFont = 0x8, kPipeUnreleased = 0x100 };

struct WordChunk {
  Box box;
  WordChunk* next;
  // A word can be in both lists at once, so code that frees a word must take it out of both.
  WordChunk* previous;
  WordChunk* bufferNext;
  WordChunk* bufferPrevious;
  TextLine* line;
  Fragment* fragments;
  uint16_t fontId;
  uint32_t dictionaryStamp;
  uint32_t pipelineFlags;
  uint16_t recheckLine;
  int16_t serial;
  uint16_t wordFlags;
  uint16_t zoneId;
  uint16_t lexiconCode;
  uint8_t state, passCount;
  int16_t baseline;
  Schunk* chunks;
  uint8_t splitJoin[2];
  uint32_t lexiconResult;
  uint16_t lexiconFlags;
  uintptr_t rule;
};

struct LineMeasures {
  uint8_t computed;
  int32_t referenceHeight, measureM, heightMeasure, referenceY;
};

enum LineFlagBits : uint16_t { kLineFromBlock = 2 };

struct TextLine {
  TextLine* next;
  TextLine* previous;
  WordChunk* firstWord;
  WordChunk* lastWord;
  void* estimate;
  Box box;
  uint16_t flags;
  uint16_t zoneId;
  LineMeasures measures;
  SpacingRec spacing;
};

// The values are all negative, which leaves 0 free to mean that WordNext delivered a word.
enum LineSourceStatus : int {
  kSourceRetry = -1,
  kSourceZoneEnd = -4,
  kSourceEnd = -6,
  kSourcePartEnd = -8,
};

WordChunk* WordNew();
void WordFree(WordChunk* word);
void WordUnlink(WordChunk* word);
void WordChunksFree(WordChunk* word);
void LineFree(TextLine* line);
TextLine* LineNewForWord(WordChunk* word);
int WordMaxBottom();
int WordNext(WordChunk** word, void* sourceArgument);
int WordZonePending(uint16_t zone, int row);
int LineBuildFromMeasures(Fragment* chain, int noResplit, const LineMeasures* measures);

}  // namespace tvk
