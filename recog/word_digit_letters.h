// Digits read for the letters they look like in Cyrillic and Greek text:
// the one-letter words "О", "о" (Russian) and "Ο", "ο" (the Greek article)
// are drawn as the digit zero is, and a Russian capital В or О starting a
// word may read as 8 or 0.
#pragma once

namespace tvk {

struct WordChunk;

// Code pages 1251 and 1253: a word of one chunk read as the digit "0",
// whose neighbours read letters and no digit, takes the chunk's first
// reading of a letter of the code page's own script. 1 when it changed.
int WordLoneZeroLetter(WordChunk* word);
// Code page 1251: a word whose first chunk reads one digit and whose other
// chunks, at least three, read small Cyrillic letters only takes the first
// chunk's first reading of a Cyrillic letter (Russian writes a number's
// ending after a hyphen, as "5-й"; Greek sets its ordinals as "5ος", so
// there the digit stays). 1 when it changed.
int WordLeadingDigitLetter(WordChunk* word);

}  // namespace tvk
