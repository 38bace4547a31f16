// The character-record dump: "LCS2", a little-endian u32 record count, the
// 36-byte host character records, then 16 zero bytes. Written by the PLYX
// reader when a dump name is given.
#pragma once

#include <string>
#include <vector>

#include "module/tarvisk.h"

namespace tvk {

// Creates path with mode "wb" and writes the dump; false when the file
// cannot be created or fully written.
bool LcsDumpWrite(const std::string& path, const std::vector<HostCharRecord>& records);

}  // namespace tvk
