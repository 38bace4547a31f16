// Text recognition's services that have no unit of their own yet: start
// and reset services that hold no state and answer success, the page
// values the classifiers read, and the entry through which the block
// cursor hands a block's fragments to word building (or to a receiver that
// a tool installs, which sees the chain before it is freed).
#include "recog/recog_services.h"

#include "blocks/block_stats.h"
#include "recog/words.h"

namespace tvk {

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

}  // namespace tvk
