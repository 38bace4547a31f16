// The black pixels of a run of bitmap bytes, counted eight bytes at a time
// (a byte-by-byte count calls the library's bit count once a byte).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk {

uint64_t InkCount(const uint8_t* bytes, size_t n);

}  // namespace tvk
