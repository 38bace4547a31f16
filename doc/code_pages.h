// The Unicode value of a character byte in one of the engine's code pages.
#pragma once

#include <cstdint>

namespace tvk {

// 0x11, 0x12 and 0x13 are the signs less-or-equal, greater-or-equal and
// not-equal in every code page.
inline constexpr uint16_t kComparisonSigns[3] = {0x2264, 0x2265, 0x2260};

// The byte's Unicode value in code page 1250, 1251, 1252, 1253, 1254 or
// 1257 (any other code page reads as 1252); U+FFFD for a byte the code
// page leaves undefined.
uint16_t CodePageToUnicode(int codePage, uint8_t byte);

}  // namespace tvk
