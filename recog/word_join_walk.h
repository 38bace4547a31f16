// The join walks of the split-and-join step: the line's spacing kind, the
// sides a word may join on, its join limits, the walks that join following
// or preceding words whose gap is a letter space (kept when the lexicon
// accepts the joined word or the gap is small by the line's spacing, and
// undone exactly otherwise), and the leader rows of repeated marks.
#pragma once

#include <cstdint>

namespace tvk {

struct Schunk;
struct TextLine;
struct WordChunk;

// Line kinds stored in the spacing record's pitch kind field.
inline constexpr int16_t kLineKindOrdinary = 10;
inline constexpr int16_t kLineKindSpacedLetters = 11;

// Side mask bits: joining with the previous word (1) or the next (2) is
// forbidden.
inline constexpr int kJoinNoPrevious = 1;
inline constexpr int kJoinNoNext = 2;

struct JoinLimits {
  int16_t wide;         // a join across a wider gap needs the lexicon
  int16_t join;         // a gap up to this joins without further tests
  int16_t digits;       // a gap up to this joins a digit run
  int16_t leader;       // a gap up to this joins leader marks
  int16_t attachLeft;   // 1: punctuation that belongs to the previous word
  int16_t attachRight;  // 1: punctuation that belongs to the next word
};

// Engine start: the leader tolerance from the page's minimum character
// size, the blank reading and the bullet mark cleared; 0.
int WordProcInit();
// Stores the kind of the word's line: spaced letters (11) when every word
// has one chunk, or two chunks and a wider neighbour; else ordinary (10).
void LineSpacingKind(const WordChunk* word);
// The sides the word must not join on (kJoinNoPrevious, kJoinNoNext).
int WordJoinSides(const WordChunk* word);
// The six join limits of the word from its line's spacing record.
void WordJoinLimits(const WordChunk* word, JoinLimits* limits);
// Joins following (preceding) words into the word while their gaps are
// letter spaces; tentative joins that are not kept are undone exactly.
void WordJoinForward(WordChunk* word, JoinLimits* limits, int mode);
void WordJoinBackward(WordChunk* word, JoinLimits* limits, int mode);
// 1 when the word is a row of at least three equal leader marks (with a
// neighbour's facing mark); its chunks then read one mark each.
int WordIsLeader(WordChunk* word);
// The bullet mark the noise test's list-mark test carries between words.
int& WordBulletMark();

}  // namespace tvk
