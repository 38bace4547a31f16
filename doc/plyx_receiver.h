// The PLYX receiver: applies one record at a time to the document model.
// Records that need a zone, a line or a valid id and lack it raise fatal
// error 12 and change nothing; a bad header raises 17; a character array
// that cannot grow raises 13.
#pragma once

#include <cstdint>

#include "doc/plyx_command.h"

namespace tvk {

enum PlyxReceiveResult : int {
  kReceivedPageEnd = -2,
  kReceivedStreamEnd = -3,
};

// Applies one record: -2 after 'g', -3 after 'Z', else 0.
int PlyxReceive(const PlyxCommand& record);
// Clears the receiver's state and frees its zone slots (not the zones).
void PlyxReceiverReset();
// Appends one character to the current zone and line; CR, LF, FF, space
// and tab are not stored.
void DocCharAppend(uint8_t code);

}  // namespace tvk
