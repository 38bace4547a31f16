// Word chunking in mode 0: a word's fragments are grouped greedily, left to
// right, into chunks of up to five consecutive fragments; each chunk is
// scored at once, weak groups are retried shorter, and chunks that ask for
// it (join flags) are joined with their neighbours. Rows of repeated marks
// collapse to one chunk.
#pragma once

#include <cstdint>

#include "records/chunk.h"

namespace tvk {

struct Fragment;
struct WordChunk;

// The grouping cursor of one greedy pass.
struct ChunkCursor {
  Fragment* first;  // first fragment of the chunk being built
  Fragment* last;   // last fragment taken into it
  int count;
  int maxWidth;
  int maxGap;  // negative: the fragments must overlap by that much
};

// The pipeline step: chunks the word in *slot greedily in mode 0, or in
// mode 1 when it has no chunks yet; otherwise hands a doubtful word to the
// chunking evaluator.
void ChunkWord(WordChunk** slot, int mode);
// Whether mode 1 hands the word to the chunking evaluator (always in mode
// 2): some chunk is unread or very weak, or two weak chunks stand together,
// and no chunk waits for a join or a lexicon re-read.
bool ChunkUseEvaluatorTest(const WordChunk* word, int mode);
// Whether the chunk is far wider than its single-letter reading can be: a
// narrow or small letter standing over more than its share of the
// line's typical character width (touching letters read as one).
bool SchunkTooWideForReading(const Schunk* chunk, int typicalWidth);
// The repair pass of mode 1 when the evaluator is not used: on lines of
// thin strokes, marks that belong to a neighbour are joined with it; chunks
// that want a join with a neighbour are joined, other doubted chunks (read
// again, grid-missed or marked by the lexicon) are scored again.
void ChunkReview(WordChunk* word, int mode);
// Joins the read chunk at index with its neighbour when its reading says it
// is part of one (an unknown mark, an "i" or "l" whose ink leans to one
// side, brackets, "ii"); answers the chunk in its place.
Schunk* ChunkJoinMarks(WordChunk* word, Schunk* chunk, ChunkCursor* cursor, int index, int mode);
// Horizontal centre of the member ink in tenths of a pixel from the box's
// left edge (negated for a chunk of several members, 0 without ink); stores
// the pixel count in the chunk.
int SchunkCentroid(Schunk* chunk);
// Derives the large-text height, touch distance and small-mark height from
// the recognition resolution, and the classifiers' page values; 0.
int SchunkSetResLimits();
void ChunkLimitsSet(WordChunk* word, int mode, ChunkCursor* cursor);
void ChunkGreedy(WordChunk* word, int mode);
// Joins two neighbouring chunks standing side by side, one of them a narrow
// stroke or a mark at most half the other's height, when together they
// read as a letter the character set draws in two pieces side by side (the
// Cyrillic yery, a Greek capital with its tonos before it), which the
// greedy grouping never forms: it groups side-by-side pieces only when they
// touch.
void ChunkJoinSideBySide(WordChunk* word, ChunkCursor* cursor);
// A chunk of up to n consecutive fragments from cursor->first (at least
// minimum when the list allows); null when memory fails.
Schunk* ChunkGroup(WordChunk* word, int n, int minimum, ChunkCursor* cursor);
// Whether the fragment joins the chunk; *gap gets its gap to the chunk.
bool ChunkJoinTest(WordChunk* word, Schunk* chunk, const Fragment* fragment, int minimum,
                   const ChunkCursor* cursor, int* gap);
// True when the outlines come within distance columns in some row of their
// vertical overlap (widened by 2), or overlap in fewer than one row.
bool ShapeTouchTest(const Schunk* chunk, const Fragment* fragment, int distance);
// How many trailing fragments of a weak chunk to drop before a retry.
int ChunkRetryDrop(const Schunk* chunk, int count, int mode);
// Non-zero when the chunk is plausible as one character.
int SchunkSingleShapeTest(const WordChunk* word, const Schunk* chunk, int mode, int maxWidth);
// Joins a chunk being built with the next fragments (kChunkJoinNext) or with
// the last chunk of the list (kChunkJoinPrevious); answers the chunk that stands.
Schunk* ChunkJoinGrowing(WordChunk* word, Schunk* chunk, ChunkCursor* cursor, int mode, Schunk** tail);
// The same for a chunk already in the list, joined with its list
// neighbour; answers the chunk in its place.
Schunk* ChunkJoinPlaced(WordChunk* word, Schunk* chunk, ChunkCursor* cursor, int mode);
// True when the chunk's members are not a run of the word's fragment list;
// otherwise *count and *last report the run.
bool SchunkFragmentRun(const Schunk* chunk, int* count, Fragment** last);
// How many fragments the neighbours left and right hold together when
// their members are one run of the word's fragment list, left's first;
// otherwise 0.
int ChunkPairRunCount(const Schunk* left, const Schunk* right);
void ChunkMarkStacked(WordChunk* word);
// In a word at least twice as wide as tall, its first fragment nearly as
// wide as the word (W - W/8) when that fragment's chunk is unread; else null.
Fragment* WordWideFragmentFind(const WordChunk* word);
// The fragment leaves the word (unlinked by its address; after was its
// successor, since the line test has freed it), its chunks are freed and
// the pieces go into the fragment list by left edge; a word left without
// fragments is freed (*slot null) and so is its line when that held no
// other word.
void WordFragmentReplace(WordChunk** slot, const Fragment* fragment, Fragment* after, Fragment* pieces);
// Mode 2: a wide unread fragment that is a ruling line is replaced by the
// pieces of ink that touched it; true when that happened.
bool WordSplitRule(WordChunk** slot);
// The last chunk of the repeated mark that dominates the word, or null.
Schunk* WordRepeatedMark(const WordChunk* word);
void WordCollapseRepeats(WordChunk* word);

}  // namespace tvk
