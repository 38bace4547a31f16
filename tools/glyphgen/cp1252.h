// Code page 1252: the character codes the Latin shape set renders and the
// Unicode code point of each.
#pragma once

#include <cstdint>
#include <vector>

namespace tvkglyph {

// The Unicode code point of a code 0..255, 0 for an undefined code.
uint32_t Cp1252ToUnicode(int code);
// Every printable code (no space, no-break space or soft hyphen).
std::vector<int> Cp1252PrintableCodes();

}  // namespace tvkglyph
