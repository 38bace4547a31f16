// Letters read for the digits they look like where digits fit around
// them: a chunk of a number in an unfamiliar face often reads a letter
// first ("S" for 3, "D" for 0, "B" for 8) with its digit close below.
#pragma once

#include <vector>

#include "records/chunk.h"

namespace tvk {

// Whether the chunk's best reading is letters or digits and is digits, or
// a reading of one digit comes within 100 of it.
bool ChunkOffersDigit(const Schunk* chunk);
// A word the lexicon did not find whose letters and digits all offer
// digits, two read as letters or one beside a digit, reads as digits when
// it stands alone on its line or a word beside it on the line reads as a
// number. 1 when it changed.
int WordDigitsFitNeighbours(WordChunk* word);
// Within a word: a run of letters and digits whose chunks all offer digits
// (two read as letters, or one beside a digit) reads as digits when one
// number mark (, . : / -) parts it from a run of digits ("BBB-0123",
// "6:O5"; "I-95" stays). The number of runs changed.
int WordDigitRunsBeside(const std::vector<Schunk*>& chunks);

}  // namespace tvk
