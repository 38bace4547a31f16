// Services chunk scoring calls that their owners do not provide yet: the
// grid matcher and glyph templates of the adaptive dictionary and image
// set-up's broken-print mark. The stand-ins
// (reading_standins.cpp) find nothing and change nothing.
#pragma once

#include "recog/char_fixes.h"  // the contextual fixes of a scored chunk
#include "tvk/chunk.h"

namespace tvk {

struct WordChunk;

// ---- Classifiers and the adaptive dictionary
// The grid matcher's confidence for the chunk (0 when it found nothing).
int GridMatchTry(Schunk* chunk, WordChunk* word, int limit, int mode);
void MpdTemplateFree(void* gridTemplate);
// The page's broken-print mark of image set-up.
int PageBrokenPrintMark();

}  // namespace tvk
