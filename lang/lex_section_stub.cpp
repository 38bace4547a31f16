// Lexicon data until the lexicon loader exists: section 'm' is the last
// section of every file the generator writes, so its reader consumes the
// rest of the stream (bounded by the stream itself) and loads no lexicon;
// state variable 24 stays 0 and no region has a lexicon.
#include "lang/lang_data.h"
#include "lang/lang_services.h"

namespace tvk {

int LexSectionRead(bool, const StreamCallbacks* in) {
  uint8_t scratch[4096];
  while (in->read(scratch, 1, sizeof scratch, in->handle) > 0) {
  }
  return 0;
}

int LexDataInit() { return 0; }
void LexDataFree() {}
void LexDataDone() {}
bool LexSelectForRegion(int) { return false; }
void LexWorkspaceCreate() {}
void LexWorkspaceFree() {}

}  // namespace tvk
