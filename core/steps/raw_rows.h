// Raw-row input of page acquisition (input formats 6 and 7): rows of n
// bytes, 1 bit per pixel, read through a stream into a strip buffer whose
// rows are padded with zero bytes to the buffer's stride. A strip may end in
// the middle of a row; the next call completes it.
#pragma once

#include <cstdint>

#include "tvk/streams.h"

namespace tvk {

// Where one call of an input decoder writes: filled by acquisition for each
// strip buffer and kept across calls of one image.
struct DecodeTarget {
  uint8_t* base;          // buffer start
  uint8_t* writePos;      // next byte to write
  uint8_t* rowStart;      // start of the row being written
  void* decoderState;
  int32_t freeBytes;      // bytes from rowStart to the end of the buffer
  int32_t rowsWritten;
  int32_t stride;         // bytes of one output row
  uint16_t width;         // pixels
  int32_t moreInput;      // non-zero while further strips follow
  int32_t phase;          // 1 first call, 3 decoding, 2 strip done, 0 image done
  int32_t bitsPerPixel;
};

enum DecodePhase : int32_t { kPhaseDone = 0, kPhaseFirst = 1, kPhaseStrip = 2, kPhaseDecoding = 3 };

// Reads whole rows of n bytes (n <= stride) while *rows is positive and a
// row fits in the free bytes; a short read keeps the partial row. Rows are
// bit-reversed when reverse is set. Answers the bytes of the rows finished
// (padding included) and lowers *rows for each; -510 for more than 1 bit
// per pixel or n outside 1..stride.
int RawRowsDecode(DecodeTarget* target, int32_t n, int32_t* rows, const StreamCallbacks* in, bool reverse);

}  // namespace tvk
