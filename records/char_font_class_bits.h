// The font class word of a character (CharFontClassGet): which measures the
// per-font character measurement takes on a one-character reading of it;
// 0 when the character takes no part in font statistics. Each bit has one
// name here.
#pragma once

#include <cstdint>

namespace tvk {

enum CharFontClassBits : uint16_t {
  kFontClassStrokeSlope = 0x1,  // slopes of straight strokes
  kFontClassCentreSlope = 0x2,  // slope between the top and bottom ink centres
  kFontClassLeftEdge = 0x4,     // slopes of the left edge
  kFontClassRightEdge = 0x8,    // slopes of the right edge
  kFontClassHead = 0x10,        // head widths, widened across a fork below
  kFontClassFoot = 0x20,        // foot widths, widened across a join above
  kFontClassFootAlone = 0x40,   // foot widths also counted on their own
  kFontClassWidestOnce = 0x80,  // only the widest head and foot values, once
};
// The selection a multi-character reading is measured with.
inline constexpr uint16_t kFontClassMulti = kFontClassStrokeSlope | kFontClassHead | kFontClassFoot;

}  // namespace tvk
