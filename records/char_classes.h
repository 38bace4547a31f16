// The class flags of a character record (its 32-bit class word), which the
// class queries of lang_services.h test and the recognisers name in their
// masks. Each bit has one name here.
#pragma once

#include <cstdint>

namespace tvk {

// The codes of the engine character set: 0..276.
inline constexpr int kCharCodes = 277;

enum CharClassBits : uint32_t {
  // May attach to the following word (an opening mark).
  kClassOpening = 0x1,
  // May attach to the preceding word (a closing mark).
  kClassClosing = 0x2,
  // Reads like a digit; the dictionary tags words of it.
  kClassDigitLike = 0x4,
  kClassHyphen = 0x8,
  // Punctuation that may stand as a word of its own (tested at word starts).
  kClassStandalone = 0x20,
  // Separates the groups of a number.
  kClassNumericSeparator = 0x40,
  // Belongs to a number (tested at word starts).
  kClassNumeric = 0x80,
  kClassSentenceEnd = 0x200,
  kClassListMark = 0x400,
  kClassUpper = 0x800,
  kClassLower = 0x1000,
  kClassDigit = 0x2000,
  kClassPunctuation = 0x4000,
  // May be raised above the baseline.
  kClassRaisable = 0x8000,
  // A mark that may repeat in a row (leaders).
  kClassRepeatable = 0x10000,
  // A foreign Latin letter.
  kClassForeign = 0x20000,
  // Present in the active set.
  kClassPresent = 0x40000,
  // Greek: takes an accent.
  kClassGreekAccentable = 0x80000,
};

inline constexpr uint32_t kClassLetter = kClassUpper | kClassLower;
inline constexpr uint32_t kClassLetterOrDigit = kClassLetter | kClassDigit;

}  // namespace tvk
