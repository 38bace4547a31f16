// Cell re-recognition: a doubted chunk is classified again on its own; the
// template classifier's ranked candidates become the chunk's readings, with
// join marks turned into join flags and multi-part characters into their
// parts.
#pragma once

#include <cstdint>

#include "tvk/cell_candidates.h"
#include "tvk/chunk.h"

namespace tvk {

struct WordChunk;

// Re-recognises the chunk in mode 0, 1 or 2 (word may be null); answers
// the best confidence added, 0 when the classifier proposed nothing.
int CellRecognize(Schunk* chunk, WordChunk* word, int mode);
// Runs the template classifier into list; answers the leading confidence.
int CellClassify(CellCandList* list, Schunk* chunk, WordChunk* word, int mode);
// Adds the candidates at or above threshold as readings (filter: allowed
// codes, zero-terminated, or null) and frees the list; answers the best
// confidence added.
int CellToGuesses(Schunk* chunk, CellCandList* list, int threshold, const uint8_t* filter);
// 1 when the code has no reference height, 4 when the height exceeds it,
// else 2.
int CaseByHeight(int relativeHeight, int code);
// Whether a one-character reading may be added to the chunk.
bool CellCharAllowed(const char* text, const Schunk* chunk, const uint8_t* filter);
// Frees every candidate of the list.
void CandListFree(CellCandList* list);

// The page-level confidence offset the template classifier sets with each
// classification.
void CellConfOffsetSet(int offset);
// Set by the chunking evaluator around its own re-scoring calls.
void CellEvalPassSet(bool on);

}  // namespace tvk
