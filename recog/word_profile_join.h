// The reference-line step's join of a raised or lowered word (a superscript
// or subscript of letters that may be raised) with the neighbour it belongs
// to.
#pragma once

#include "records/chunk.h"

namespace tvk {

// Joins the word with the previous (unless that one continues into the
// word) or the next word of its line when that one stands clearly lower or
// higher, has text of a clearly different height and lies within about
// half a character's width; the joined word keeps the font of the word of
// more chunks and gets word flag kWordProfileJoined. True when it joined.
bool WordProfileJoin(WordChunk* word);

}  // namespace tvk
