// Words and raw lines: the WordChunk record of one word from its first cut
// until the document takes it, the raw lines (TextLine) that first group a
// block's words, the queue of raw lines ordered by bottom row, the word
// source WordNext, the three-word cursors over words and chunks, and the
// joins of two words. Records come from the "wordchunk" and "textline"
// pools; allocation failures answer null.
#pragma once

#include <cstdint>

#include "records/chunk.h"
#include "records/word_flag_bits.h"
#include "records/word_pipe_bits.h"
#include "tvk/row_span.h"
#include "tvk/types.h"

namespace tvk {

// Fatal error raised on a word record the pipeline cannot use: a split
// point without its source flag, or a host exchange that cannot be written
// or answered.
inline constexpr int kErrWordRecord = 1004;

// ---- Pools and records

// Creates the "wordchunk" and "textline" pools (engine start); 0.
int WordPoolInit();
// A zeroed word, null when memory fails.
WordChunk* WordNew();
// A new word holding the chain: zone id from its first fragment, pipeline
// flags kPipeUnreleased.
WordChunk* WordNewForFragments(Fragment* fragments);
// Unlinks the word, frees its fragments and chunks, then the record.
void WordFree(WordChunk* word);
// Removes the word from its line and clears its neighbour links.
void WordUnlink(WordChunk* word);
// Clears the word source's current word when it is this word.
void WordForgetCurrent(WordChunk* word);
// The word source's current word becomes `by` when it is `word` (a join
// that absorbs the next word to deliver hands on its successor).
void WordCurrentReplace(WordChunk* word, WordChunk* by);
void WordChunksFree(WordChunk* word);
Schunk* WordFirstChunk(const WordChunk* word);
// Chunks of the word, at most 101 counted.
int WordChunkCount(const WordChunk* word);
int WordFragmentCount(const WordChunk* word);
// A zeroed raw line whose first and last word is the word, null on failure.
TextLine* LineNewForWord(WordChunk* word);
// Frees the line and its words.
void LineFree(TextLine* line);

// ---- Cursors: {previous, current, owner}

// Stepping: with a current element, previous becomes it and current its
// successor; with only previous (after a removal), current becomes
// previous's successor; with neither, the owner's first element.
template <class Element, class Owner>
struct ListCursor {
  Element* previous;
  Element* current;
  Owner* owner;
};
using WordCursor = ListCursor<WordChunk, TextLine>;
using ChunkListCursor = ListCursor<Schunk, WordChunk>;

template <class Element, class Owner>
Element* CursorStep(ListCursor<Element, Owner>* c, Element* ownerFirst) {
  if (c->current) {
    c->previous = c->current;
    c->current = c->current->next;
  } else {
    c->current = c->previous ? c->previous->next : ownerFirst;
  }
  return c->current;
}

// The next word of the owner line; null at the end.
WordChunk* WordIterNext(WordCursor* cursor);
// Detaches the current word from the owner (which keeps its first and last
// right) and answers it; the next step yields its successor.
WordChunk* WordIterRemove(WordCursor* cursor);
Schunk* ChunkIterNext(ChunkListCursor* cursor);
Schunk* ChunkIterDetach(ChunkListCursor* cursor);

// ---- The word source

// Statuses of the line source.
enum LineSourceStatus : int {
  kLineSourceRetry = -1,
  kLineSourceZoneEnd = -4,
  kLineSourceEnd = -6,
  kLineSourcePartEnd = -8,
};
// The line source the word source asks when its queue is empty: 0 after it
// built lines (LineBuildFromSegment), or one of the statuses above.
using LineSourceFn = int (*)(void* argument);
void WordSourceSet(LineSourceFn source, void* argument);
// Hands out the next word in *word: 0, or a status of the line source.
int WordNext(WordChunk** word, void* sourceArgument);
// The next raw line in *line: 0, or a status of the line source.
int WordIterNextLine(TextLine** line, void* sourceArgument);
// A raw line inside a held box: its fragments go to the held list, its
// words and the line are freed; true. False otherwise.
bool LineHeldTest(TextLine* line);
// Per page: line count 0.
void WordIterPageInit();
// Per run: clears the current word, the queue and every count; frees queued lines.
void WordIterReset();
// The lowest word bottom handed out.
int WordMaxBottom();
// 1 while the zone's lines are not complete down to the row, or a word of
// the zone still waiting (current line or queue) starts above it; else 0.
int WordZonePending(uint16_t zone, int row);
// Queued raw lines, front first (for tools and tests).
TextLine* LineQueueHead();

// ---- Raw lines

// Builds a raw line of words from a chain ordered by left column and queues
// it; takes the chain in every case. 0, or -1 after freeing the chain when
// no record can be had.
int LineBuildFromMeasures(Fragment* chain, int noResplit, const LineMeasures* measures);
// Cuts the line's one word into words at word spaces and dotted leaders.
void LineSplitWords(TextLine* line);
// Joins the line's words back into one (fragment chains concatenated).
void LineUnsplit(TextLine* line);
// Finds a dotted leader in the chain: its first fragment and box, or null.
Fragment* DotLeaderFind(Fragment* fragments, Box* box);
void LineQueueInsert(TextLine* line);

// ---- Joins

// a takes b: box union, fragments merged by left column, pipeline flags
// ORed (kPipeFont only when both had it), word flags ORed; a's chunks and b are
// freed. a == b is fatal error 1001.
void WordMerge(WordChunk* a, WordChunk* b);

}  // namespace tvk
