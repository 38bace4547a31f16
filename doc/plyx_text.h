// The PLYX text form of records and characters, shared by the PLYX
// writers: '[' letter, then ';' and the text of each argument, then ']'
// only when there is an argument. Strings are quoted with inner quotes
// doubled; integers are decimal; characters are one raw byte. Text bytes
// are raw, '[' doubled. Line ends carry no meaning for a reader.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "doc/plyx_command.h"

namespace tvk {

// One argument of a staged record.
struct PlyxOut {
  uint16_t type;
  int32_t value;
  const char* text;
};
inline PlyxOut PInt(int32_t v) { return PlyxOut{kArgInt, v, nullptr}; }
inline PlyxOut PStr(const char* s) { return PlyxOut{kArgString, 0, s}; }
inline PlyxOut PChar(uint8_t c) { return PlyxOut{kArgChar, c, nullptr}; }

// Writes one record through the output buffer.
void PlyxPutRecord(uint8_t letter, const PlyxOut* args, int count);
void PlyxPutRecord(uint8_t letter, std::initializer_list<PlyxOut> args);
// One string argument (quoted, inner quotes doubled) or integer argument.
void PlyxPutArgString(const char* text);
void PlyxPutInt(int32_t v);
// One character of a text line; '[' is written twice.
void PlyxPutTextByte(uint8_t c);
// Chooses the line end from kSettingLineEnds: 1 LF, 2 CR, anything else CR LF.
void PlyxLineEndChoose();
void PlyxLineEnd();
// Writes one record in inline form: no ';' before the first argument,
// ']' only when there are arguments. -2 for 'g', -3 for 'Z', else 0.
int PlyxPutInlineRecord(uint8_t letter, const PlyxArg* args, int count);

}  // namespace tvk
