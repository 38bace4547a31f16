// Chunks and combs: a chunk is one candidate character, a set of a word's
// fragments linked through combs, with a box, a flag word and its readings
// (records/guesses.h). A chunk owns its combs, readings, label image and
// glyph template, never its fragments. Records come from the "schunk" and
// "comb" pools made once at engine start; allocation failures answer null.
#pragma once

#include <cstdint>

#include "records/chunk.h"

namespace tvk {

inline constexpr Box kEmptyBox = {32767, 0, 32767, 0};

// Creates the "schunk" and "comb" pools (engine start); 0.
int SchunkPoolsInit();
// An uninitialised chunk record, null when the pool fails.
Schunk* SchunkNew();
// SchunkReset, then box {0, 0, 0, 0} and fragment count 0.
Schunk* SchunkInit(Schunk* chunk);
// Clears links and counters without freeing anything; box becomes empty.
void SchunkReset(Schunk* chunk);
// Frees the combs (not their fragments), image, readings and template, then
// the record. Null is ignored.
void SchunkFree(Schunk* chunk);
// Frees the member links (not their fragments).
void SchunkCombsFree(Schunk* chunk);
// SchunkFree on a whole chain, the last chunk first.
void SchunkFreeList(Schunk* chunk);
// Returns the record only; its members belong elsewhere.
void SchunkRelease(Schunk* chunk);
void SchunkSetGuessList(Schunk* chunk, Guess* first);
void SchunkSetFlags(Schunk* chunk, uint32_t bits);
void SchunkClearFlags(Schunk* chunk, uint32_t bits);
// 1 when any of the bits is set.
int SchunkTestFlags(const Schunk* chunk, uint32_t bits);
// Makes the label image of that size unless there is one; 0 when made.
int SchunkCharImageAlloc(Schunk* chunk, int width, int height);
void SchunkCharImageFree(Schunk* chunk);
void SchunkTemplateFree(Schunk* chunk);

// A zeroed comb, null when the pool fails.
Comb* CombNew();
void CombFree(Comb* comb);
// A new comb holding the fragment.
Comb* CombFor(Fragment* fragment);

// A fresh chunk of one fragment (box of the fragment, kChunkKind14Member for a
// fragment of kFragBlockKind14); null for a null fragment or when memory fails.
Schunk* SchunkFromFragment(Fragment* fragment);
// Appends a comb for the fragment and widens the box; the caller keeps the
// fragment count. 0, or -1 when no comb can be had.
int SchunkAddFragment(Schunk* chunk, Fragment* fragment);
// Unlinks and frees the first comb holding the fragment: 1 when found.
int SchunkRemoveFragment(Schunk* chunk, const Fragment* fragment);
// Sets the chunk's typical horizontal stroke width from its members' spans.
void SchunkStrokeWidth(Schunk* chunk);

}  // namespace tvk
