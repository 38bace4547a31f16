// Code page 1252 to Unicode, and the ligature codes.
#include "tools/glyphgen/cp1252.h"

namespace tvkglyph {

namespace {
// Codes 128..159; 0 where the code page leaves a code undefined.
constexpr uint32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

uint32_t Cp1252ToUnicode(int code) {
  if (code < 0 || code > 255) return 0;
  // Only these 32 codes need the table, since the code page agrees with Unicode elsewhere: 128
  // gives 0x20AC, while 233 stays 233.
  if (code >= 128 && code < 160) return kHigh[code - 128];
  return static_cast<uint32_t>(code);
}

std::vector<int> Cp1252PrintableCodes() {
  std::vector<int> codes;
  for (int c = 33; c < 256; ++c) {
    // 127 needs its own test because it maps to itself, not to 0. The zero test drops the
    // undefined codes, such as 129.
    if (c == 127 || c == 160 || c == 173 || Cp1252ToUnicode(c) == 0) continue;
    codes.push_back(c);
  }
  return codes;
}

const std::vector<Ligature>& ShapeLigatures() {
  // The codes start at 256, just above the single-byte range, so a ligature and a character can
  // share one int without clashing.
  static const std::vector<Ligature> kLigatures = {{256, "ff"},  {257, "fi"},  {258, "fl"},
                                                   {259, "ffi"}, {260, "ffl"}, {261, "ft"}};
  return kLigatures;
}

// The whole string has to match: "ffi" gives 259, and "f" gives 0.
int LigatureCode(const std::string& letters) {
  for (const Ligature& l : ShapeLigatures())
    if (l.letters == letters) return l.code;
  return 0;
}

}  // namespace tvkglyph
