// Cell re-recognition: a doubted chunk is classified again on its own; the
// template classifier's ranked candidates become the chunk's readings, with
// join marks turned into join flags and multi-part characters into their
// parts.
#pragma once

#include <cstdint>

#include "lang/lang_services.h"
#include "records/chunk.h"

namespace tvk {

struct WordChunk;

// Re-recognises the chunk in mode 0, 1 or 2 (word may be null); answers
// the best confidence added, 0 when the classifier proposed nothing.
int CellRecognize(Schunk* chunk, WordChunk* word, int mode);
// Candidate code bits of the template classifier beside the character.
enum CellCodeBits : uint16_t { kCellTallForm = 0x4000, kCellShortForm = 0x8000 };

// Runs the template classifier into list; answers the leading confidence.
int CellClassify(TemplateCandList* list, Schunk* chunk, WordChunk* word, int mode);
// The classifier cell recognition runs (null: the template classifier).
using CellClassifier = int (*)(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int mode);
void CellClassifierSet(CellClassifier classifier);
// Re-recognises the chunk over the template-chunk classifier's candidates
// (at most maxCandidates) with threshold 0; source is the word the chunk
// belongs to (may be null), filter the allowed codes, zero-terminated, or
// null for all. Answers the best confidence added, 0 for none.
int CellRecognizeByTemplates(Schunk* chunk, const WordChunk* source, int maxCandidates,
                             const uint8_t* filter);
// The template-chunk classifier it runs (null: TemplateClassifyChunk).
using CellChunkClassifier = int (*)(TemplateCandList* list, Schunk* chunk, const WordChunk* word,
                                    int maxCandidates, const TemplateFilter* filter);
void CellChunkClassifierSet(CellChunkClassifier classifier);
// Adds the candidates at or above threshold as readings (filter: allowed
// codes, zero-terminated, or null) and frees the list; answers the best
// confidence added.
int CellToGuesses(Schunk* chunk, TemplateCandList* list, int threshold, const uint8_t* filter);
// 1 when the code has no reference height, 4 when the glyph's relative
// height (the classifier's slant measure) exceeds it, else 2.
int CaseByHeight(int relativeHeight, int code);
// Whether a one-character reading may be added to the chunk.
bool CellCharAllowed(const char* text, const Schunk* chunk, const uint8_t* filter);

// The page-level confidence offset the template classifier sets with each
// classification.
void CellConfOffsetSet(int offset);
// Set by the chunking evaluator around its own re-scoring calls.
void CellEvalPassSet(bool on);

}  // namespace tvk
