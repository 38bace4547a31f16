// The host writes its data directory into a buffer of the host's size; the file name
// is appended in a string sized for both, so a long directory never runs
// past a fixed buffer.
#include "module/host_path.h"

#include <cstring>

#include "host/tvkhost.h"

namespace tvk {

std::string HostDataPath(const char* name) {
  char dir[kHostDataDirectorySize];
  dir[0] = '\0';
  if (HostDataDirectory(dir, sizeof dir) != 0) return {};
  dir[sizeof dir - 1] = '\0';
  if (dir[0] == '\0') return {};
  std::string path(dir, strnlen(dir, sizeof dir));
  path += name;
  return path;
}

int DataFileOpen(FileStream& stream, const char* name) {
  const std::string path = HostDataPath(name);
  return stream.OpenRegular(path.empty() ? nullptr : path.c_str(), kDataFileLimit);
}

}  // namespace tvk
