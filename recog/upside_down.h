// The half-turn test of the word pipeline (row 4): once per page it decides
// whether the page is printed upright or upside down, line by line, from
// how many confidently read, orientation-telling characters a line's words
// give as they stand and after a half turn. The verdict goes to
// kStateUpsideDownVote: 2 upright, -2 upside down, 0 while undecided.
#pragma once

#include <cstdint>

namespace tvk {

struct WordChunk;

// Per recognition run: the vote cleared; outside image set-up the page
// statistic and the row window (half an inch off the top and bottom of a
// page taller than two inches) are taken for the current page.
void UpDownReset();
// The pipeline step; sets kPipeTurnTested and never replaces the word.
void UpDownTest(WordChunk** word, int mode);
// Orientation-telling characters read with confidence 351 or more, less
// half the unread chunks (never below 0); doubled for a word whose lexicon
// result asks for a second reference step.
int32_t UpDownWordScore(const WordChunk* word);
// Turns the word's box, fragments and row spans by half a turn in place
// (x to xEnd - x, y to yEnd - y); twice with the same ends restores it.
void WordRotate180(WordChunk* word, int xEnd, int yEnd);

// The vote and window as they stand (for the engine's tools and tests).
struct UpDownState {
  int32_t vote;
  int16_t windowTop, windowBottom;
  int32_t pageStat;
};
UpDownState UpDownStateGet();

}  // namespace tvk
