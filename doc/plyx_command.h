// The PLYX command buffer: the one in-memory record (a letter and up to
// 2000 typed arguments) that the producer fills and hands to the receiver,
// and the page variables the producer's unit conversions use.
#pragma once

#include <cstdint>

#include "doc/doc_services.h"

namespace tvk {

inline constexpr int kPlyxMaxArgs = 2000;

enum PlyxArgType : uint16_t {
  kArgString = 1,
  kArgInt = 2,
  kArgChar = 3,
  kArgPixelsX = 4,  // i16 pixels, stored as 1/254 inch (type 2)
  kArgPixelsY = 5,
};

struct PlyxArg {
  uint16_t type;
  int32_t value;
  const char* text;  // strings: owned by the sender, valid while the record is received
};

struct PlyxCommand {
  uint8_t letter;
  uint16_t count;
  PlyxArg args[kPlyxMaxArgs];

  // Argument i as an integer (a character in its low byte); 0 when absent.
  int32_t Int(int i) const { return i < count ? args[i].value : 0; }
  // Argument i as a string; null when absent or not a string.
  const char* Str(int i) const { return i < count && args[i].type == kArgString ? args[i].text : nullptr; }
};

PlyxCommand& PlyxCmd();
// Starts a record: letter set, no arguments.
void PlyxCmdBegin(uint8_t letter);
// Appends one argument read through p by type (see PlyxArgType); an
// argument beyond the 2000th is dropped.
void PlyxCmdArg(const void* p, int type);
// Pixels to 1/254 inch with the x (type 4) or y (type 5) resolution,
// halves away from zero.
int32_t PlyxPixelsToUnits(int32_t value, int type);
// PlyxCmdArg of a value: an integer, a character, or pixels (i16) along x or y.
void PlyxArgInt(int32_t v);
void PlyxArgChar(uint8_t c);
void PlyxArgX(int pixels);
void PlyxArgY(int pixels);
// A record without arguments, received at once.
int PlyxCmdSend(uint8_t letter);

}  // namespace tvk
