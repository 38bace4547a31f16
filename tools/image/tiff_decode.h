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
  int32_t inputCode = 0;           // the decoder's input format code
  bool bitReverse = false;         // FillOrder 2
  bool minIsBlack = false;         // sample 1 is white
  std::vector<uint8_t> data;       // the strips, one after the other
  std::vector<size_t> stripSizes;  // bytes of each strip in data
  std::vector<bool> stripCut;      // the file ends inside this strip
};

// Reads the raw strips and picks the input code: compression 2 gives 1;
// 3 gives 3, with fill bits 4, two-dimensional 2; 4 gives 5; PackBits 8;
// none 6. False with a reason for anything else (not bilevel, tiled,
// another compression, a page of kMaxDecodeBytes or more) or an unreadable
// file. Strip sizes are held to the file's size: what lies past its end
// is missing, which marks the strip cut.
bool ReadTiffStrips(const std::string& path, TiffStrips& strips, std::string& error);

// The decoder's buffer sizes are 32-bit: pages of this many bytes or more are refused.
inline constexpr uint64_t kMaxDecodeBytes = uint64_t{1} << 31;

// Decodes each strip through the engine's decoder into a page. False with a
// reason when the decoder refuses the data or a complete strip gives fewer
// rows than it holds (corrupt data). A file that ends early leaves the
// missing rows white and sets rowsDecoded below the page's rows.
bool DecodeStrips(const TiffStrips& strips, PbmImage& page, int32_t& rowsDecoded, std::string& error);

}  // namespace tvk
