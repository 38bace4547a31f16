// What word building and reading take from neighbouring folders whose
// services are not published yet: the character-set queries and the
// classifiers of the language data, and the page's broken-print mark.
// Replaced by the owners' services headers once they exist.
#pragma once

#include <cstdint>

#include "tvk/chunk.h"
#include "recog/fragments.h"
#include "recog/line_seg_limits.h"
#include "tvk/row_span.h"

namespace tvk {

struct WordChunk;
struct CellCandList;

// ---- Character-set queries on the active set (codes outside 0..276 answer 0)
int CharPosGet(int code, int mask);
int CharShapeTest(int code, int mask);
int CharClassTest(int code, uint32_t mask);
int CharWidthGet(int code);
int CharExtraTest(int code, int mask);
int CharPartnerGet(int code);
int CharGroupGet(int code);
// The next component of a code whose flags share a bit with mask: 1 with its
// name (up to 4 characters, zero-terminated) and width units, else 0.
int CharPartsNext(int code, int mask, char* name, int* width, int* counter);
// The active set's presence table (277 entries), null while none is active.
const uint8_t* CharPresenceTable();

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
