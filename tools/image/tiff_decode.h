// Decoding of bilevel TIFF pages with the engine's page-image decoder: the
// raw strip bytes are read with libtiff (no libtiff decoding) and decoded
// under the input format code that matches the TIFF's compression and
// options. Used by tarvisk-image decode and by the decoder's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/image/pbm.h"

namespace tvk {

// The coded strips of a TIFF's first image, ready for the decoder.
struct TiffStrips {
  int32_t width = 0;
  int32_t rows = 0;
  int32_t rowsPerStrip = 0;
  int32_t inputCode = 0;    // the decoder's input format code
  bool bitReverse = false;  // FillOrder 2
  bool minIsBlack = false;  // sample 1 is white
  std::vector<uint8_t> data;  // the strips, one after the other
};

// Reads the raw strips and picks the input code: compression 2 gives 1;
// 3 gives 3, with fill bits 4, two-dimensional 2; 4 gives 5; PackBits 8;
// none 6. False with a reason for anything else (not bilevel, tiled,
// another compression) or an unreadable file.
bool ReadTiffStrips(const std::string& path, TiffStrips& strips, std::string& error);

// Decodes the strips through the engine's decoder into a page. False with a
// reason when the decoder refuses the data. A stream that ends early leaves
// the missing rows white and sets rowsDecoded below the page's rows.
bool DecodeStrips(const TiffStrips& strips, PbmImage& page, int32_t& rowsDecoded, std::string& error);

}  // namespace tvk
