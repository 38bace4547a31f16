// The output buffer every writer fills and the format dispatch of the
// write step: DocumentFormat formats the page, DocumentWrite checks the
// format against the engine state, runs its writer and drains the buffer
// into the caller's stream.
#pragma once

#include <cstdint>

#include "doc/doc_services.h"
#include "tvk/streams.h"

namespace tvk {

// Appends one byte (the buffer is made on the first byte; fatal error 6
// when it cannot be).
void OutPutByte(uint8_t byte);
// Appends a 16-bit unit, low byte first.
void OutPutChar16(uint16_t unit);
// Bytes written and not yet drained.
int OutPending();
// 0 or -100: stores an accepted format code.
int OutFormatSelect(int code);
// The bytes drained, -590 when nothing was pending, 0 when the stream was
// full from the start (the bytes stay pending).
int OutDrain(const StreamCallbacks* stream);
// Drops the buffer without freeing it: engine stop destroyed its pool.
void OutputBufferForget();
// Zone bounds only (format 3's formatting); sets no state bit.
int DocumentFormatBoundsOnly();

}  // namespace tvk
