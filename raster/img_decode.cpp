// Page-image input decoder: the per-call driver of ImgDecodeRows with its
// set-up and finish, and the byte-oriented decoders: raw rows (top-down and
// bottom-up), PackBits and run-length bytes. Every decoder fills whole rows
// of rowBytes bytes and pads each to the stride; a row left incomplete when
// the input ends is kept (write position inside it) and completed by the
// next call.
#include "raster/img_decode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/memory.h"
#include "raster/fax_decode.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr std::array<uint8_t, 256> kBitReverse = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
    t[b] = static_cast<uint8_t>(r);
  }
  return t;
}();

// Run-length bytes waiting for the next call: `remaining` bytes of the
// complemented `value`, or, with countPending, a count whose value byte is
// still to be read.
struct RunBytesState {
  int32_t value;
  int32_t remaining;
  int32_t count;
  int32_t countPending;
};

// PackBits state byte: 0 nothing pending; 1..128 literal bytes still to
// copy; 129..255 a repeat header whose value byte is still to be read.
constexpr uint8_t kPackBitsLiteralMax = 128;

bool IsFax(int32_t code) { return code >= kImgFaxMhNoEol && code <= kImgFaxT6; }

bool IsSupported(int32_t code) {
  return IsFax(code) || code == kImgRaw || code == kImgRawToo || code == kImgPackBits ||
         code == kImgRunBytes || code == kImgRawBottomUp;
}

bool IsRaw(int32_t code) { return code == kImgRaw || code == kImgRawToo || code == kImgRawBottomUp; }

inline int32_t RowFill(const DecodeTarget* t) { return static_cast<int32_t>(t->writePos - t->rowStart); }

// Pads the completed row, counts it and moves to the next row: the one
// below, or for bottom-up input the one above.
void FinishRow(DecodeTarget* t, int32_t rowBytes, int32_t* rows, bool bottomUp) {
  std::memset(t->rowStart + rowBytes, 0, static_cast<size_t>(t->stride - rowBytes));
  t->freeBytes -= t->stride;
  ++t->rowsWritten;
  --*rows;
  if (!bottomUp) t->rowStart += t->stride;
  else if (t->freeBytes >= t->stride) t->rowStart = t->base + t->freeBytes - t->stride;
  t->writePos = t->rowStart;
}

inline bool RowBudgetLeft(const DecodeTarget* t, const int32_t* rows) {
  return *rows > 0 && t->freeBytes >= t->stride;
}

// Raw rows (codes 6, 7, 13): each call first completes a partial row; a
// short read ends the call. Answers the bytes written, padding included.
int32_t DecodeRaw(DecodeTarget* t, int32_t rowBytes, int32_t* rows, const StreamCallbacks* in, bool reverse,
                  bool bottomUp) {
  int32_t written = 0;
  while (RowBudgetLeft(t, rows)) {
    int32_t fill = RowFill(t);
    int got = in->read(t->writePos, 1, static_cast<size_t>(rowBytes - fill), in->handle);
    if (got <= 0) break;
    t->writePos += got;
    written += got;
    if (fill + got < rowBytes) break;
    if (reverse) BytesTranslate(t->rowStart, static_cast<size_t>(rowBytes));
    written += t->stride - rowBytes;
    FinishRow(t, rowBytes, rows, bottomUp);
  }
  return written;
}

// PackBits rows (code 8). A run that would pass the row end is invalid.
int32_t DecodePackBits(DecodeTarget* t, int32_t rowBytes, int32_t* rows, const StreamCallbacks* in,
                       uint8_t* state) {
  while (RowBudgetLeft(t, rows)) {
    while (RowFill(t) < rowBytes) {
      int32_t room = rowBytes - RowFill(t);
      if (*state >= 1 && *state <= kPackBitsLiteralMax) {
        int got = in->read(t->writePos, 1, *state, in->handle);
        if (got < 0) got = 0;
        t->writePos += got;
        *state = static_cast<uint8_t>(*state - got);
        if (*state) return 0;
        continue;
      }
      int header = *state;
      if (!header) {
        header = in->getc(in->handle);
        if (header < 0) return 0;
        if (header == 128) continue;
      }
      *state = 0;
      if (header < 128) {
        if (header + 1 > room) return kErrImageData;
        *state = static_cast<uint8_t>(header + 1);
        continue;
      }
      int32_t count = 257 - header;
      if (count > room) return kErrImageData;
      int value = in->getc(in->handle);
      if (value < 0) {
        *state = static_cast<uint8_t>(header);
        return 0;
      }
      std::memset(t->writePos, value, static_cast<size_t>(count));
      t->writePos += count;
    }
    FinishRow(t, rowBytes, rows, false);
  }
  return 0;
}

// Run-length bytes (code 11): 0xC0..0xFF give a count (low 6 bits) for the
// next byte, other bytes stand for themselves; every output byte is the
// complement of its value. Runs continue across rows.
int32_t DecodeRunBytes(DecodeTarget* t, int32_t rowBytes, int32_t* rows, const StreamCallbacks* in,
                       RunBytesState* s) {
  while (RowBudgetLeft(t, rows)) {
    while (RowFill(t) < rowBytes) {
      if (s->remaining > 0) {
        int32_t n = std::min(s->remaining, rowBytes - RowFill(t));
        std::memset(t->writePos, ~s->value & 0xFF, static_cast<size_t>(n));
        t->writePos += n;
        s->remaining -= n;
        continue;
      }
      int b = in->getc(in->handle);
      if (b < 0) return 0;
      if (s->countPending) {
        s->value = b;
        s->remaining = s->count;
        s->countPending = 0;
      } else if (b >= 0xC0) {
        s->count = b & 0x3F;
        s->countPending = 1;
      } else {
        s->value = b;
        s->remaining = 1;
      }
    }
    FinishRow(t, rowBytes, rows, false);
  }
  // A run left over when the last buffer of the image is full overflows it.
  if (s->remaining > 0 && t->freeBytes < t->stride && !t->moreInput) return kErrImageData;
  return 0;
}

// Fax lines (codes 1..5), one row each, until a line produces nothing.
int32_t DecodeFax(DecodeTarget* t, int32_t* rows, const StreamCallbacks* in) {
  auto* decoder = static_cast<FaxDecoder*>(t->state);
  FaxDecoderBind(decoder, t, in);
  while (RowBudgetLeft(t, rows)) {
    bool produced = false;
    int32_t r = FaxDecodeLine(decoder, t->rowStart, &produced);
    if (r < 0) return r;
    if (!produced) break;
    FinishRow(t, t->stride, rows, false);
  }
  return 0;
}

// First call of an image: the decoder state of the code.
int32_t StartImage(DecodeTarget* t, int32_t code, bool reverse, int32_t pool) {
  t->state = nullptr;
  if (IsFax(code)) {
    t->state = FaxDecoderOpen(t, code, reverse, pool);
  } else if (code == kImgPackBits) {
    t->state = PoolAlloc(pool, 1);
    if (t->state) *static_cast<uint8_t*>(t->state) = 0;
  } else if (code == kImgRunBytes) {
    t->state = PoolAlloc(pool, sizeof(RunBytesState));
    if (t->state) *static_cast<RunBytesState*>(t->state) = RunBytesState{};
  } else {
    if (code == kImgRawBottomUp && t->freeBytes >= t->stride)
      t->writePos = t->rowStart = t->base + t->freeBytes - t->stride;
    return 0;
  }
  return t->state ? 0 : kErrNoMemory;
}

void ReleaseState(DecodeTarget* t, int32_t code, int32_t pool) {
  if (t->state) {
    if (IsFax(code)) FaxDecoderClose(static_cast<FaxDecoder*>(t->state), pool);
    else PoolFree(pool, t->state);
  }
  t->state = nullptr;
  t->phase = kImgPhaseDone;
}

// Arguments a call cannot work with.
bool ArgumentsValid(const DecodeTarget* t, int32_t code, int32_t rowBytes) {
  if (!IsSupported(code) || !t->base || t->stride <= 0 || t->freeBytes < 0) return false;
  if (IsFax(code)) return t->width > 0 && t->width <= static_cast<int64_t>(t->stride) * 8;
  if (IsRaw(code) && (t->bitsPerPixel < 0 || t->bitsPerPixel > 1)) return false;
  return rowBytes > 0 && rowBytes <= t->stride;
}

}  // namespace

void BytesTranslate(uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) bytes[i] = kBitReverse[bytes[i]];
}

int32_t ImgDecodeRows(DecodeTarget* target, int32_t code, int32_t rowBytes, int32_t* rows,
                      const StreamCallbacks* input, int32_t bitReverse, int32_t pool) {
  if (!target || !rows || !input || target->phase < kImgPhaseDone || target->phase > kImgPhaseDecoding)
    return kErrImageData;
  DecodeTarget* t = target;
  bool started = t->phase == kImgPhaseDecoding || t->phase == kImgPhaseStripDone;
  if (!ArgumentsValid(t, code, rowBytes)) {
    if (started) ReleaseState(t, code, pool);
    return kErrImageData;
  }
  if (t->phase == kImgPhaseDone) return 0;
  if (t->phase == kImgPhaseFirst) {
    int32_t r = StartImage(t, code, bitReverse != 0, pool);
    if (r < 0) {
      ReleaseState(t, code, pool);
      return r;
    }
  }
  t->phase = kImgPhaseDecoding;

  uint8_t* before = t->writePos;
  int32_t written = 0;
  int32_t r = 0;
  switch (code) {
    case kImgRaw:
    case kImgRawToo:
    case kImgRawBottomUp:
      written = DecodeRaw(t, rowBytes, rows, input, bitReverse != 0, code == kImgRawBottomUp);
      break;
    case kImgPackBits: r = DecodePackBits(t, rowBytes, rows, input, static_cast<uint8_t*>(t->state)); break;
    case kImgRunBytes:
      r = DecodeRunBytes(t, rowBytes, rows, input, static_cast<RunBytesState*>(t->state));
      break;
    default: r = DecodeFax(t, rows, input); break;
  }
  if (r < 0) {
    ReleaseState(t, code, pool);
    return kErrImageData;
  }
  if (code != kImgRawBottomUp) written = static_cast<int32_t>(t->writePos - before);
  t->phase = kImgPhaseStripDone;

  if (t->freeBytes < t->stride && !t->moreInput) {
    if (code == kImgRawBottomUp)
      t->writePos = t->rowStart = t->base + t->freeBytes + t->rowsWritten * t->stride;
    ReleaseState(t, code, pool);
  } else if (IsFax(code) && *rows == 0) {
    FaxDecoderReset(static_cast<FaxDecoder*>(t->state));
  }
  return written;
}

void ImgDecodeClose(DecodeTarget* target, int32_t code, int32_t pool) {
  if (!target) return;
  if (target->phase == kImgPhaseDecoding || target->phase == kImgPhaseStripDone)
    ReleaseState(target, code, pool);
  target->phase = kImgPhaseDone;
}

}  // namespace tvk
