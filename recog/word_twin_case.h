// The case of letters whose capital and small forms share one shape (the
// Cyrillic к/К, о/О, в/В, ...), taken from where the letter's top sits on
// its line: the shape cannot tell them apart, and a word made of such
// letters only gives its own reference lines no level to settle on.
#pragma once

namespace tvk {

struct WordChunk;

// Code pages 1251 and 1253: in each chunk whose best reading is one such
// letter, the case partner's reading moves to the front when the chunk's
// top lies clearly nearer the line estimate's line of the partner's case
// (x-height for small, cap line for capital). 1 when a reading changed.
int WordTwinCaseByLine(WordChunk* word);

}  // namespace tvk
