// Lexicon and case fixes of a word about to be released: substitutions
// that the lexicon confirms (a letter moved across a chunk boundary, "v"
// read as "y", "l" as "1", a foreign letter read as its base letter) and, failing
// those, the case and digit votes within runs of letters and digits and
// the Greek accent and capital fixes. A best reading changes only by moving another reading
// of its chunk to the front, or by adding one that the lexicon confirms.
#pragma once

#include <cstdint>

#include "records/chunk.h"

namespace tvk {

// All fixes of the word, in order; nothing when kSettingFullRecognition is 0.
void WordLexFixes(WordChunk* word);
// Code page 1253: every upper-case letter of a word of two or more chunks
// that has a group code reads as that code (capitals drop their accents).
// 1 when a reading changed.
int WordGreekUpperMap(WordChunk* word);
// Code page 1253: joins the first stand-alone accent of a word that starts
// with one to the letter after it (1; the letter's chunk is freed) or, at
// the word's end, to the next word's first letter (2; the accent's chunk is
// freed). 0 when nothing was joined.
int WordGreekAccentJoin(WordChunk* word);
// A word the lexicon found through the plain letter of an "i" whose dot
// broke in two or smeared ("mornïng", "mornîng"), or of any mark read below
// a sure confidence (a speck over the letter: "Ruleš", "wíth"): each such
// letter reads plain where the lexicon confirms it, as the accent fix of a
// word it did not find does; marks read sure ("façade", "bahía") stay. 1
// when the last letter tried stayed plain.
int WordForeignMarkFix(WordChunk* word);
// The case and digit votes alone; nothing when a chunk has no reading.
void WordCaseFixes(WordChunk* word);
// 1 when the best reading is of the class afterwards: a later reading of
// the class moves to the front with the best confidence (with a lexicon
// active, not a mere case change of a letter read at 501 or more). A digit
// moved to the front goes to the digit network, which settles which digit
// it is (an unfamiliar face's 5 may read "B", then "6" before "5").
int ChunkPreferClass(uint32_t mask, Schunk* chunk);
// 1 when the best reading's characters are all of the class and no reading
// outside it comes within 200 of its confidence.
int ChunkHasClass(const Schunk* chunk, uint32_t mask);

}  // namespace tvk
