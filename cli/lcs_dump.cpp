// Writes the LCS2 dumps of the pages with the module's encoder
// (module/lcs_dump.h), naming the reason when the file cannot be written.
#include "cli/lcs_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "module/lcs_dump.h"

namespace tvkcli {

bool WriteLcsDump(const std::string& path, const std::vector<std::vector<HostCharRecord>>& pages,
                  std::string& error) {
  std::vector<uint8_t> bytes;
  for (const std::vector<HostCharRecord>& records : pages) {
    const std::vector<uint8_t> page = tvk::LcsDumpBytes(records);
    bytes.insert(bytes.end(), page.begin(), page.end());
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = path + ": cannot create: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) {
    error = path + ": write error";
    return false;
  }
  return true;
}

}  // namespace tvkcli
