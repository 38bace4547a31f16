// The passes that settle a zone's paragraph list: spreading decided
// justification rules, the flow search and keeping its path, list labels
// and hanging indents, centring, interning, and the zone-wide values that
// the second build uses.
#pragma once

#include "doc/doc_model.h"
#include "doc/para_nodes.h"

namespace tvk {

// False when the output abort stopped the passes.
bool ParaZonePasses(DocZone* zone);
void ParaJruleSpread(DocZone* zone);
void ParaLabelPass(DocZone* zone);
// The gap after the line's list label for the candidate, or null.
WhiteMarkup* LineFindLabelGap(DocLine* line, const ParaCand* cand);
int ZoneJustifyMode(const DocZone* zone);
FzDesc* ZoneFirstLeftDesc(const DocZone* zone);
FzDesc* ZoneRightMarginDesc(const DocZone* zone);
FzDesc* ZoneSpacingDesc(const DocZone* zone);

}  // namespace tvk
