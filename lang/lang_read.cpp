// Big-endian stream reads for the language file loaders.
#include "lang/lang_read.h"

#include "tvk/defines.h"

namespace tvk {

// Loops because the stream may deliver fewer bytes than asked; only a count of zero or less ends
// it early. With n = 0 it succeeds without touching the stream. On failure the bytes already
// delivered stay in buffer.
bool LangReadBytes(const StreamCallbacks* in, void* buffer, size_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    const int got = in->read(p, 1, n, in->handle);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool LangReadU8(const StreamCallbacks* in, uint8_t* value) { return LangReadBytes(in, value, 1); }

// Bytes 01 2C give 1 * 256 + 44 = 300. A short read leaves *value unchanged.
bool LangReadU16(const StreamCallbacks* in, uint16_t* value) {
  uint8_t b[2];
  if (!LangReadBytes(in, b, 2)) return false;
  *value = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return true;
}

bool LangReadU32(const StreamCallbacks* in, uint32_t* value) {
  uint8_t b[4];
  if (!LangReadBytes(in, b, 4)) return false;
  *value = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  return true;
}

// Reads and discards, since the stream is used only through its read slot here: 600 bytes go as
// 256, 256 and 88.
bool LangSkipBytes(const StreamCallbacks* in, size_t n) {
  uint8_t scratch[256];
  while (n > 0) {
    const size_t step = n < sizeof scratch ? n : sizeof scratch;
    if (!LangReadBytes(in, scratch, step)) return false;
    n -= step;
  }
  return true;
}

int32_t ReadBeWord(const StreamCallbacks* in, int* result) {
  uint8_t b[4] = {};
  const int got = in->read(b, 1, 4, in->handle);
  if (got <= 0) {
    *result = kErrLanguageFile;
    return 0;
  }
  // A partial word keeps what arrived; the rest reads as zero.
  for (int have = got; have < 4;) {
    const int more = in->read(b + have, 1, static_cast<size_t>(4 - have), in->handle);
    if (more <= 0) break;
    have += more;
  }
  *result = 0;
  // The upper two bytes are dropped, so 00 01 00 7C also gives 124.
  return b[2] << 8 | b[3];
}

}  // namespace tvk
