// Page-image input decoder: turns the host's page image, read through a
// StreamCallbacks table, into 1-bit rows of the engine's layout (1 = black,
// most significant bit first, each row padded to the buffer's stride with
// zero bytes). Page acquisition calls ImgDecodeRows once per step with the
// strip buffer it fills; the decoder keeps its state in the target between
// calls, so input may end anywhere, and closes itself when the image is
// complete. The fax codings live in fax_decode; raw rows, PackBits and
// run-length bytes are decoded here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvk/streams.h"

namespace tvk {

// Input format codes.
enum ImgInputCode : int32_t {
  kImgFaxMhNoEol = 1,  // T.4 one-dimensional, no EOL, lines byte-aligned
  kImgFaxMr = 2,       // T.4 two-dimensional, EOL + tag bit before lines
  kImgFaxMh = 3,       // T.4 one-dimensional with EOL
  kImgFaxMhFill = 4,   // as 3, with fill bits before each EOL
  kImgFaxT6 = 5,       // T.6, white first reference line, EOFB ends the image
  kImgRaw = 6,
  kImgRawToo = 7,  // the same as 6
  kImgPackBits = 8,
  kImgRunBytes = 11,
  kImgRawBottomUp = 13,
};

// Decoder phase, kept in DecodeTarget::phase.
enum ImgDecodePhase : int32_t {
  kImgPhaseDone = 0,       // image finished (or closed)
  kImgPhaseFirst = 1,      // the next call starts an image
  kImgPhaseStripDone = 2,  // a call returned, more to come
  kImgPhaseDecoding = 3,
};

// One strip buffer as acquisition hands it over. The caller sets base,
// writePos and rowStart to the buffer's start (rowStart: the row being
// written), freeBytes to its size, rowsWritten to 0, and phase to
// kImgPhaseFirst for an image's first buffer; for the following buffers of
// the same image it copies the previous target (phase and state included)
// and moves base, writePos and rowStart to the new buffer.
struct DecodeTarget {
  uint8_t* base;
  uint8_t* writePos;
  uint8_t* rowStart;
  void* state;           // fax decoder, PackBits or run-length state
  int32_t freeBytes;     // bytes of the buffer not yet holding whole rows
  int32_t rowsWritten;   // whole rows this buffer has received
  int32_t stride;        // bytes per output row
  uint16_t width;        // pixels per row
  int32_t moreInput;     // non-zero while further strip buffers of the image follow
  int32_t phase;         // ImgDecodePhase
  int32_t bitsPerPixel;  // of the input: 0 or 1
};

// Decodes rows of input format `code` into the target: at most *rows rows
// (decremented for each finished row) and as many as fit into its free
// bytes. rowBytes is the input bytes per row of the raw and PackBits codes
// (at most the stride); bitReverse reverses the bit order of every input
// byte of the raw and fax codes; the decoder's memory comes from `pool`.
// Returns the bytes written into the buffer by this call; end of input is no
// error. -510 for invalid input or arguments (unsupported code, depth above 1,
// rowBytes above the stride, a damaged stream); -130 when memory runs out.
// After a failure the decoder is closed.
int32_t ImgDecodeRows(DecodeTarget* target, int32_t code, int32_t rowBytes, int32_t* rows,
                      const StreamCallbacks* input, int32_t bitReverse, int32_t pool);

// Releases the decoder state of `code` held by the target; phase 0.
void ImgDecodeClose(DecodeTarget* target, int32_t code, int32_t pool);

// Reverses the bit order of n bytes in place.
void BytesTranslate(uint8_t* bytes, size_t n);

}  // namespace tvk
