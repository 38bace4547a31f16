// The script of a finished word: whether its readings can be read in the
// code page's own script, as Latin, or both, and the choice between the
// two by the word's neighbour when both are possible.
#pragma once

namespace tvk {

struct WordChunk;

// kPipeOwnScript when every chunk has a reading without foreign
// Latin letters, kPipeLatin when every chunk has one of foreign Latin
// letters only (and no digit); Cyrillic words that mix look-alikes of
// Latin small and capital letters are not Latin.
void WordScriptFlags(WordChunk* word);
// A word readable both ways follows its previous (else next) neighbour:
// Latin when that one is Latin only, else its own script; in the Cyrillic
// and Greek code pages a word readable in its own script only takes it. The first later reading of
// the chosen script moves to the front of each chunk that needs it.
void WordScriptResolve(WordChunk* word);

}  // namespace tvk
