// Text recognition is not built yet: its start and reset services hold no
// state and answer success; a line built from a block goes to the line
// receiver and its fragments are freed.
#include "recog/recog_services.h"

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

int LineBuildFromSegment(Fragment* chain, int, const BlockStats* measures) {
  const int result = g_receiver ? g_receiver(g_receiverArgument, chain, measures) : 0;
  FragmentChainFree(chain);
  return result;
}

PageValues& RecogPageValues() {
  static PageValues values;
  return values;
}

}  // namespace tvk
