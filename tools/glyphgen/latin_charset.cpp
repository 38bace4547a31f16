// Code page 1252 letters, digits and case partners.
#include "tools/glyphgen/latin_charset.h"

#include <vector>

#include "lang/charset_queries.h"
#include "tools/glyphgen/cp1252.h"

namespace tvkglyph {

namespace {
// Upper-case letters beyond ASCII and their lower-case partners.
constexpr int kUpperLower[][2] = {{138, 154}, {140, 156}, {142, 158}, {159, 255}};

// Code 215, the multiplication sign, sits inside the capital range, as 247, the division sign,
// does in the small one.
bool IsLatin1Upper(int c) { return c >= 192 && c <= 222 && c != 215; }
bool IsLatin1Lower(int c) { return c >= 223 && c <= 255 && c != 247; }
}  // namespace

void SetLatinCharset() {
  std::vector<tvk::CharQueryRow> rows(tvk::kCharCodeCount);
  for (int c : Cp1252PrintableCodes()) rows[c].active = true;
  // The two cases lie 32 codes apart, so 'A' (65) and 'a' (97) name each other as partner.
  for (int c = 'A'; c <= 'Z'; ++c) {
    rows[c].classFlags = tvk::kCharUpper;
    rows[c].partner = c + 32;
    rows[c + 32].classFlags = tvk::kCharLower;
    rows[c + 32].partner = c;
  }
  for (int c = '0'; c <= '9'; ++c) rows[c].classFlags = tvk::kCharDigit;
  for (int c = 192; c < 256; ++c) {
    if (IsLatin1Upper(c)) {
      rows[c].classFlags = tvk::kCharUpper;
      rows[c].partner = c + 32;
    } else if (IsLatin1Lower(c)) {
      rows[c].classFlags = tvk::kCharLower;
      // Subtracting 32 would pair 223 (sharp s) with 191, a punctuation mark, and 255 with 223.
      // Code 223 gets no partner here, while 255 gets 159 from the pair table below.
      if (c != 223 && c != 255) rows[c].partner = c - 32;
    }
  }
  // These pairs don't keep the distance of 32, so each is listed and linked both ways.
  for (const auto& p : kUpperLower) {
    rows[p[0]].classFlags = tvk::kCharUpper;
    rows[p[0]].partner = p[1];
    rows[p[1]].classFlags = tvk::kCharLower;
    rows[p[1]].partner = p[0];
  }
  rows[131].classFlags = tvk::kCharLower;  // f with hook
  tvk::CharQueryTableSet(rows.data());
}

}  // namespace tvkglyph
