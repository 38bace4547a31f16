// Code page 1252: the character codes the Latin shape set renders and the
// Unicode code point of each, and the ligature codes above them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvkglyph {

// The Unicode code point of a code 0..255, 0 for an undefined code.
uint32_t Cp1252ToUnicode(int code);
// Every printable code (no space, no-break space or soft hyphen).
std::vector<int> Cp1252PrintableCodes();

// A letter sequence the shape set reads as one code when its ink joins.
struct Ligature {
  int code;
  std::string letters;
};
// The ligatures of the shape set (ff, fi, fl, ffi, ffl, ft).
const std::vector<Ligature>& ShapeLigatures();
// The ligature code of the letters, 0 when they form none.
int LigatureCode(const std::string& letters);

}  // namespace tvkglyph
