// Chunk scoring: decides whether a freshly built chunk's readings are good
// enough or whether it is recognised again as a cell, applies the fixed
// sequence of character fixes and answers the best confidence.
#pragma once

#include "records/chunk.h"

namespace tvk {

struct WordChunk;

// Scores the chunk in mode 0, 1 or 2; singleShape is non-zero when the
// chunk is plausible as one character. Answers the best confidence after
// scoring (0 without readings).
int SchunkScore(WordChunk* word, Schunk* chunk, int mode, int singleShape);
// With two or more readings, removes those more than margin below the best,
// except "c"/"e" readings under a best "c" or "e".
void GuessPruneBelow(Schunk* chunk, int margin);

}  // namespace tvk
