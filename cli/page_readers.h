// Page readers of the command-line host: PBM (P1, P4) by our own bounded
// parser, bilevel TIFF through libtiff, PNG through libpng. Each turns a file
// into a 1-bit page as the host stand-in takes it: 1 = black, leftmost pixel
// in the most significant bit, rows of (width + 7) / 8 bytes, padding bits 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvkcli {

// Largest side a page may have: character boxes travel to the host as u16.
inline constexpr uint32_t kMaxPageSide = 65535;

struct Page {
  int32_t width = 0;
  int32_t rows = 0;
  int32_t xDpi = 0;  // 0: the file carries no resolution
  int32_t yDpi = 0;
  std::vector<uint8_t> bits;  // rows * BytesPerRow()

  int32_t BytesPerRow() const { return (width + 7) / 8; }
};

// Outcome of a read: ok, or a one-line reason without the file name.
struct ReadResult {
  bool ok = false;
  std::string error;
};

// Reads the page in path, choosing the reader by the file's first bytes.
ReadResult ReadPage(const std::string& path, Page& page);

// The single readers. ReadPbm parses bytes already in memory; the others
// read the named file.
ReadResult ReadPbm(const uint8_t* data, size_t size, Page& page);
ReadResult ReadTiff(const std::string& path, Page& page);
ReadResult ReadPng(const std::string& path, Page& page);

// Checks a page size against the host's limits; empty when it fits.
std::string CheckPageSize(uint64_t width, uint64_t rows);

}  // namespace tvkcli
