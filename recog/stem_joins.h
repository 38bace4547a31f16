// Broken-arch joins of a chunked word. In thin or broken print the hairline
// where an arch meets a stem breaks: "n" falls apart into two pieces that
// read as "ri" or "ii", "h" into "il" and "m" into "rri". A bare stem is one
// narrow fragment that rises no higher than the piece before it, so it is
// no dotted "i" and no ascender; a piece and the bare stem after it are
// regrouped into one chunk, which stands when it reads well as one of the
// letters their shapes allow ("n", "u", "h", or "m" after a joined "n")
// with its joining stroke where that letter has it (the top of "n", "m"
// and "h", the bottom of "u").
#pragma once

namespace tvk {

struct WordChunk;
struct ChunkCursor;

// Joins, left to right, each piece with the bare stem after it where the
// pair reads so; the cursor carries the word's chunk limits.
void ChunkJoinBrokenArches(WordChunk* word, ChunkCursor* cursor, int mode);

}  // namespace tvk
