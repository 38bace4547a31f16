// Contextual character fixes that chunk scoring applies after the
// classifiers: alternative readings, b/h, period/comma. They change nothing
// yet; the period/comma fix answers the chunk's best confidence.
#pragma once

#include "tvk/chunk.h"

namespace tvk {

void CharAltFix(Schunk* chunk, bool noLexicon);
void BhFix(Schunk* chunk);
// The best confidence as it stood before the fix.
int PeriodCommaFix(Schunk* chunk);

}  // namespace tvk
