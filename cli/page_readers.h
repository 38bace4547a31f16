// Page readers of the command-line host: PBM (P1, P4), PGM and PPM (P2,
// P3, P5, P6) by our own bounded parsers, TIFF through libtiff, PNG through
// libpng, JPEG through libjpeg. Grey and colour pages are thresholded with
// one level for the page from their histogram (grey_page.h). Each turns a file
// into 1-bit pages as the host stand-in takes them: 1 = black, leftmost pixel
// in the most significant bit, rows of (width + 7) / 8 bytes, padding bits 0.
// Only regular files are read ("-" is standard input), every page of a
// multi-page file in order, and a page's memory follows its declared size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tvkcli {

// Largest side a page may have: the module's region outlines hold page
// coordinates as signed 16-bit numbers.
inline constexpr uint32_t kMaxPageSide = 32767;

struct Page {
  int32_t width = 0;
  int32_t rows = 0;
  int32_t xDpi = 0;  // 0: the file carries no resolution
  int32_t yDpi = 0;
  int threshold = -1;         // grey level below which pixels became black; -1: a bilevel file
  std::vector<uint8_t> bits;  // rows * BytesPerRow()

  int32_t BytesPerRow() const { return (width + 7) / 8; }
};

// Outcome of a read: ok, or a one-line reason without the file name.
struct ReadResult {
  bool ok = false;
  std::string error;
  explicit operator bool() const { return ok; }
};

// Called for each page of a file with its number (from 1) and the page read,
// or the reason it could not be read; answers false to stop the reading.
using PageHandler = std::function<bool(int number, Page& page, const ReadResult& result)>;

// Reads the pages of path in order, choosing the reader by the file's first
// bytes. A bad page goes to onPage and the pages after it still come where
// the format lets them be found. Answers the reason when the file itself
// cannot be read (missing, not a regular file, not an image).
ReadResult ReadPages(const std::string& path, const PageHandler& onPage);

// The first page of path.
ReadResult ReadPage(const std::string& path, Page& page);

// The first image of a PBM held in memory.
ReadResult ReadPbm(const uint8_t* data, size_t size, Page& page);

// The readers over an open file of size bytes, from its start.
void ReadPbmPages(std::FILE* file, uint64_t size, const PageHandler& onPage);
void ReadTiffPages(int fd, const std::string& name, const PageHandler& onPage);
ReadResult ReadPng(std::FILE* file, Page& page);
ReadResult ReadJpeg(std::FILE* file, Page& page);
ReadResult ReadPnm(std::FILE* file, uint64_t size, Page& page);

// Checks a page size from its header against the host's limits (at most
// kMaxPageSide a side, kTarviskMaxPagePixels pixels) before the page takes
// any memory; empty when it fits, else the reason.
std::string CheckPageSize(uint64_t width, uint64_t rows);

// Opens path for reading ("-": standard input, a pipe spooled to a
// temporary file) without blocking, refusing anything but a regular file.
// The descriptor and size, or -1 with the reason.
int OpenRegularInput(const std::string& path, uint64_t& size, std::string& error);

}  // namespace tvkcli
