// Fax line decoder: decodes ITU-T T.4 (one- and two-dimensional) and T.6
// coded lines into rows of the page buffer for the input decoder
// (img_decode), repairing damaged T.4 lines from the row above. One decoder
// serves one image; the input decoder re-binds it to each strip buffer.
#pragma once

#include <cstdint>

#include "raster/img_decode.h"

namespace tvk {

struct FaxDecoder;

// Opens a decoder for input code 1..5 on the target's width, with its
// buffers from `pool`. The repair limit is half the rows that fit into the
// target's free bytes. Null when memory runs out.
FaxDecoder* FaxDecoderOpen(const DecodeTarget* target, int32_t code, bool bitReverse, int32_t pool);
void FaxDecoderClose(FaxDecoder* decoder, int32_t pool);

// Makes `target` the buffer lines are written to, and `input` the stream
// they are read from.
void FaxDecoderBind(FaxDecoder* decoder, DecodeTarget* target, const StreamCallbacks* input);

// Readies the decoder for the next strip of coded input: lines start
// afresh (T.6 and code 1 on a byte boundary, past an EOFB left over from the
// strip before), against an all-white reference line, and code 2 with a
// one-dimensional line.
void FaxDecoderReset(FaxDecoder* decoder);

// Decodes the next line into `row` (the stride of the bound target, padded
// with zeros). *produced tells whether a row was written; it is false when
// the input ended (the line in progress is dropped and decoding resumes
// there on the next call) or an end-of-block code ended the image.
// Returns 0, or -510 for an unrecoverable coding error.
int32_t FaxDecodeLine(FaxDecoder* decoder, uint8_t* row, bool* produced);

}  // namespace tvk
