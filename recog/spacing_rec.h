// The spacing record of a text line or a lone word: typical gap, word-space
// threshold and its zone, typical character width and height, pitch kind,
// and the ink density the word builder sets for block lines.
#pragma once

#include <cstdint>

namespace tvk {

enum PitchKind : int16_t { kPitchProportional = 0, kPitchFixed = 1, kPitchUndecided = 2 };

struct SpacingRec {
  int16_t gap;         // typical gap between characters
  int16_t space;       // a gap above it separates words
  int16_t spaceHigh;   // upper edge of the space zone
  int16_t spaceLow;    // lower edge of the space zone
  int16_t width;       // typical character width
  int16_t height;      // typical character height
  int16_t pitchKind;   // PitchKind
  int16_t density;     // ink density of a block line (word builder)
  int16_t widthRaised; // 1 when the word builder raised the width
};

}  // namespace tvk
