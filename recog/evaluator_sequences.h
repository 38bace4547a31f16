// Sequences of cells over a word's cuts: the K best paths from the first cut
// to the last, ranked by average confidence per column, and the final choice
// that replaces the word's chunk list by the chosen sequence.
#pragma once

#include <cstddef>
#include <vector>

#include "recog/chunk_evaluator.h"

namespace tvk {

// One ranked path ending at a cut.
struct KBestEntry {
  int total;    // 0: empty entry
  int average;  // total / width
  int count;    // cells on the path
  int width;
  int previousCut, previousRank;
  SegCell* cell;  // the path's last cell
};

// K entries per cut, best first.
struct KBestTable {
  int cutCount = 0, k = 0;
  std::vector<KBestEntry> entries;
  KBestEntry& At(int cut, int rank) { return entries[static_cast<size_t>(cut) * k + rank]; }
};

// The value a cell adds to a path, before it is multiplied by the width;
// atEdge: the cell is at the word's edge or joined to it by leading or
// trailing marks.
int CellPathValue(const EvalCtx& ctx, const SegCell& cell, bool atEdge);
// Fills the table with the K best paths reaching every cut.
void KBestPaths(const EvalCtx& ctx, int k, KBestTable* table);
// The cells of the path of that rank at the last cut, left to right (empty
// when there is no such entry).
std::vector<SegCell*> KBestTrace(KBestTable& table, int rank);

// The refinement passes after which a decision ends the search.
inline constexpr int kRefineMaxPasses = 4;

enum class Decision { kAccept, kLexiconAccepts, kRefine, kStop };

// Decision state kept across the decisions of one search.
struct DecideState {
  int passes = 0;     // refinement passes run
  int threshold = 0;  // read by the refinement
  int sum = 0;        // the cells' confidences plus the mean confidence
};

// Judges the best sequence (its cells' confidences and its average):
// accept; accept when the lexicon does (asked only for a sequence of more
// than four readable cells near the threshold); refine, counting one pass
// (a weakest cell above the threshold with a low average spends the
// remaining passes at once, the threshold raised above it); or stop once
// four passes have run.
Decision DecideOnSequence(const std::vector<int>& confs, int average, int meanConf, DecideState* state,
                          bool (*lexiconAccepts)(void*), void* lexiconArg);

// Whether the lexicon accepts the word spelt by the cells' readings (the
// word itself stays untouched).
bool LexPathCheck(WordChunk* word, const std::vector<SegCell*>& cells, int mode);

// The final choice: the first complete sequence the lexicon accepts, else
// the best complete sequence, becomes the word's chunk
// list, each chosen chunk with kChunkEvalChosen. When no sequence reaches
// the last cut, or the best one holds a cell without a reading, the word's
// own chunks are restored (no ink leaves the word). Answers 1 when cells
// were chosen, 0 when the own chunks came back.
int EvalApply(WordChunk* word, EvalCtx* ctx);

}  // namespace tvk
