// LCS2 writer: explicit byte order, so the dump is the same on any host.
#include "cli/lcs_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tvkcli {
namespace {

void PutU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

void PutRecord(std::string& out, const HostCharRecord& r) {
  for (uint16_t v : {r.x, r.y, r.width, r.height, r.baseHeight, r.spacesBefore, r.hostCode,
                     r.sourceCode, r.reserved0, r.zone, r.reserved1[0], r.reserved1[1],
                     r.lexiconState, r.reserved2})
    PutU16(out, v);
  for (uint8_t v : {r.confidence, r.style, r.pointSize, r.flags}) out += static_cast<char>(v);
  PutU16(out, r.lexiconResult);
  PutU16(out, r.reserved3);
}

}  // namespace

bool WriteLcsDump(const std::string& path, const std::vector<HostCharRecord>& records,
                  std::string& error) {
  std::string bytes = "LCS2";
  PutU32(bytes, static_cast<uint32_t>(records.size()));
  for (const HostCharRecord& r : records) PutRecord(bytes, r);
  bytes.append(16, '\0');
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
