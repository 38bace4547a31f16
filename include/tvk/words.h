// Word loads and stores at any byte address, in the machine's order: the
// imaging library's and the raster layer's rows carry no alignment promise,
// so words go through memcpy, which compiles to plain moves.
#pragma once

#include <cstdint>
#include <cstring>

namespace tvk {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

inline void Store32(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

inline uint64_t Load64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline void Store64(uint8_t* p, uint64_t w) { std::memcpy(p, &w, 8); }

}  // namespace tvk
