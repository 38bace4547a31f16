// A lone "0" among words of letters: in the Cyrillic and Greek code pages
// the one-letter words "О", "о" (Russian) and "Ο", "ο" (the Greek article)
// are drawn as the digit is, and no word stands alone as that digit there.
#pragma once

namespace tvk {

struct WordChunk;

// Code pages 1251 and 1253: a word of one chunk read as the digit "0",
// whose neighbours read letters and no digit, takes the chunk's first
// reading of a letter of the code page's own script. 1 when it changed.
int WordLoneZeroLetter(WordChunk* word);

}  // namespace tvk
