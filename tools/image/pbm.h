// PBM (portable bitmap) reading and writing for the command-line host, the
// imaging tools and the tests: plain P1 and raw P4, 1 = black, rows at rest
// in byte order (first pixel in the most significant bit of a byte, each row
// (width + 7) / 8 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tvk {

struct PbmImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bits;  // height rows of RowBytes() bytes, padding bits clear

  size_t RowBytes() const { return (static_cast<size_t>(width) + 7) / 8; }
};

// Largest width and height accepted, so framed copies fit the library's 32-bit sizes.
inline constexpr int32_t kPbmMaxSide = 1 << 20;

// The bytes of a PBM file as the parser takes them: from memory or from a
// stream, never past the end.
class PbmSource {
 public:
  virtual ~PbmSource() = default;
  virtual int Peek() = 0;  // the next byte without taking it; -1 at the end
  virtual int Next() = 0;  // takes the next byte; -1 at the end
  // Takes n bytes into to; false when fewer were left.
  virtual bool Read(uint8_t* to, size_t n) = 0;
  virtual uint64_t Remaining() const = 0;  // bytes not yet taken
};

// The size and kind of a PBM image, from its header.
struct PbmHeader {
  uint64_t width = 0;
  uint64_t height = 0;
  bool raw = false;  // P4; P1 otherwise

  uint64_t RasterBytes() const { return height * ((width + 7) / 8); }  // of a raw image
};

// Reads the header of a P1 or P4 image from the source's position, up to
// and including the white space after the height; sizes above maxSide are
// refused. False with the reason, as PbmReadImage gives it.
bool PbmReadHeader(PbmSource& in, uint64_t maxSide, PbmHeader& header, std::string& error);
// Reads the raster that follows header, as PbmReadImage does.
bool PbmReadRaster(PbmSource& in, const PbmHeader& header, PbmImage& image, std::string& error);
// Reads one P1 or P4 image from the source's position. Sizes above maxSide
// are refused, and the data must be able to hold the image before any
// memory is taken for it. False with the reason ("not a PBM image", "bad
// PBM header", "truncated PBM header", "empty PBM image", "too large",
// "truncated PBM data", "bad PBM pixel") for malformed or truncated data.
// Padding bits come back clear; bytes after the image are not taken.
bool PbmReadImage(PbmSource& in, uint64_t maxSide, PbmImage& image, std::string& error);
// PbmReadImage over the bytes of a file.
bool PbmParse(const uint8_t* data, size_t size, PbmImage& image, std::string& error,
              uint64_t maxSide = kPbmMaxSide);
// Reads the first image of a file; false with a message in error.
bool PbmRead(const std::string& path, PbmImage& image, std::string& error);
// Encodes as P4 ("P4\n<w> <h>\n" then the rows) or, with plain, as P1.
std::vector<uint8_t> PbmEncode(const PbmImage& image, bool plain = false);
// Writes the P4 (or P1) form to a file; false with a message in error.
bool PbmWrite(const std::string& path, const PbmImage& image, std::string& error, bool plain = false);

}  // namespace tvk
