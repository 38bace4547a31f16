// PBM (portable bitmap) reading and writing for the imaging tools and tests:
// plain P1 and raw P4, 1 = black, rows at rest in byte order (first pixel in
// the most significant bit of a byte, each row (width + 7) / 8 bytes).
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

// Parses a P1 or P4 image from the bytes of a file. Every read is bounded by
// size; false with a message in error for malformed or truncated data.
bool PbmParse(const uint8_t* data, size_t size, PbmImage& image, std::string& error);
// Reads a file; false with a message in error.
bool PbmRead(const std::string& path, PbmImage& image, std::string& error);
// Encodes as P4 ("P4\n<w> <h>\n" then the rows) or, with plain, as P1.
std::vector<uint8_t> PbmEncode(const PbmImage& image, bool plain = false);
// Writes the P4 (or P1) form to a file; false with a message in error.
bool PbmWrite(const std::string& path, const PbmImage& image, std::string& error,
              bool plain = false);

}  // namespace tvk
