// Stray fragments of a word about to be evaluated: pieces that lie wholly
// above its cap band or below its descender band (specks, a neighbour
// line's descender or accent) are marked so that the label image leaves
// them out, and taken out of the word's chunks and box.
#pragma once

#include "recog/chunk_evaluator.h"

namespace tvk {

// Marks (status kFragNotRendered) the word's fragments far above the
// upper or below the lower reference rows of the context's record; 1 when
// one was marked, 0 when none was or the record has neither band.
int MarkStrayFragments(EvalCtx* ctx);
// Narrows the word's box to its unmarked fragments and takes the marked
// ones out of its chunks (combs, image pixels, boxes); a chunk left
// without members is freed. 0 when no unmarked fragment remains.
int DropMarkedFragments(WordChunk* word);

}  // namespace tvk
