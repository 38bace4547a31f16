// The word pipeline's finish gate: decides before and after each pass
// whether a word is done (its steps run, every chunk read with enough
// confidence, the lexicon satisfied or not needed), and on the way feeds
// the word's confident readings to the adaptive glyph dictionary and to its
// line's reference-line estimate, so that later words profit from them.
#pragma once

#include <cstdint>

#include "records/chunk.h"

namespace tvk {

// 1 when the word is finished and leaves the pipeline now. Modes as the
// pipeline's: 0 first pass, 1 later passes, 2 the last pass.
int WordFinishGate(WordChunk** word, int mode);
// The finish decision itself; may drop readings marked for dropping, mark
// doubtful chunks and apply the lexicon's release fixes.
int WordFinishCheck(WordChunk* word, int mode);
// Feeds the word's confident readings to the dictionary and the estimate.
// Feed mode 0 plain, 1 lexicon-confirmed, 2 host-confirmed; 3 and 4 feed
// the estimate only (4 without the word gaps).
void WordMpdFeed(WordChunk* word, int feedMode);
// Feeds the chunks read far ahead of their rivals of an unconfirmed word.
void WordMpdFeedConfident(WordChunk* word);
// Confidence of a chunk for the finish check: at most 200 when a rival
// reading comes close.
int ChunkConfidence(const Schunk* chunk, int mode);
// 1 when every chunk reads with confidence; doubtful chunks get
// kChunkRescoreMode1. allPlaceholders: every best reading is the placeholder.
int WordChunksConfident(WordChunk* word, bool allPlaceholders, int mode);
// Lifts the doubts a confirmed word need not keep: 1 when a doubt that
// counts remains.
int WordDoubtLift(WordChunk* word, int mode);

}  // namespace tvk
