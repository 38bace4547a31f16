// Stand-ins for the services chunk scoring calls before their owners
// provide them: no networks, no glyph templates and no
// broken-print mark.
#include "recog/reading_standins.h"

#include <cstdlib>

#include "recog/guesses.h"


namespace tvk {

int NetGroupApplies(const Schunk*) { return 0; }
void NetGroupRescore(Schunk*) {}
int NetDigitApplies(const Schunk*) { return 0; }
void NetDigitRescore(Schunk*) {}
void NetAccentClassify(Schunk*) {}
// Chunk templates are single heap blocks of the grid matcher.
void MpdTemplateFree(void* gridTemplate) { std::free(gridTemplate); }
int PageBrokenPrintMark() { return 0; }

}  // namespace tvk
