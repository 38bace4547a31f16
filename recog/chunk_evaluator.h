// The chunking evaluator's records: the candidate cuts of a word, the cells
// (candidate characters between two cuts) and the context one evaluation
// works on, plus the context's construction and release. The word measures
// and cell checks are in evaluator_measures.h, the sequence search and the
// final choice in evaluator_sequences.h.
#pragma once

#include <cstdint>

#include "lang/char_image.h"
#include "recog/ref_lines.h"
#include "records/chunk.h"

namespace tvk {

// One candidate cut between two columns of the word image (columns and
// rows counted from the word box's left and top).
struct SegCut {
  int16_t leftColumn, rightColumn;  // corridor; right < left when the path crosses ink
  int16_t strength;                 // 0..1000: 1000 word edges, 850..950 chunk boundaries
  int16_t crossings;                // ink runs the path crosses
  int16_t sourceChunk;              // chunk boundary it came from, -1 for none
  int16_t column;                   // middle of the corridor, the sort key
  int16_t* path;                    // one column per image row, owned; null for the word edges
  int16_t ink;                      // ink pixels the path passes through
};

enum SegCellFlagBits : uint16_t {
  kCellScored = 1,
  kCellSkipWeakest = 2,
  kCellSmallTested = 4,
  kCellScoredMode1 = 8,
  kCellScoredMode2 = 16,
  kCellSplitSearched = 32,
};

struct SegCell {
  SegCell* next;
  uint16_t flags;  // SegCellFlagBits
  int16_t score;   // priority, 1..1000
  int16_t leftCut, rightCut;
  Schunk* chunk;  // owned by the cell until the final choice; may be null
};

enum EvalFlagBits : uint16_t {
  kEvalSlant = 1,
  kEvalCapTops = 2,
  kEvalNoRefine = 4,
  kEvalInkAvoiding = 8,
};

// A word with this many chunks or more is not evaluated.
inline constexpr int kEvalMaxChunks = 100;

struct EvalCtx {
  WordChunk* word;
  int mode;                        // 1 or 2
  int touchingClass, brokenClass;  // 0..3
  int meanStroke;
  int typicalGap, typicalWidth, typicalHeight;
  int meanConf;
  uint16_t flags;        // EvalFlagBits
  int referenceHeight;   // the line's H, at least 1
  int heightMeasure;     // the line's height measure
  int codePage;          // of the active character set
  int bigFragWidth;      // the line builder's big-fragment width
  WordRefRecord record;  // the word's reference bands
  int cutCount, cutCapacity;
  SegCut* cuts;  // cutCount entries (cutCapacity allocated), owned
  // The word's label image (columns and rows from the word box's top
  // left; 0 background, else the 1-based index into frags), owned.
  CharLabelImage* image;
  int fragCount;
  Fragment** frags;  // the word's fragments by horizontal centre, owned array
  SegCell* cells;    // owned list
  // The word's chunks taken over at build time, in order; an array so that
  // relinking the chosen chunks cannot lose any of them.
  int ownCount;
  Schunk* ownChunks[kEvalMaxChunks];
};

// Takes over the word's chunks into a new context, with the word's
// measures and its stray fragments taken out (evaluator_strays.h). Null
// when the word has no chunks, kEvalMaxChunks or more of them, or memory
// fails (the word keeps its chunks), or when nothing but strays is left
// (the word loses its chunks).
EvalCtx* EvalContextBuild(WordChunk* word, int mode);
// Frees the cuts, the cells and every chunk, of the cells or of the word's
// own, that was not chosen (chunk flag kChunkEvalChosen).
void EvalContextFree(EvalCtx* ctx);
// Widest cell, in typical widths, of the mode (2.6; 3.0 in mode 2).
double EvalWideFactor(int mode);
// Penalty (0..1000) of a cell's width against the typical width w0: none
// at w0, growing towards narrow and wide cells, half as steep on the wide
// side when the right cut is strong (900 or more); 400 when w0 is unknown.
int CellWidthPenalty(int w0, int width, double wideFactor, int rightStrength);
// Share (0..1) of a cell's span that is not white corridor of its inner
// cuts; k is 0 at cell creation, the broken class in the path search.
double CellGapFactor(const EvalCtx& ctx, const SegCell& cell, int k);
// Makes a cell with its priority from the chunk's reading, the cuts'
// strengths and the width penalty, and adds it to the list.
SegCell* CellNew(EvalCtx* ctx, int leftCut, int rightCut, int width, Schunk* chunk);
// Adds a cell between two cuts to the context's list (the chunk may be one
// of the word's own: the context then frees it only once); null when memory
// fails.
SegCell* EvalCellAdd(EvalCtx* ctx, int leftCut, int rightCut, Schunk* chunk);

}  // namespace tvk
