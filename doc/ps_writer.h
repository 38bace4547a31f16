// The PostScript writer (format 13): one page per call on US Letter, the
// document prolog before a document's first page, every word at its
// recognised place in a re-encoded base face, the ruling lines, outlines
// of the picture areas and a proof overlay that marks and labels the zones
// and their paragraphs.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

extern const char* const kPsProlog;

// Writes the current page; the prolog first when the document has not had it.
void WritePostScript(DocPage& page);

}  // namespace tvk
