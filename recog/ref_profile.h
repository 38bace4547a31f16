// A word's reference lines measured from its line's reference-line
// estimate rather than from its own readings: for the steps that need the
// lines before (or without) the word's readings settling them.
#pragma once

#include "recog/ref_lines.h"

namespace tvk {

struct Estimate;
struct WordChunk;

// Called with the word and its line's estimate (null without one) before
// the record is built from it.
using ProfileEstimateFn = void (*)(WordChunk* word, Estimate* estimate);

// Builds the record from the first entries of the estimate's baseline,
// x-height, cap and descender lists that were counted at least twice, each
// a band of the entry's row plus and minus 1/16 of the word's height; the
// record is finished and limited like a word's own. 1 when the record has
// a baseline and a cap or x-height band, else 0 (no line or estimate, too
// few counts, an x-height line at or below the baseline).
int WordProfileLines(WordChunk* word, WordRefRecord* record, ProfileEstimateFn callback = nullptr);

}  // namespace tvk
