// The character-record dump: "LCS2", a little-endian u32 record count, the
// 36-byte host character records field by field in little-endian order
// whatever the build's byte order, then 16 zero bytes. The PLYX reader
// writes it when a dump name is given; the command-line host writes the
// records of all its pages with the same encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "module/tarvisk.h"

namespace tvk {

namespace lcs_detail {

inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutRecord(std::vector<uint8_t>& out, const HostCharRecord& r) {
  for (uint16_t v : {r.x, r.y, r.width, r.height, r.baseHeight, r.spacesBefore, r.hostCode, r.sourceCode,
                     r.reserved0, r.zone, r.reserved1[0], r.reserved1[1], r.lexiconState, r.reserved2})
    PutU16(out, v);
  for (uint8_t v : {r.confidence, r.style, r.pointSize, r.flags}) out.push_back(v);
  PutU16(out, r.lexiconResult);
  PutU16(out, r.reserved3);
}

}  // namespace lcs_detail

inline constexpr size_t kLcsTrailerBytes = 16;

// The dump's bytes for the records.
inline std::vector<uint8_t> LcsDumpBytes(const std::vector<HostCharRecord>& records) {
  std::vector<uint8_t> out = {'L', 'C', 'S', '2'};
  const auto count = static_cast<uint32_t>(records.size());
  lcs_detail::PutU16(out, static_cast<uint16_t>(count));
  lcs_detail::PutU16(out, static_cast<uint16_t>(count >> 16));
  for (const HostCharRecord& r : records) lcs_detail::PutRecord(out, r);
  out.insert(out.end(), kLcsTrailerBytes, 0);
  return out;
}

// Creates path with mode "wb" and writes the dump; false when the file
// cannot be created or fully written.
bool LcsDumpWrite(const std::string& path, const std::vector<HostCharRecord>& records);

}  // namespace tvk
