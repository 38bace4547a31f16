// The class flags of a character record, which the class queries of
// lang_services.h test and recognition names in its masks.
#pragma once

#include <cstdint>

namespace tvk {

enum CharClassBits : uint32_t {
  kClassWordStartA = 0x20,  // the two punctuation classes tested at word starts
  kClassWordStartB = 0x80,
  kClassSentenceEnd = 0x200,
  kClassUpper = 0x800,
  kClassLower = 0x1000,
  kClassLetter = 0x1800,
  kClassDigit = 0x2000,
  kClassForeign = 0x20000,
  kClassPresent = 0x40000,
};

}  // namespace tvk
