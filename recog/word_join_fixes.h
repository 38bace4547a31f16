// The later corrections of the split-and-join step: a word whose lexicon
// match runs on into the next word, the letters-or-digits decision of an
// ambiguous word, and the join of a word broken by a hyphen at a line end
// with its other half on the neighbouring line.
#pragma once

namespace tvk {

struct WordChunk;

// A word marked to continue (kPipeContinues) is verified together
// with its next word; when the lexicon knows the whole both words keep the
// joined result (pipeline flags kPipeContinues, kPipeContinued, kPipeLexFound and
// kPipeChunked, the next word those but kPipeContinues). Otherwise the step runs again
// later unless mode is 2 or the next word asks for a second reference step.
void WordLexContinue(WordChunk* word, int mode);
// Decides letters or digits by the readings' confidences, else by the
// neighbourhood; readings of the other kind are removed.
void WordClassDecide(WordChunk* word);
// Joins a line-end word ending in a hyphen with the first word of the next
// line (or a line-start word with the previous line's last): when the
// lexicon knows the whole the hyphen becomes the soft hyphen 173 and both
// words keep the joined result; otherwise every reading is as before.
void WordHyphenJoin(WordChunk* word, int mode);

}  // namespace tvk
