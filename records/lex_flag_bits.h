// The lexicon result flags of a word (WordChunk::lexiconFlags, the second
// result field) and of a candidate spelling during the lexicon check. Each
// bit has one name here; where a stage reads a bit its own way, the line
// says so.
#pragma once

#include <cstdint>

namespace tvk {

enum LexFlagBits : uint16_t {
  // A chunk without readings; the word is not marked for recognition.
  kLrNoReading = 0x1,
  kLrScanned = 0x2,
  // Its case is in doubt (a capital inside lower case).
  kLrCaseDoubt = 0x4,
  // A rival reading of the first letter spells another word; the finish
  // does not count such a word as confirmed, and outside the last pass it
  // loses its numeric mark.
  kLrRival = 0x8,
  kLrNotAllowed = 0x20,
  // Found only as a capital-only entry (a name, an acronym) read without
  // its capital; word splits and joins do not count it as found.
  kLrCapitalForm = 0x40,
  // Letters and digits mixed; with kSdDigits alone the split step tries
  // the word again.
  kLrMixed = 0x80,
  kLrInserted = 0x100,
  kLrStrictReject = 0x200,
  kLrAttributeMix = 0x400,
  kLrWildcard = 0x8000,
};

}  // namespace tvk
