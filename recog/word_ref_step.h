// The word pipeline's reference-line step: measures a word's cap line,
// x-height line, baseline and descender line from its own readings (or,
// in the last mode, from the nearest neighbour on the line whose readings
// settle them) and holds every reading to them.
#pragma once

#include "recog/ref_lines.h"
#include "records/chunk.h"
#include "records/word_pipe_bits.h"

namespace tvk {

// What the record build reads of a word and its line.
RefWordView WordRefView(WordChunk* word);
// Applies the position checks with a settled record and marks the word's
// lines settled; a lexicon-confirmed word whose best readings change loses
// its lexicon result and confirmation.
void WordRefApply(WordChunk* word, int threshold, const WordRefRecord& record);
// Adds an "i" reading, one better than the best, to each stem read "I",
// "l", "1" or "|" that has a separate dot above a gap at x-height; needs a
// record with cap, x-height and baseline samples.
void DotlessIFix(WordChunk* word, const WordRefRecord& record);
// A lone dot clearly smaller than both neighbour words (more than 1.5 and
// less than 3 times its height) but not a speck is read as a bullet, and
// the word is final and confirmed.
void WordDotBullet(WordChunk* word);

}  // namespace tvk
