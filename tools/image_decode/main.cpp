// tarvisk-image-decode: decodes a bilevel TIFF with the engine's page-image
// decoder and writes the page as raw PBM.
//   tarvisk-image-decode IN.tif OUT.pbm
// Exit status 0 on success, 1 on a usage error, 2 when the file cannot be
// read or its data is invalid.
#include <cstdio>
#include <string>

#include "tools/image_decode/tiff_decode.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarvisk-image-decode IN.tif OUT.pbm\n");
    return 1;
  }
  tvkimage::TiffStrips strips;
  tvkimage::Page page;
  std::string error;
  int32_t rowsDecoded = 0;
  if (!tvkimage::ReadTiffStrips(argv[1], strips, error) || !tvkimage::DecodeStrips(strips, page, rowsDecoded, error)) {
    std::fprintf(stderr, "tarvisk-image-decode: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  if (rowsDecoded < page.rows)
    std::fprintf(stderr, "tarvisk-image-decode: %s: data ends after %d of %d rows\n", argv[1], rowsDecoded,
                 page.rows);
  if (!tvkimage::WritePbm(argv[2], page)) {
    std::fprintf(stderr, "tarvisk-image-decode: cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}
