// The host word exchange for the stream's units: no host verifies words, so
// nothing is ever pending.
#include "recog/word_exchange.h"

namespace tvk {

WordChunk* WordAlignPending() { return nullptr; }
bool WordAlignHoldsLine(const TextLine*) { return false; }
WordChunk* WordAlignTake() { return nullptr; }
void WordHostDrainRequestSet(int32_t) {}
int32_t WordHostDrainRequested() { return 0; }
void WordHostDrain() {}
int WordHostSubmit(WordChunk**) { return 0; }

}  // namespace tvk
