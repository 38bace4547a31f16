// The extra word of a character record (CharDesc::extra), which the
// language data fills and the recognisers test through CharExtraTest. Most
// bits say that the record lists components of the kind the same bit marks
// in the component flags (records/char_component_bits.h). Each bit has one name
// here; where a stage reads a bit its own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum CharExtraBits : uint16_t {
  // Lists look-alike parts ("m" as "rn"); the alternative readings add them.
  kExtraHasParts = 0x1,
  // Lists its base letter (an accented letter); cell re-recognition adds
  // it, and the lexicon fixes read a foreign letter through it.
  kExtraBaseLetter = 0x2,
  // Its case partner looks alike ("c", "o", "s"); cell re-recognition adds
  // the partner two below.
  kExtraPartner = 0x4,
  // A bar ("|"): cell re-recognition adds the set's special list.
  kExtraSpecialList = 0x8,
  // Cell re-recognition adds the parts of flag 0x10 for a member of a
  // kind-14 chunk; the template classifier gives the code its partner's
  // equivalence class.
  kExtraParts16 = 0x10,
  // Has two-letter components ("æ", "ß").
  kExtraTwoLetter = 0x20,
  // The digit network does not judge the reading.
  kExtraNoDigitNet = 0x40,
  // Lists a mark part (an accent over its letter), which the lexicon check
  // reads as the plain letter.
  kExtraHasMark = 0x80,
  // The template classifier gives the code the equivalence class of "I".
  kExtraUseCapitalI = 0x100,
};

}  // namespace tvk
