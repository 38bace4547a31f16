// What word building and reading take from neighbouring folders: the
// services they publish, and the classifier services of the language data
// and the broken-print mark of image set-up, which are stand-ins
// (word_inputs.cpp) until their owners provide them.
#pragma once

#include <cstdint>

#include "lang/lang_services.h"
#include "recog/fragments.h"
#include "recog/line_seg_limits.h"
#include "tvk/chunk.h"
#include "tvk/row_span.h"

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

}  // namespace tvk
