// Writing the "LCS2" character-record dump to a file.
#include "module/lcs_dump.h"

#include <cstdio>

namespace tvk {

bool LcsDumpWrite(const std::string& path, const std::vector<HostCharRecord>& records) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::vector<uint8_t> bytes = LcsDumpBytes(records);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace tvk
