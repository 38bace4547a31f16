/*
 * Loads each word by memcpy, so the bytes may start at any address, then counts the last n % 8
 * singly.
 */
#include "pageprep/ink_count.h"

#include <bit>
#include <cstring>

namespace tvk {

uint64_t InkCount(const uint8_t* bytes, size_t n) {
  uint64_t black = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    black += static_cast<uint64_t>(std::popcount(w));
  }
  for (; i < n; ++i) black += static_cast<uint64_t>(std::popcount(bytes[i]));
  return black;
}

}  // namespace tvk
