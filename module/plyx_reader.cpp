// First form of the PLYX reader: the document writer produces no text yet,
// so there is nothing to parse and no record comes out.
#include "module/plyx_reader.h"

namespace tvk {

int PlyxReadResults(const uint8_t*, size_t, std::vector<HostCharRecord>*) { return 0; }

}  // namespace tvk
