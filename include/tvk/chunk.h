// Records of text recognition that the character classifiers read and
// fill: a chunk (a candidate character made of member fragments), its
// member links, the line statistics of its word, and the page values the
// classifiers consult. Only the fields other layers rely on are defined.
#pragma once

#include <cstdint>

#include "tvk/row_span.h"
#include "tvk/types.h"

namespace tvk {

struct CharLabelImage;
struct Guess;

// Member link of a chunk.
struct Comb {
  Comb* next;
  Fragment* fragment;
};

struct Schunk {
  Schunk* next;
  void* gridTemplate;     // coarse-grid template, built on demand
  Box box;
  uint32_t flags;
  CharLabelImage* image;  // label image, none until rendered
  int16_t memberCount;
  uint32_t pixelCount;    // written when the label image is rendered
  Comb* firstComb;
  Guess* firstGuess;      // kept best first
  uint16_t tag;
};

// The spacing statistics of a text line that the template classifier reads.
struct TextLine {
  int32_t height;        // height measure H, the line's spacing height
  int32_t secondHeight;  // compared with H / 2.5
  int32_t statsFlag;     // the value 1 counts
};

// Zone kind that counts as big text for the template classifier.
inline constexpr int16_t kZoneKindBigText = 3;

struct WordChunk {
  Box box;
  TextLine* line;   // the owning line, none for a chunk built on the fly
  int16_t zoneKind; // kind value of the word's zone record
};

// Page values kept by text recognition.
struct PageValues {
  int32_t xResolution = 300, yResolution = 300;
  int32_t smallTextHeight = 0;  // compared with line heights
  int32_t minCharHeight = 0;    // the classifiers use at least 6
  int32_t pageHeight = 0;
};

}  // namespace tvk
