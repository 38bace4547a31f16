// Host character codes of the characters the PLYX reader hands back: the
// host's conversion of engine character bytes and the remap of the codes
// that the host shows differently.
#pragma once

#include <cstdint>

namespace tvk {

inline constexpr uint16_t kHostCodeNone = 0x7F7F;
inline constexpr uint16_t kHostCodeHyphen = 0x202D;

// Replaces the bracketed quote, dash and slash variants; the replaced code
// goes to sourceCode, which is left alone otherwise.
void CodeRemap(uint16_t& hostCode, uint16_t& sourceCode);

// Host code of an engine character byte in the given script through the
// host's conversion (0x7F7F when it has none), then CodeRemap.
uint16_t HostCodeOf(uint8_t engineChar, int32_t script, uint16_t& sourceCode);

}  // namespace tvk
