// Typed underscores that no classifier reads: a word holding only a flat
// bar has no base line of its own to place the bar by, so the line's
// reference-line estimate places it. A bar at or below the line's base
// line reads as underscores, as many as the line's character cells it
// spans.
#pragma once

namespace tvk {

struct TextLine;
struct WordChunk;

// The confidence of an underscore read by its place.
inline constexpr int kUnderscoreConf = 400;

// Underscores in a bar `width` columns wide on the line (1 .. 5).
int UnderscoreCells(int width, const TextLine* line);
// A word that is one flat bar on its line's base line, from half a
// character cell to as many cells as a reading holds (a longer one is a
// rule): every chunk reads its underscores first. Answers whether it did.
bool BarWordUnderscores(WordChunk* word);

}  // namespace tvk
