// Contextual character fixes: no fix is applied yet.
#include "recog/char_fixes.h"

#include "recog/guesses.h"

namespace tvk {

void CharAltFix(Schunk*, bool) {}
void BhFix(Schunk*) {}
int PeriodCommaFix(Schunk* chunk) { return SchunkBestConf(chunk); }

}  // namespace tvk
