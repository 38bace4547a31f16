// The "LCS2" character-record dump, encoded field by field in
// little-endian order whatever the build's byte order.
#include "module/lcs_dump.h"

#include <cstdint>
#include <cstdio>

namespace tvk {

namespace {

constexpr char kMagic[4] = {'L', 'C', 'S', '2'};
constexpr size_t kTrailerBytes = 16;

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

void PutRecord(std::vector<uint8_t>& out, const HostCharRecord& r) {
  for (uint16_t v : {r.x, r.y, r.width, r.height, r.baseHeight, r.spacesBefore, r.hostCode,
                     r.sourceCode, r.reserved0, r.zone, r.reserved1[0], r.reserved1[1],
                     r.lexiconState, r.reserved2})
    PutU16(out, v);
  for (uint8_t v : {r.confidence, r.style, r.pointSize, r.flags}) out.push_back(v);
  PutU16(out, r.lexiconResult);
  PutU16(out, r.reserved3);
}

std::vector<uint8_t> LcsDumpBytes(const std::vector<HostCharRecord>& records) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutU32(out, static_cast<uint32_t>(records.size()));
  for (const HostCharRecord& r : records) PutRecord(out, r);
  out.insert(out.end(), kTrailerBytes, 0);
  return out;
}

}  // namespace

bool LcsDumpWrite(const std::string& path, const std::vector<HostCharRecord>& records) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::vector<uint8_t> bytes = LcsDumpBytes(records);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace tvk
