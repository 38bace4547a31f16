// Services chunk scoring calls that their owners do not provide yet: the
// glyph templates of the adaptive dictionary and image set-up's
// broken-print mark. The stand-ins (reading_standins.cpp) find nothing and
// change nothing.
#pragma once

#include "recog/char_fixes.h"  // the contextual fixes of a scored chunk
#include "records/chunk.h"

namespace tvk {

// ---- Classifiers and the adaptive dictionary
void MpdTemplateFree(void* gridTemplate);
// The page's broken-print mark of image set-up.
int PageBrokenPrintMark();

}  // namespace tvk
