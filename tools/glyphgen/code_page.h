// The code page the glyph tools render (1252 unless one is chosen): the
// Unicode code point of each character code, and the ligature codes above
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvkglyph {

// Chooses the code page of the process's codes: 1252 (the Latin shape
// set) or one of the engine's other code pages (1250, 1251, 1253, 1254,
// 1257); false for any other.
bool CodePageSelect(int codePage);
int CodePageSelected();

// The Unicode code point of a code 0..255 in the chosen code page, 0 for
// an undefined code.
uint32_t CodeToUnicode(int code);
// Every printable code (no space, no-break space or soft hyphen, nor the
// micro sign where the code page holds the Greek mu it is drawn as).
std::vector<int> PrintableCodes();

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
