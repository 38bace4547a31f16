// The word flags of a word (WordChunk::wordFlags): the OR of its
// fragments' status words, plus what the steps mark. Each bit has one name
// here; where a stage reads a bit its own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum WordFlagBits : uint16_t {
  // A drop capital: its line's middle row is the line's top, and line
  // assembly marks its pipeline flags so.
  kWordDropCapital = 0x4,
  // The word holds a fragment of large print.
  kWordLargeFragment = 0x40,
  // Noise: the word is a lone speck.
  kWordSpeck = 0x80,
  // A dotted leader (a candidate for a row of repeated marks); the lexicon
  // check verifies such a word without a search.
  kWordDottedLeader = 0x100,
  // The word lies near large print.
  kWordNearLarge = 0x200,
  // The reference-line step joined a raised or lowered word of letters
  // into it (or it into a neighbour); a later join takes its height less
  // a quarter.
  kWordProfileJoined = 0x400,
  // Joins: the word was marked as a leader of repeated marks.
  kWordLeaderMarked = 0x800,
  // An underline runs under the word.
  kWordUnderlined = 0x1000,
  // The word came out of a split.
  kWordSplit = 0x2000,
  // The word lies outside its line's rows. The font step gives such a
  // word the font of size-filtered words (font 1).
  kWordOutsideRows = 0x4000,
  // Not yet chunked (cleared when chunked); the lexicon check sets it on a
  // word whose chunks it marked, and the stream then reads it again.
  kWordUnchunked = 0x8000,
};

}  // namespace tvk
