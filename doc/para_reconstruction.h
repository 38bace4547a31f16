// Paragraph reconstruction of one zone: the line passes, a first build of
// the paragraph list and its passes, the zone-wide values they give, and a
// second build with those values known.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

// False when the output abort stopped it.
bool ParaProcessZone(DocZone* zone);

}  // namespace tvk
