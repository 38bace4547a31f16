// The word stream and the word pipeline: every word read from the word
// source runs through an eight-row table of steps (chunking, reference
// lines, split and join, the half-turn test, the lexicon check, fonts) and
// waits in a look-ahead buffer until the finish gate lets it go or a status
// of the source drains the buffer; finished words go out one per call.
#pragma once

#include <cstdint>

namespace tvk {

struct WordChunk;

// Word states of the stream.
enum WordStreamState : uint8_t {
  kWsReady = 0,
  kWsDeferred = 1,
  kWsFirstPassDone = 2,
  kWsPassLimit = 3,
  kWsJoinedPair = 4,
};

// Engine start: clears the word count and the stream; 0.
int WordPipeInit();
// Per page: frees buffered words and clears the stream state.
void WordPipeReset();
// Per page: pass limit 4, or 5 in the broken-print mode (kSettingImageMode = kImageModeLowResolution).
void WordPipeSetPassLimit();
int WordPipePassLimit();

// 0 with a finished word in *word (the caller's), or a status of the word
// source: -6 (end of input or abort), -8, -1 (spans short, retried).
int WordPipeNextWord(WordChunk** word, void* argument);
// One run of the table over *word in mode 0 (first pass), 1 or 2 (last
// pass): 0 when finished, -1 when the word vanished (or mode 2), else the
// word's new state.
int WordPipeRun(WordChunk** word, int mode);
// The word runs again next, with only kPipeTurnTested of its pipeline flags.
void WordPipeRequestRerun(WordChunk* word);
// Inserts the word into the look-ahead buffer after `after` (head for null).
void WordBufferInsert(WordChunk* after, WordChunk* word);
void WordBufferRemove(WordChunk* word);
// The buffered words in order: the first (null when none) and the one after w.
const WordChunk* WordBufferFirst();
const WordChunk* WordBufferAfter(const WordChunk* w);

}  // namespace tvk
