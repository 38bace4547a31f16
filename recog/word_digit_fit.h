// Letters read for the digits they look like where digits fit around
// them: a chunk of a number in an unfamiliar face often reads a letter
// first ("S" for 3, "D" for 0, "B" for 8) with its digit close below.
#pragma once

#include <vector>

#include "records/chunk.h"

namespace tvk {

// A word the lexicon did not find whose letters and digits all offer
// digits, two read as letters or one beside a digit, reads as digits when
// it stands alone on its line or a word beside it on the line reads as a
// number. 1 when it changed.
int WordDigitsFitNeighbours(WordChunk* word);
// A word alone on its line, found by the lexicon, whose chunks all read
// letters or digits and offer digits, reads as digits when one of its
// small letters (no ascender, no descender: "o", "s") stands as tall as
// its tallest capital, digit or tall letter: "Boo" and "Sos" drawn that
// tall are 300 and 808. 1 when it changed.
int WordLoneDigitShape(WordChunk* word);
// Within a word: a run of letters and digits whose chunks all offer digits
// (two read as letters, or one beside a digit) reads as digits when one
// number mark (, . : / -) parts it from a run of digits ("BBB-0123",
// "6:O5"; "I-95" stays). The number of runs changed.
int WordDigitRunsBeside(const std::vector<Schunk*>& chunks);

}  // namespace tvk
