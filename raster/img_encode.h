// Bilevel image output coders: turn the rows a ZoneImgReader delivers into
// an encoded byte stream for the document writers, strip by strip. Each
// strip is scaled to the requested resolution and scale (nearest
// neighbour), repacked and coded as one self-contained block in the
// reader's encoded queue, from which it is drained to a stream.
#pragma once

#include <cstdint>

#include "raster/zone_img_reader.h"
#include "tvk/streams.h"

namespace tvk {

// Compression kinds; any other kind (and a run kind with the raw-output
// flag set) gives raw bits: 1-bit rows, each completed to a byte and padded.
enum CmprsKind : int32_t {
  kCmprsT4Aligned = 1,  // T.4 one-dimensional, no EOL, rows byte-aligned
  kCmprsT4Eol = 3,      // T.4 one-dimensional, EOL first and after every row
  kCmprsT4Fill = 4,     // as 3, every EOL ending a byte
  kCmprsT6 = 5,         // T.6, EOFB after each block
  kCmprsRawBytes = 6,   // rows packed at the output depth, padded to the alignment
  kCmprsPackBits = 8,   // PackBits per padded row
};

// Configures the encoding fields of an attached reader: output resolution
// (clamped to 50..600 unless the source is beyond), scale (20..500), output
// size, steps, strips and coder. 1, or 0 for an unusable request: a source
// resolution below 1, an alignment or rows per strip below 1, an output
// side below 1 or above 2^24 pixels, or a depth and kind pair without a
// coder (run kinds need 1-bit source and output; raw bytes and PackBits
// need the output depth equal to a 1-, 2- or 8-bit source depth).
// Output depth 4 is grey: a 1-bit source reduced by the factor source x
// resolution / output x resolution (2, 4 or 8) to cells of
// 15 x white pixels / factor^2 (pixels past the source white), coded with
// PackBits only (kind 8), rows padded with 0xFF; refused too when the
// output is wider than the reduced source (rounded up to 32 pixels) or the
// source wider, or a strip taller, than 65535 pixels.
int CmprsSetup(ZoneImgReader* reader);
// Codes the next strip into the reader's queue (releasing any earlier queue
// with its undrained bytes). Bytes waiting; -240 without encoding state,
// -130 when memory fails, -590 for an empty strip or after the last strip.
int32_t CmprsWriteImage(ZoneImgReader* reader);
// Writes up to n waiting bytes to the stream. Bytes written; -104 when the
// stream writes less (the rest stays queued), -590 when nothing is left.
// When passing raw rows through, n counts source row bytes and whole rows
// are written, each followed by its pad bytes (not counted).
int32_t CmprsDrain(ZoneImgReader* reader, int32_t n, const StreamCallbacks* stream);
// Start and stop of the coders, called at image-library start and stop. The
// run coder finds run boundaries by counting leading zeros and needs no run
// tables, so both do nothing.
void CmprsTablesInit();
void CmprsTablesRelease();
// Frees the reader's row buffers and encoded queue.
void ZoneImgReaderDispose(ZoneImgReader* reader);

}  // namespace tvk
