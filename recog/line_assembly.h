// Line assembly of finished words on the block road: a word keeps the text
// line its block gave it; the first word of a line that has no estimate yet
// gives the line its reference-line estimate and puts it into its zone's
// list of assembled lines, ordered by middle row. Also the set-aside list
// of fragments, which the word stream turns into a last raw line at the end
// of input.
#pragma once

#include <cstdint>

#include "tvk/row_span.h"

namespace tvk {

struct Estimate;
struct TextLine;
struct WordChunk;

// Places a finished word: 1 when placed, 0 when it vanished (freed).
int LineAddWord(WordChunk* word);
// Block branch of placement: the word's line gets its estimate and enters
// its zone's list. 1, or 0 when no estimate can be had (the word stays in
// its line). A mode-0 refusal falls back to mode 1.
int LinePlaceWord(WordChunk** word, int mode);
// The word's estimate in *estimate (the caller's): 1, or 0 when there is
// none or mode 0 refuses it (fewer than 3 + 3 supporting entries, a word
// taller than 2.5 line heights, or inverted references).
int LineNewFromWord(WordChunk* word, Estimate** estimate, int mode);
// Gives a word without a line a new one, inserts the word's line into its
// zone's list by middle row and lets a line with a weak estimate inherit
// the slope of its nearest neighbour that has a good one.
void LineZoneInsert(WordChunk* word, Estimate* estimate);
// The line gets an estimate when it has none, with the source's slope.
void EstimateInheritSlope(TextLine* line, const Estimate* source);
// Frees the chunks' glyph templates and member links and the word's
// fragments once the word is placed.
void WordReleaseWork(WordChunk* word);
// Frees the word; its line goes too when it has no word left. Answers the
// line when it stays, else null.
TextLine* WordDiscard(WordChunk* word);

// The set-aside fragment list: fragments cut off a word, waiting to be
// read as text again.
void SetAsideAdd(Fragment* chain);
bool SetAsideWaiting();
// The first set-aside fragment (the others follow through next), null when none.
const Fragment* SetAsideFirst();
// Turns the waiting fragments into a last raw line of the word source:
// true when there were any.
bool SetAsideDrain();
// Frees the waiting fragments (page reset).
void SetAsideFree();

}  // namespace tvk
