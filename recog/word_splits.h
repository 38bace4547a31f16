// Splitting a word at word spaces that line building left inside it: the
// gap table of the word's chunks (corrected for overhanging and slanted
// letters), the threshold from which a gap may be a word space, the choice
// of split points, and the tentative split that stays only when enough of
// its pieces are lexicon words (otherwise the word is restored exactly).
#pragma once

#include <cstdint>

namespace tvk {

struct Schunk;
struct WordChunk;

inline constexpr int kGapTableChunks = 120;
inline constexpr int16_t kGapNoPrevious = -9999;
inline constexpr int16_t kGapNoNext = -9998;
inline constexpr int kSplitPointsMax = 16;

// Status flag of a word made by a split; joins leave such words alone.

// Entry i: the gap on the left of the word's i-th chunk; entry 0 the gap to
// the previous word, the entry after the last chunk the gap to the next.
struct GapEntry {
  Schunk* chunk;  // the chunk right of the gap (the next word's first chunk for the last entry)
  int16_t left;   // left edge used for the gap
  int16_t right;  // right edge of this entry's chunk, used by the next entry
  int16_t gap;    // left - previous right - 1, or kGapNoPrevious / kGapNoNext
};

struct GapTable {
  uint16_t count;
  GapEntry entries[kGapTableChunks + 1];
};

// Fills the table for the word's chunks (at most 120 entries of chunks).
void GapTableFill(const WordChunk* word, GapTable* table);
// 1 when more than half of the word's chunks read with attribute byte 2 = 1
// (slanted letters).
int WordAttrMajority(const WordChunk* word);
// The gap width from which a gap of the word may be a word space.
int SplitThreshold(const WordChunk* word);
// Tries the several-gap split, then the single best gap: 1 when the word was
// split (its pieces follow it on the line), 0 when not. *bestGap receives
// the chunk index right of the widest point of a one-point attempt, or -1.
int WordSplit(WordChunk* word, const GapTable& table, int mode, int* bestGap);
// Splits after each of the points (chunks of the word, left to right), verifies
// the pieces and commits or restores the word; count < 0 is a forced try of
// -count points. 1 when committed.
int SplitTry(WordChunk* word, Schunk* const* points, int strong, int count, int mode);

}  // namespace tvk
