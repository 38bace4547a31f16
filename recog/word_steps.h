// The word pipeline's later steps and the line steps around it, in the form
// recognition runs them until their own stages are built: each marks its
// pipeline flag and leaves the word's readings as they are.
#pragma once

#include <cstdint>

namespace tvk {

struct TextLine;
struct WordChunk;

// Rows 2 and 7: marks the reference lines settled (kPipeRefSettled) and takes the
// word's bottom as its baseline.
void WordRefLines(WordChunk** word, int mode);
// Rows 3 and 6: marks split and join done (kPipeSplitJoin); splits the word at word
// spaces, joins it across letter spaces, settles leaders, letters or
// digits, hyphenated line ends and noise words.
void WordSplitJoin(WordChunk** word, int mode);
// Row 4: the half-turn test (kPipeTurnTested), once per page (recog/upside_down.h).
void UpDownTest(WordChunk** word, int mode);
// Post-processing of a line about to be handed out (recog/line_post.h).
void LinePost(TextLine* line, int status);
// The word value sent with a word: the confidence the line pass gave it;
// before that pass the lowest best confidence of its chunks, at least 1;
// 65535 when no chunk has a reading.
uint16_t WordConfidence(const WordChunk* word);

}  // namespace tvk
