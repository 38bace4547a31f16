// Text recognition is not built yet: its start and reset services hold no
// state and answer success.
#include "recog/recog_services.h"

namespace tvk {

void FragmentPoolsCreate() {}
int LineCreatePool() { return 0; }
int SchunkPoolsInit() { return 0; }
int GuessPoolInit() { return 0; }
int EstimateCreatePools() { return 0; }
int WordPoolInit() { return 0; }
int WordPipeInit() { return 0; }
int WordProcInit() { return 0; }
void WordAlignInit() {}
void FragHeldListFree() {}
void FragSetResolution(int, int) {}
void WordPipeSetPassLimit() {}
void CharAltInit() {}
void WordIterPageInit() {}
void LineSetThresholds() {}
void EstimateSetThresholds() {}
void SchunkSetResLimits() {}
void LineSegPageInit() {}
void LineReset() {}
void WordIterReset() {}
void LinePostReset() {}
void UpDownReset() {}
void WordPipeReset() {}
void WordAlignDrop(int) {}
void LineSegReset() {}
void LineFreeAll() {}

struct SpanPoolControl {};

namespace {
SpanPoolControl g_spanPool;
}  // namespace

SpanPoolControl* SpanPoolAlloc() { return &g_spanPool; }
void SpanPoolFree() {}

PageValues& RecogPageValues() {
  static PageValues values;
  return values;
}

}  // namespace tvk
