// The position word of a character record (CharDesc::position): where the
// character's top and bottom stand against the reference rows, which the
// language data fills and the recognisers test through CharPosTest and
// CharPosGet. Each bit has one name here; where a stage reads a bit its own
// way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum CharPositionBits : uint16_t {
  // The top: at cap height, at x-height, below the x-height (a dash), at
  // the baseline (an underscore). A text's top class (TextTopClass) reads
  // kPosTopBelowX as undecided.
  kPosTopCap = 1,
  kPosTopX = 4,
  kPosTopBelowX = 8,
  kPosTopBaseline = 16,
  // The bottom: on the baseline, below it (a descender), above it (a
  // raised mark); a text's bottom class reads kPosBottomRaised as
  // undecided. The gap measures take a right-hand character with a
  // descender for one that leans under the gap in slanted print.
  kPosBottomBaseline = 32,
  kPosBottomDescender = 64,
  kPosBottomRaised = 128,
  // The classes the reference rows read; the top and bottom groups.
  kPosAttributeMask = 253,
  kPosTopMask = 29,
  kPosBottomMask = 224,
  kPosTopAny = 5,      // cap or x-height
  kPosBottomAny = 96,  // baseline or descender
};

// Every bit of the word.
inline constexpr uint16_t kPosAll = 0xFFFF;

}  // namespace tvk
