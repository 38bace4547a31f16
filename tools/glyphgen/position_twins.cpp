// The groups of shapes a page tells apart only by place and size.
#include "tools/glyphgen/position_twins.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/glyphgen/code_page.h"

namespace tvkglyph {

namespace {

// Shapes that the size-normalised grid cannot part and only the glyph's
// height and place on the line tell apart (dashes and bars, superscripts,
// raised and low quotes and dots, small and capital forms of one shape):
// one group per line of code points.
const std::vector<std::vector<uint32_t>> kPositionTwins = {
    {0x2D, 0x2013, 0x2014, 0x5F, 0xAF},  // - – — _ ¯
    {0x7E, 0x2DC},
    {0x5E, 0x2C6},  // ~ ˜, ^ ˆ
    {0x31, 0xB9},
    {0x32, 0xB2},
    {0x33, 0xB3},
    {0x61, 0xAA},                        // 1 ¹ 2 ² 3 ³ a ª
    {0x6F, 0x4F, 0xBA, 0xB0},            // o O º °
    {0x2E, 0xB7, 0x2022},                // . · •
    {0x2C, 0x201A, 0x2019, 0x27, 0xB4},  // , ‚ ’ ' ´
    {0x201E, 0x201D, 0x22},              // „ ” "
    {0xF8, 0xD8},
    {0xF2, 0xD2},
    {0xF3, 0xD3},
    {0xF4, 0xD4},
    {0xF5, 0xD5},
    {0xF6, 0xD6},  // ø Ø ò Ò ...
    {0x161, 0x160},
    {0x17E, 0x17D},
    {0xE7, 0xC7},  // š Š ž Ž ç Ç
};

}  // namespace

int PositionGroup(int code) {
  const uint32_t u = CodeToUnicode(code);
  for (size_t g = 0; g < kPositionTwins.size(); ++g)
    if (std::find(kPositionTwins[g].begin(), kPositionTwins[g].end(), u) != kPositionTwins[g].end())
      return static_cast<int>(g);
  return -1;
}

bool ArePositionTwins(int a, int b) {
  return a != b && PositionGroup(a) >= 0 && PositionGroup(a) == PositionGroup(b);
}

}  // namespace tvkglyph
