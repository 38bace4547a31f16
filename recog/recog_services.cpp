// Text recognition is not built yet: its start and reset services hold no
// state and answer success; a line built from a block goes to the line
// receiver and its fragments are freed.
#include "recog/recog_services.h"

#include "blocks/block_stats.h"
#include "recog/words.h"

namespace tvk {

int WordProcInit() { return 0; }
void WordAlignInit() {}
void LinePostReset() {}
void UpDownReset() {}
void WordAlignDrop(int) {}

namespace {
LineReceiver g_receiver = nullptr;
void* g_receiverArgument = nullptr;
}  // namespace

void LineReceiverSet(LineReceiver receiver, void* argument) {
  g_receiver = receiver;
  g_receiverArgument = argument;
}

int LineBuildFromSegment(Fragment* chain, int flags, const BlockStats* measures) {
  if (g_receiver) {
    const int result = g_receiver(g_receiverArgument, chain, measures);
    FragmentChainFree(chain);
    return result;
  }
  LineMeasures m{};
  if (measures)
    m = {measures->computed, measures->ReferenceHeight(), measures->MeasureM(), measures->HeightMeasure(),
         measures->ReferenceY()};
  return LineBuildFromMeasures(chain, flags, measures ? &m : nullptr);
}

PageValues& RecogPageValues() {
  static PageValues values;
  return values;
}

}  // namespace tvk
