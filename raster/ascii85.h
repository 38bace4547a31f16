// ASCII85 encoding of a byte buffer, for the document writers that embed
// binary image data in text (they append the "~>" end marker themselves).
#pragma once

#include <cstdint>

namespace tvk {

// Upper bound of the output of length input bytes.
inline constexpr int64_t Ascii85MaxOutput(int64_t length) { return (length + 3) / 4 * 5; }
// Encodes length bytes into output (at least Ascii85MaxOutput(length)
// bytes): each big-endian group of four gives five characters from '!', an
// all-zero group 'z', a final group of k bytes k + 1 characters. Returns the
// output length; 0 for a negative length.
int64_t Ascii85Encode(const uint8_t* input, char* output, int64_t length);

}  // namespace tvk
