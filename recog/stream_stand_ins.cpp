// The word stream's start and reset services while the stream itself is
// not part of the engine: they hold no state and answer success.
#include "recog/recog_services.h"

namespace tvk {

int LineCreatePool() { return 0; }
int EstimateCreatePools() { return 0; }
int WordPipeInit() { return 0; }
void WordPipeSetPassLimit() {}
void LineSetThresholds() {}
void EstimateSetThresholds() {}
void LineReset() {}
void WordPipeReset() {}
void LineFreeAll() {}

}  // namespace tvk
