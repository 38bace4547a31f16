// Gaps between words measured on their ink rather than their boxes: the
// hook of a "j" or "y" below the baseline reaches under the word before it,
// so its box leaves a word space looking like a letter gap ("a jej",
// "na jaře"). Only ink below the left-hand letter is left out: a serif or
// bar higher up ("b", "T") still counts as its box has it.
#pragma once

#include "records/chunk.h"
#include "tvk/row_span.h"

namespace tvk {

// The fragment's leftmost column on its rows down to the bottom row; its
// box's left edge when it has no ink there.
int FragmentLeftAbove(const Fragment* fragment, int bottom);
// The gap from the left word's right edge to the right word's leftmost ink
// down to the bottom row of the left word's last chunk (of its box when it
// has none); the boxes' gap when no ink of the right word lies that high,
// or when that chunk is lower than half the line's typical height.
int WordInkGap(const WordChunk* left, const WordChunk* right);

}  // namespace tvk
