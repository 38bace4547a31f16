// Word measures of the chunking evaluator (what kind of print a word is in)
// and the position check that weakens or removes readings of a cell whose
// place against the word's reference bands contradicts them.
#pragma once

#include "recog/chunk_evaluator.h"

namespace tvk {

// Class (0..3) of a percentage: the index of the first table entry it does
// not exceed. Touching: share of characters read as several; broken: share
// of characters made of more fragments than width units.
int TouchingClassOf(int percent);
int BrokenClassOf(int percent);

// The counters of a line's reference-line estimate that the classes come from.
struct EvalPrintCounts {
  int characters;       // n
  int multiCharacters;  // m, characters of multi-character readings
  int splitChars;       // k, chunks with more fragments than width units
  int surplusFrags;     // f, the surplus fragments of those
  int confSum;
};
// Sets the touching and broken classes and the mean confidence (1, 1 and
// 400 below five characters).
void EvalClassesFromCounts(const EvalPrintCounts& counts, EvalCtx* ctx);

// Whether the word is slanted: its font is italic, or (without a font) most
// of its confident readings are in the tall form.
bool SlantTest(const WordChunk* word);
// Whether the word's tops stand at the cap line as capitals' do: from the
// tops of its chunks against the record's cap and x-height lines and the
// upper-case share of their confident readings. 1 or 0.
int CapTopTest(const WordChunk* word, const WordRefRecord& record);
// Fills the context's print classes, mean confidence (from the reference
// estimates of the word's line and, for a short line, its near
// neighbours), typical gap, width and height (the line's spacing) and the
// slant, capital-tops, no-refine and ink-avoiding flags (a word of
// capital tops gets pipeline flag kPipeRecognize, others lose it).
void EvalStats(EvalCtx* ctx);

// Checks the chunk's readings against the context's reference bands: 1
// after checking; 0 when the bands are missing (nothing checked) or when the
// first pass left the best reading at confidence 0.
int ChunkPositionCheck(const EvalCtx& ctx, Schunk* chunk);

// A narrow cell low on the baseline at the word's end reads "." or ","
// (by its height to width ratio); another narrow cell gets the unknown
// reading (code 1) unless it reads well as a narrow character.
void CellPunctFix(Schunk* chunk, const SegCell& cell, const EvalCtx& ctx);
// A tiny quote or accent mark is a speck: its readings become code 1.
void CellSpeckFix(Schunk* chunk, const SegCell& cell, const EvalCtx& ctx);
// A cut through two or more ink runs at a cell's side rules out the
// one-character readings that would have their open side there.
void CellBracketFix(Schunk* chunk, const SegCell& cell, const EvalCtx& ctx);

}  // namespace tvk
