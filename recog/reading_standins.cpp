// Stand-ins for the services chunk scoring calls before their owners
// provide them: no glyph templates and no broken-print mark.
#include "recog/reading_standins.h"

#include <cstdlib>

#include "records/guesses.h"

namespace tvk {

// Chunk templates are single heap blocks of the grid matcher.
void MpdTemplateFree(void* gridTemplate) { std::free(gridTemplate); }
int PageBrokenPrintMark() { return 0; }

}  // namespace tvk
