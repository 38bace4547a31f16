// Encoding of bilevel pages with the engine's output coders: the strips are
// coded by the coders (one block per strip) and libtiff only writes the
// container, with the compression and T4 options that match the kind. Also
// the ASCII85 encoding of a file. Used by tarvisk-image encode and by the
// coders' tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/image/pbm.h"

namespace tvk {

// The coder kind of a --kind name (mh 1, g3 3, g3-fill 4, g4 5, raw 6,
// packbits 8); 0 for an unknown name.
int32_t EncodeKindOf(const std::string& name);

// Codes a page's strips of rowsPerStrip rows with the engine's coders under
// kind (at 300 dpi, unscaled), one vector per strip. False with a reason.
bool EncodePageStrips(const PbmImage& page, int32_t kind, int32_t rowsPerStrip,
                      std::vector<std::vector<uint8_t>>& strips, std::string& error);

// Writes the coded strips as a min-is-white TIFF whose compression matches
// kind. False with a reason.
bool WriteTiffStrips(const std::string& path, const PbmImage& page, int32_t kind, int32_t rowsPerStrip,
                     const std::vector<std::vector<uint8_t>>& strips, std::string& error);

// ASCII85 of a whole file into another (no delimiters). False with a reason.
bool Ascii85File(const std::string& in, const std::string& out, std::string& error);

}  // namespace tvk
