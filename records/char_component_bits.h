// The component flags of a character record (CharDesc::partFlags, one word
// a component), which CharPartsNext selects components by. Each bit has one
// name here.
#pragma once

#include <cstdint>

namespace tvk {

enum CharComponentBits : uint16_t {
  // A look-alike part ("rn" of "m").
  kComponentLookAlike = 0x1,
  // The base letter of an accented letter.
  kComponentBaseLetter = 0x2,
  // CharPartsNext's mask 8 answers the set's special list instead.
  kComponentSpecialList = 0x8,
  kComponentFlag16 = 0x10,
  // One of the two letters of a ligature ("o" and "e" of "œ").
  kComponentTwoLetter = 0x20,
  // The mark over a letter.
  kComponentMark = 0x80,
  // Its name holds a code the set lacks (set at activation).
  kComponentUnusable = 0x1000,
};

}  // namespace tvk
