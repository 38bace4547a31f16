// Page reading by file type: the first bytes of the file choose the reader
// (PBM "P1"/"P4", PGM and PPM "P2", "P3", "P5", "P6", TIFF "II*\0"/"MM\0*",
// PNG's eight-byte signature, JPEG's start of image).
#include "cli/page_readers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "module/tarvisk.h"

namespace tvkcli {
namespace {

// Standard input from a pipe is kept in a temporary file up to this size.
constexpr uint64_t kMaxSpooledInput = uint64_t{256} << 20;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The length n is passed in because some signatures hold a zero byte: a string comparison would
// end at the third byte of "II*\0". Testing size first keeps a file shorter than the signature
// from matching on the zero padding behind its bytes.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

// Copies the pipe on standard input into an unlinked temporary file.
int SpoolStandardInput(uint64_t& size, std::string& error) {
  std::FILE* spool = std::tmpfile();
  if (!spool) {
    error = std::string("cannot spool standard input: ") + std::strerror(errno);
    return -1;
  }
  // fclose closes the stream's own descriptor, so a duplicate is taken first. The temporary file
  // has no name any more and its data lives only as long as a descriptor on it stays open.
  const int fd = dup(fileno(spool));
  std::fclose(spool);
  char buffer[65536];
  size = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    // The order of the tests matters. A negative n is caught before the cast could add it to size,
    // and the limit is tested before the chunk is written. Exactly 256 MiB passes, one byte more
    // is refused, and a short write counts as a failure.
    if (n < 0 || (size += static_cast<uint64_t>(n)) > kMaxSpooledInput ||
        write(fd, buffer, static_cast<size_t>(n)) != n) {
      error = n < 0                     ? std::string("read error: ") + std::strerror(errno)
              : size > kMaxSpooledInput ? "standard input holds more than 256 MiB"
                                        : std::string("cannot spool standard input: ") + std::strerror(errno);
      close(fd);
      return -1;
    }
  }
  // The writes left the offset at the end of the data, and the readers start from the descriptor's
  // current position.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Reads one file of known type; false with the reason when it has none of them.
ReadResult ReadPagesOfType(int fd, uint64_t size, const std::string& path, const PageHandler& onPage) {
  // pread leaves the file offset alone, so the reader chosen below still starts at the first byte.
  // A file shorter than eight bytes gives a smaller n, and n limits which signatures can match.
  uint8_t magic[8] = {};
  const ssize_t got = pread(fd, magic, sizeof magic, 0);
  const size_t n = got > 0 ? static_cast<size_t>(got) : 0;
  // The forms with '+' (43 in place of 42) are BigTIFF, whose offsets are 64 bits wide; they go to
  // the same reader.
  if (StartsWith(magic, n, "II*\0", 4) || StartsWith(magic, n, "MM\0*", 4) ||
      StartsWith(magic, n, "II+\0", 4) || StartsWith(magic, n, "MM\0+", 4)) {
    ReadTiffPages(fd, path, onPage);  // the TIFF reader owns fd from here
    return {true, {}};
  }
  // From here f owns fd and closes it on each return and when a bad_alloc passes through. Only a
  // failed fdopen leaves fd to be closed by hand.
  File f(fdopen(fd, "rb"));
  if (!f) {
    close(fd);
    return {false, std::string("cannot open: ") + std::strerror(errno)};
  }
  if (StartsWith(magic, n, "P1", 2) || StartsWith(magic, n, "P4", 2)) {
    ReadPbmPages(f.get(), size, onPage);
  } else if (StartsWith(magic, n, "\x89PNG\r\n\x1a\n", 8)) {
    Page page;
    const ReadResult r = ReadPng(f.get(), page);
    // A bad image is reported through r, while the file itself still counts as read. The handler's
    // answer is not needed, since this branch delivers a single page.
    onPage(1, page, r);
  } else if (StartsWith(magic, n, "\xFF\xD8\xFF", 3)) {
    Page page;
    const ReadResult r = ReadJpeg(f.get(), page);
    onPage(1, page, r);
  } else if (n >= 2 && magic[0] == 'P' &&
             (magic[1] == '2' || magic[1] == '3' || magic[1] == '5' || magic[1] == '6')) {
    Page page;
    const ReadResult r = ReadPnm(f.get(), size, page);
    onPage(1, page, r);
  } else {
    return {false, n == 0 ? "empty file" : "not a PBM, PGM, PPM, TIFF, PNG or JPEG image"};
  }
  return {true, {}};
}

}  // namespace

int OpenRegularInput(const std::string& path, uint64_t& size, std::string& error) {
  struct stat st {};
  int fd = -1;
  if (path == "-") {
    // The readers need a size and a file they can seek in, which a pipe has not. Other kinds of
    // standard input go on to the regular file test below.
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) return SpoolStandardInput(size, error);
    fd = dup(STDIN_FILENO);
  } else {
    // O_NONBLOCK keeps the open from waiting for a writer when path names a FIFO, which the
    // S_ISREG test then refuses. The flag is cleared again before the descriptor is handed out.
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = "not a regular file";
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}

std::string CheckPageSize(uint64_t width, uint64_t rows) {
  if (width == 0 || rows == 0)
    return "empty image (" + std::to_string(width) + " x " + std::to_string(rows) + " pixels)";
  if (width > kMaxPageSide || rows > kMaxPageSide)
    return "image of " + std::to_string(width) + " x " + std::to_string(rows) +
           " pixels is too large (at most " + std::to_string(kMaxPageSide) + " a side)";
  // The product cannot overflow: both sides have passed the test above, so it is at most 32767 *
  // 32767 = 1073676289.
  if (width * rows > static_cast<uint64_t>(kTarviskMaxPagePixels))
    return "image of " + std::to_string(width) + " x " + std::to_string(rows) +
           " pixels is too large (at most " + std::to_string(kTarviskMaxPagePixels) + " pixels a page)";
  return {};
}

ReadResult ReadPages(const std::string& path, const PageHandler& onPage) {
  uint64_t size = 0;
  std::string error;
  const int fd = OpenRegularInput(path, size, error);
  if (fd < 0) return {false, error};
  // A page that cannot have its memory ends the file's reading.
  try {
    // Pages already handed to onPage stay delivered when memory runs out on a later one.
    return ReadPagesOfType(fd, size, path, onPage);
  } catch (const std::bad_alloc&) {
    return {false, "not enough memory for the page"};
  }
}

ReadResult ReadPage(const std::string& path, Page& page) {
  // This stands when the file is readable but onPage is never called. A failure of the file itself
  // takes precedence over it.
  ReadResult first{false, "no page"};
  const ReadResult file = ReadPages(path, [&](int, Page& p, const ReadResult& r) {
    // The page is moved out even when r is a failure, so the caller must test the result before
    // using it. Answering false ends the reading after this page.
    page = std::move(p);
    first = r;
    return false;
  });
  return file.ok ? first : file;
}

}  // namespace tvkcli
