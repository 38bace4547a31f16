// Joining words of one line: the pair join (neighbour links, chunk lists,
// box and word flags), its finishing forms (the style of the joined word is
// found again, or the font of the word with more chunks is kept) and the
// absorption of the joined words' fragments, after which they are freed.
#pragma once

#include "records/chunk.h"

namespace tvk {

// a takes b: b leaves the line (a gets b's outer neighbour), the chunk
// lists are concatenated in column order when both words have chunks and
// freed when only one has, the box is the union, the word flags the OR.
// b keeps its fragments and record; a == b or null words do nothing.
void WordJoinPair(WordChunk* a, WordChunk* b);
// The pair join of a line neighbour: a loses its font (kPipeFont,
// font id, style votes) and takes b's fragments; b is freed.
void WordJoinWithNeighbour(WordChunk* a, WordChunk* b);
// The pair join keeping the font of the word with more chunks (when it has
// one); a takes b's fragments and b is freed.
void WordJoinKeepFont(WordChunk* a, WordChunk* b);
// a takes the fragments and word flags of the n words, which lose their
// chunks and are freed (they have left the line already or leave it now).
void WordJoinAbsorb(WordChunk* a, WordChunk* const* words, int n);
// A joined word's style is found again: kPipeFont, the font id and
// the two split-and-join votes are cleared.
void WordJoinFinish(WordChunk* a);

}  // namespace tvk
