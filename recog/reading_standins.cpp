// Stand-ins for the services chunk scoring calls before their owners
// provide them: no grid match, no networks, no glyph templates and no
// broken-print mark.
#include "recog/reading_standins.h"

#include "recog/guesses.h"


namespace tvk {

int GridMatchTry(Schunk*, WordChunk*, int, int) { return 0; }
int NetGroupApplies(const Schunk*) { return 0; }
void NetGroupRescore(Schunk*) {}
int NetDigitApplies(const Schunk*) { return 0; }
void NetDigitRescore(Schunk*) {}
void NetAccentClassify(Schunk*) {}
void MpdTemplateFree(void*) {}
int PageBrokenPrintMark() { return 0; }

}  // namespace tvk
