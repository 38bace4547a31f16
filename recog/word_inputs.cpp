// Stand-ins for the classifier services word reading calls before the
// language data provides them: no template candidates, no grid match, no
// networks, no label images or glyph templates, and no broken-print mark.
#include "recog/word_inputs.h"

#include "tvk/cell_candidates.h"

namespace tvk {

int TemplateClassify(CellCandList* list, Schunk*, WordChunk*, int) {
  list->first = nullptr;
  return 0;
}
int GridMatchTry(Schunk*, WordChunk*, int, int) { return 0; }
int NetGroupApplies(const Schunk*) { return 0; }
void NetGroupRescore(Schunk*) {}
int NetDigitApplies(const Schunk*) { return 0; }
void NetDigitRescore(Schunk*) {}
void NetAccentClassify(Schunk*) {}
int CharImgNew(CharLabelImage** slot, int, int) {
  *slot = nullptr;
  return -1;
}
void CharImgFree(CharLabelImage** slot) { *slot = nullptr; }
void MpdTemplateFree(void*) {}
int PageBrokenPrintMark() { return 0; }

}  // namespace tvk
