// Line passes before paragraph analysis: blocks of lines with one left
// edge and one spacing (line flag 8 on every line but the last), list-like
// blocks whose breaks are kept (line flag 16), and number columns.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

// a - b, or 0 within the tolerance: three quarter characters of the
// line's font for left edges (mode 0), a quarter line height for
// baseline spacings (mode 1).
int LineDiffBeyondTol(int a, int b, int mode, const DocLine* line);
void ParaBreakPass(DocZone* zone);
void ParaListBlockPass(DocZone* zone);
void ZoneNumberColumnCheck(DocZone* zone);

}  // namespace tvk
