// What adding a reading asks of the character set in use. The character
// set's owner installs the view whenever it makes a set active; until then
// no set is in use and every one-character reading is refused.
#pragma once

#include <cstdint>

namespace tvk {

struct ReadingCharset {
  const uint8_t* (*presence)();     // the presence table in use, null for none
  bool (*severalPieces)(int code);  // a present code drawn in several pieces
};

// Installs the view; null entries answer "no set" and false.
void ReadingCharsetSet(const ReadingCharset& view);
const ReadingCharset& ReadingCharsetGet();

}  // namespace tvk
