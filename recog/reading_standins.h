// Services chunk scoring calls that their owners do not provide yet: the
// grid matcher and glyph templates of the adaptive dictionary, the group,
// digit and accent networks, the contextual character fixes applied to a
// chunk, and image set-up's broken-print mark. The stand-ins
// (reading_standins.cpp) find nothing and change nothing.
#pragma once

#include "tvk/chunk.h"

namespace tvk {

struct WordChunk;

// ---- Classifiers and the adaptive dictionary
// The grid matcher's confidence for the chunk (0 when it found nothing).
int GridMatchTry(Schunk* chunk, WordChunk* word, int limit, int mode);
int NetGroupApplies(const Schunk* chunk);
void NetGroupRescore(Schunk* chunk);
int NetDigitApplies(const Schunk* chunk);
void NetDigitRescore(Schunk* chunk);
void NetAccentClassify(Schunk* chunk);
void MpdTemplateFree(void* gridTemplate);
// The page's broken-print mark of image set-up.
int PageBrokenPrintMark();
// Contextual fixes of a scored chunk's readings.
void CharAltFix(Schunk* chunk, bool noLexicon);
void BhFix(Schunk* chunk);
// The best confidence as it stood before the fix.
int PeriodCommaFix(Schunk* chunk);

}  // namespace tvk
