// Big-endian reads of the language and shape files through a stream's read
// slot. Every reader answers false on a short read; nothing is read past
// what the caller asked for, so a malformed file can only end a section.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvk/streams.h"

namespace tvk {

// Reads exactly n bytes into buffer; false when the stream ends first.
bool LangReadBytes(const StreamCallbacks* in, void* buffer, size_t n);
bool LangReadU8(const StreamCallbacks* in, uint8_t* value);
bool LangReadU16(const StreamCallbacks* in, uint16_t* value);
bool LangReadU32(const StreamCallbacks* in, uint32_t* value);
// Skips n bytes; false when the stream ends first.
bool LangSkipBytes(const StreamCallbacks* in, size_t n);

// One header or tag word: 4 bytes of which bytes 2 and 3 form the value.
// A read delivering at least one byte counts (missing bytes read as 0);
// nothing at all gives 0 and -320 in *result.
int32_t ReadBeWord(const StreamCallbacks* in, int* result);

}  // namespace tvk
