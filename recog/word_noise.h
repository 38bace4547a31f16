// The noise-word test at the end of the split-and-join step: specks,
// smudges and marks that line building took for a word are made literal
// (every chunk reads the placeholder at confidence 1000 and the word is
// finished), while list marks (bullets, dashes, single letters at the start
// of a list line) are recognised and kept.
#pragma once

namespace tvk {

struct Guess;
struct WordChunk;

// 1 when the word is noise; a kept word gets kWordLargeFragment.
int WordNoiseTest(WordChunk* word, int mode);
// Every chunk gets the placeholder reading first (confidence 1000) and the
// pipeline flags of the finished steps (kPipeChunked, kPipeLexChecked,
// kPipeRefSettled, kPipeFont, kPipeSplitJoin, kPipeLexFound, kPipeFinal); the neighbours lose "next to a
// large fragment" unless their other neighbour still justifies it.
void WordMakeLiteral(WordChunk* word);
// 1 when the word's one-character reading (kClassListMark or kClassStandalone) is a list mark
// that stays.
int WordListMark(WordChunk* word, const Guess* reading);
// The smallest height and width a real word of the word's line may have.
void WordMinSize(const WordChunk* word, int* height, int* width);

}  // namespace tvk
