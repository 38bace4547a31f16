// Page reading by file type: the first bytes of the file choose the reader
// (PBM "P1"/"P4", TIFF "II*\0"/"MM\0*", PNG's eight-byte signature).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "cli/page_readers.h"

namespace tvkcli {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

ReadResult ReadWholePbm(std::FILE* f, uint64_t fileSize, Page& page) {
  std::vector<uint8_t> data(static_cast<size_t>(fileSize));
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(data.data(), 1, data.size(), f) != data.size())
    return {false, std::string("read error: ") + std::strerror(errno)};
  return ReadPbm(data.data(), data.size(), page);
}

// Opens the file and hands it to the reader its first bytes name.
ReadResult ReadPageOfType(const std::string& path, Page& page) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return {false, std::string("cannot open: ") + std::strerror(errno)};
  struct stat st {};
  if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return {false, "not a regular file"};
  uint8_t magic[8] = {};
  const size_t got = std::fread(magic, 1, sizeof magic, f.get());
  if (StartsWith(magic, got, "P1", 2) || StartsWith(magic, got, "P4", 2))
    return ReadWholePbm(f.get(), static_cast<uint64_t>(st.st_size), page);
  if (StartsWith(magic, got, "II*\0", 4) || StartsWith(magic, got, "MM\0*", 4) ||
      StartsWith(magic, got, "II+\0", 4) || StartsWith(magic, got, "MM\0+", 4))
    return ReadTiff(path, page);
  if (StartsWith(magic, got, "\x89PNG\r\n\x1a\n", 8)) return ReadPng(path, page);
  return {false, got == 0 ? "empty file" : "not a PBM, TIFF or PNG image"};
}

}  // namespace

std::string CheckPageSize(uint64_t width, uint64_t rows) {
  if (width == 0 || rows == 0)
    return "empty image (" + std::to_string(width) + " x " + std::to_string(rows) + " pixels)";
  if (width > kMaxPageSide || rows > kMaxPageSide)
    return "image of " + std::to_string(width) + " x " + std::to_string(rows) +
           " pixels is too large (at most " + std::to_string(kMaxPageSide) + " a side)";
  return {};
}

ReadResult ReadPage(const std::string& path, Page& page) {
  try {
    return ReadPageOfType(path, page);
  } catch (const std::bad_alloc&) {
    page = Page{};
    return {false, "not enough memory for the page"};
  }
}

}  // namespace tvkcli
