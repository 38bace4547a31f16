// Paths of files in the host's data directory.
#pragma once

#include <string>

namespace tvk {

// The host data directory (with its trailing separator) followed by name;
// empty when the host gives no directory.
std::string HostDataPath(const char* name);

}  // namespace tvk
