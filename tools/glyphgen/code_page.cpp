// Code pages to Unicode, and the ligature codes. Code page 1252 keeps the
// codes the engine's text writers leave undefined (the euro sign, Z with
// caron), which the Latin shape set reads; the other code pages are the
// engine's own tables.
#include "tools/glyphgen/code_page.h"

#include "doc/code_pages.h"

namespace tvkglyph {

namespace {
// Codes 128..159 of code page 1252; 0 where the code page leaves a code undefined.
constexpr uint32_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
constexpr int kCodePages[] = {1250, 1251, 1252, 1253, 1254, 1257};
constexpr uint32_t kUndefined = 0xFFFD;
int selected = 1252;
}  // namespace

bool CodePageSelect(int codePage) {
  for (int cp : kCodePages)
    if (cp == codePage) {
      selected = codePage;
      return true;
    }
  return false;
}

int CodePageSelected() { return selected; }

uint32_t CodeToUnicode(int code) {
  if (code < 0 || code > 255) return 0;
  if (code < 128) return static_cast<uint32_t>(code);
  if (selected == 1252) return code < 160 ? kHigh1252[code - 128] : static_cast<uint32_t>(code);
  const uint32_t u = tvk::CodePageToUnicode(selected, static_cast<uint8_t>(code));
  return u == kUndefined ? 0 : u;
}

namespace {

// A compatibility character whose letter the code page holds as well: the
// micro sign beside the Greek mu is drawn as that letter, so a page shows
// the letter, and only the letter is trained.
bool LetterOfPageElsewhere(uint32_t u) {
  constexpr uint32_t kMicroSign = 0xB5, kGreekMu = 0x3BC;
  if (u != kMicroSign) return false;
  for (int c = 128; c < 256; ++c)
    if (CodeToUnicode(c) == kGreekMu) return true;
  return false;
}

}  // namespace

std::vector<int> PrintableCodes() {
  std::vector<int> codes;
  for (int c = 33; c < 256; ++c) {
    const uint32_t u = CodeToUnicode(c);
    if (c == 127 || u == 0 || u == 0xA0 || u == 0xAD || LetterOfPageElsewhere(u)) continue;
    codes.push_back(c);
  }
  return codes;
}

const std::vector<Ligature>& ShapeLigatures() {
  static const std::vector<Ligature> kLigatures = {{256, "ff"},  {257, "fi"},  {258, "fl"},
                                                   {259, "ffi"}, {260, "ffl"}, {261, "ft"}};
  return kLigatures;
}

int LigatureCode(const std::string& letters) {
  for (const Ligature& l : ShapeLigatures())
    if (l.letters == letters) return l.code;
  return 0;
}

}  // namespace tvkglyph
