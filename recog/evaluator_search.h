// The chunking evaluator's search: a word's label image and measures, the
// cells between its cuts, and the agenda that recognises cells in order of
// promise until a complete sequence is good enough or refinement gives up;
// then the final choice of evaluator_sequences.h. Word chunking calls
// EvalChunking in modes 1 and 2.
#pragma once

#include "recog/chunk_evaluator.h"

namespace tvk {

// Re-segments the word (mode 1 or 2): its chunks are replaced by the best
// complete sequence of cells, or come back unchanged. Mode 1 marks the word
// so that it is not evaluated again.
void EvalChunking(WordChunk* word, int mode);

// Fills the context's typical sizes and mean stroke width from the word's
// line and chunks, sorts the word's fragments by centre and renders them
// into the label image. False (nothing to evaluate) when the word has no
// fragments, more than a label image can number, is narrower than the
// big-fragment width, or memory fails.
bool EvalWordPrepare(EvalCtx* ctx);
// Forms the cells between the context's cuts: single chunks between chunk
// boundaries keep their chunk; others get theirs when first recognised.
void CellsBuild(EvalCtx* ctx);
// A chunk holding the cell's ink between its two cuts' paths, as a
// character image; null when no ink is left or memory fails.
Schunk* CellChunkBuild(const EvalCtx& ctx, const SegCell& cell);
// Recognises the cell in the mode (its chunk built first when it has
// none) and applies the cell checks; answers the best confidence.
int CellScore(EvalCtx* ctx, SegCell* cell, int mode);
// Runs the agenda over the context's cells.
void EvalSegment(EvalCtx* ctx);

}  // namespace tvk
