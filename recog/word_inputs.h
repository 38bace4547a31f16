// What word building and reading take from neighbouring folders whose
// services are not published yet: the classifiers of the language data and
// the page's broken-print mark; and the services they do publish.
// Replaced by the owners' services headers once they exist.
#pragma once

#include <cstdint>

#include "tvk/chunk.h"
#include "lang/lang_services.h"
#include "recog/fragments.h"
#include "recog/line_seg_limits.h"
#include "tvk/row_span.h"

namespace tvk {

struct WordChunk;
struct CellCandList;

// ---- Classifiers and the adaptive dictionary
// Fills list best first for the chunk; answers the leading confidence.
int TemplateClassify(CellCandList* list, Schunk* chunk, WordChunk* word, int mode);
// The grid matcher's confidence for the chunk (0 when it found nothing).
int GridMatchTry(Schunk* chunk, WordChunk* word, int limit, int mode);
int NetGroupApplies(const Schunk* chunk);
void NetGroupRescore(Schunk* chunk);
int NetDigitApplies(const Schunk* chunk);
void NetDigitRescore(Schunk* chunk);
void NetAccentClassify(Schunk* chunk);
int CharImgNew(CharLabelImage** slot, int width, int height);
void CharImgFree(CharLabelImage** slot);
void MpdTemplateFree(void* gridTemplate);


}  // namespace tvk

namespace tvk {
// The page's broken-print mark of image set-up.
int PageBrokenPrintMark();
}  // namespace tvk
