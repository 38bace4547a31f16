// Records of text recognition that every recogniser reads and fills: a
// chunk (a candidate character made of member fragments), its member links
// and its readings, kept best first; the word (WordChunk) and the raw or
// assembled text line it belongs to, with the line's spacing record and
// block measures; and the page values the classifiers consult. The
// readings' operations live beside them (guesses.h), those of chunks and
// words in recog/ (chunks.h, words.h); the bit words have a header each.
#pragma once

#include <cstdint>

#include "records/chunk_flag_bits.h"
#include "records/reading_kind_bits.h"
#include "records/reading_source_bits.h"
#include "records/word_flag_bits.h"
#include "records/word_pipe_bits.h"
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
  Guess* next;            // next (not better) reading
  void* entry;            // adaptive-dictionary entry that produced it, or null
  uint16_t matchValue;    // stored by the grid matcher with its readings
  uint16_t confidence;    // 0..1000
  uint16_t sources;       // GuessSourceBits: recognisers that produced or confirmed it
  uint16_t kind;          // GuessKindBits
  uint8_t attributes[2];  // 0 none; 1 and 255 are opposite values
  char text[kGuessTextBytes];
};

struct Schunk {
  Schunk* next;        // next chunk of the word, left to right
  void* gridTemplate;  // glyph template of the adaptive dictionary, owned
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

// ---- Words and lines

enum PitchKind : int16_t { kPitchProportional = 0, kPitchFixed = 1, kPitchUndecided = 2 };

struct SpacingRec {
  int16_t gap;            // typical gap between characters
  int16_t space;          // a gap above it separates words
  int16_t spaceHigh;      // upper edge of the space zone
  int16_t spaceLow;       // lower edge of the space zone
  int16_t width;          // typical character width
  int16_t height;         // typical character height
  int16_t pitchKind;      // PitchKind, until the word pipeline stores a line kind here
  int16_t density;        // ink density of a block line (word builder)
  int16_t widthRaised;    // 1 when the word builder raised the width
  int16_t pitchMeasured;  // PitchKind as measured; a stored line kind leaves it
};

struct TextLine;

struct WordChunk {
  Box box;
  WordChunk* next;  // neighbours in the line, left to right
  WordChunk* previous;
  WordChunk* bufferNext;  // look-ahead buffer of the word stream
  WordChunk* bufferPrevious;
  TextLine* line;       // null when the word has none
  Fragment* fragments;  // ordered by left column
  uint16_t fontId;
  uint32_t dictionaryStamp;
  uint32_t pipelineFlags;  // WordPipeBits
  uint16_t recheckLine;
  int16_t serial;
  uint16_t wordFlags;  // WordFlagBits
  uint16_t zoneId;
  uint16_t lexiconCode;
  uint8_t state, passCount;
  int16_t baseline;
  Schunk* chunks;  // left to right
  uint8_t splitJoin[2];
  uint32_t lexiconResult;
  uint16_t lexiconFlags;
  uintptr_t rule;
  uint16_t confidence;  // lowest calibrated chunk confidence, 0 before the line pass
  // Style bytes the font step gives the word, as a reading's attributes:
  // [0] serif 1 / sans 255, [1] italic 1 / upright 255; 0 undecided.
  uint8_t style[2];
};

// The scalar measures a block line carries (copied from the block's
// statistics): reference height H, m, the height measure and reference row.
struct LineMeasures {
  uint8_t computed;
  int32_t referenceHeight;
  int32_t measureM;
  int32_t heightMeasure;
  int32_t referenceY;
};

// The bits of TextLine::flags.
enum LineFlagBits : uint16_t {
  kLineTurnTested = 0x1,  // the half-turn test has taken the line's votes
  kLineFromBlock = 0x2,   // handed over by block decomposition: joins no queued neighbour
  // The estimate was made by placing a word not yet finished: no word feeds
  // it until a word of the line leaves the pipeline finished.
  kLineEstimatePlaced = 0x4,
};

struct TextLine {
  TextLine* next;  // raw-line queue, by bottom row
  TextLine* previous;
  WordChunk* firstWord;
  WordChunk* lastWord;
  void* estimate;  // reference-line estimate, null for raw lines
  Box box;
  uint16_t flags;  // LineFlagBits
  uint16_t zoneId;
  LineMeasures measures;
  SpacingRec spacing;
  uint16_t serifYes, serifNo;  // serif votes of the line's words' font samples
};

// Zone type that counts as big text for the template classifier.
inline constexpr int16_t kZoneKindBigText = 3;

// Page values kept by text recognition.
struct PageValues {
  int32_t xResolution = 300, yResolution = 300;
  int32_t smallTextHeight = 0;  // compared with line heights
  int32_t minCharHeight = 0;    // the classifiers use at least 6
  int32_t pageHeight = 0;
};

}  // namespace tvk
