// Raw-row input: whole rows copied from the stream, optionally bit-reversed,
// and padded to the output stride.
#include "core/steps/raw_rows.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tvk/defines.h"

namespace tvk {

namespace {

// Bit i of a value lands at bit 7 - i, so 0x06 becomes 0x60.
constexpr std::array<uint8_t, 256> ReversedBytes() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int i = 0; i < 8; ++i)
      if (b & (1 << i)) r |= 0x80 >> i;
    t[b] = static_cast<uint8_t>(r);
  }
  return t;
}

constexpr std::array<uint8_t, 256> kReversed = ReversedBytes();

}  // namespace

int RawRowsDecode(DecodeTarget* t, int32_t n, int32_t* rows, const StreamCallbacks* in, bool reverse) {
  if (t->bitsPerPixel > 1 || n < 1 || n > t->stride) return kErrImageData;
  if (t->phase == kPhaseFirst) t->rowStart = t->writePos;
  t->phase = kPhaseDecoding;
  int written = 0;
  while (*rows > 0 && t->freeBytes >= t->stride) {
    // Bytes an earlier call left in this row: with n = 10 and 4 bytes already there, only 6 more
    // are requested.
    const int32_t have = static_cast<int32_t>(t->writePos - t->rowStart);
    const int32_t missing = n - have;
    // A negative read result counts as 0 and ends the loop like a short read.
    const int got = std::clamp(in->read(t->writePos, 1, static_cast<size_t>(missing), in->handle), 0, missing);
    t->writePos += got;
    if (got < missing) break;
    // Reversal waits for the complete row; a partial row reversed now would be reversed again once
    // finished.
    if (reverse)
      for (int32_t i = 0; i < n; ++i) t->rowStart[i] = kReversed[t->rowStart[i]];
    std::memset(t->rowStart + n, 0, static_cast<size_t>(t->stride - n));
    t->rowStart += t->stride;
    t->writePos = t->rowStart;
    t->freeBytes -= t->stride;
    ++t->rowsWritten;
    --*rows;
    written += t->stride;
  }
  // Leaving kPhaseFirst behind makes the next call keep rowStart, so a partial row is resumed.
  t->phase = kPhaseStrip;
  return written;
}

}  // namespace tvk
