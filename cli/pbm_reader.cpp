// PBM reader: plain (P1) and raw (P4) bitmaps from a file, image after
// image. Every read is bounded by the file's size; sizes are checked before
// any allocation, a raw page must hold all its rows, and the raster is read
// straight into the page. Bytes after the last image are not read.
#include <cstring>

#include "cli/page_readers.h"

namespace tvkcli {
namespace {

class PbmCursor {
 public:
  PbmCursor(std::FILE* f, uint64_t size) : f_(f), size_(size) {}

  int Peek() {
    const int c = getc_unlocked(f_);
    if (c != EOF) ungetc(c, f_);
    return c;
  }
  bool AtEnd() { return Peek() == EOF; }
  int Next() {
    const int c = getc_unlocked(f_);
    if (c != EOF) ++pos_;
    return c;
  }
  uint64_t Remaining() const { return size_ > pos_ ? size_ - pos_ : 0; }
  bool Read(uint8_t* to, size_t n) {
    const size_t got = std::fread(to, 1, n, f_);
    pos_ += got;
    return got == n;
  }

  static bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }

  void SkipSpace() {
    while (IsSpace(Peek())) Next();
  }

  // Skips white space and '#' comments (to the end of their line).
  void SkipSpaceAndComments() {
    for (int c = Peek(); c != EOF; c = Peek()) {
      if (c == '#') {
        while ((c = Peek()) != EOF && c != '\n' && c != '\r') Next();
      } else if (IsSpace(c)) {
        Next();
      } else {
        return;
      }
    }
  }

  // A decimal header number; false when there is none or it exceeds limit.
  bool Number(uint64_t limit, uint64_t& value) {
    SkipSpaceAndComments();
    int c = Peek();
    if (c < '0' || c > '9') return false;
    value = 0;
    while ((c = Peek()) >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint64_t>(Next() - '0');
      if (value > limit) return false;
    }
    return true;
  }

  // Whether "P1" or "P4" follows, without moving.
  bool AtPbmMagic() {
    const long at = std::ftell(f_);
    char magic[2] = {};
    const bool found = std::fread(magic, 1, 2, f_) == 2 && magic[0] == 'P' && (magic[1] == '1' || magic[1] == '4');
    std::fseek(f_, at, SEEK_SET);
    return found;
  }

 private:
  std::FILE* f_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

ReadResult Fail(std::string reason) { return {false, std::move(reason)}; }

ReadResult ReadPlainRaster(PbmCursor& in, Page& page) {
  const int32_t bpr = page.BytesPerRow();
  for (int32_t y = 0; y < page.rows; ++y) {
    uint8_t* row = page.bits.data() + static_cast<size_t>(y) * static_cast<size_t>(bpr);
    for (int32_t x = 0; x < page.width; ++x) {
      in.SkipSpaceAndComments();
      const int c = in.Next();
      if (c == EOF) return Fail("truncated PBM data (row " + std::to_string(y) + ")");
      if (c == '1') {
        row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
      } else if (c != '0') {
        return Fail("bad PBM pixel in row " + std::to_string(y));
      }
    }
  }
  return {true, {}};
}

ReadResult ReadRawRaster(PbmCursor& in, Page& page) {
  if (!in.Read(page.bits.data(), page.bits.size())) return Fail("truncated PBM data");
  // Clear the padding bits after the last pixel of each row.
  const int tail = page.width % 8;
  if (tail != 0) {
    const uint8_t mask = static_cast<uint8_t>(0xFF00u >> tail);
    const size_t bpr = static_cast<size_t>(page.BytesPerRow());
    for (size_t i = bpr - 1; i < page.bits.size(); i += bpr) page.bits[i] &= mask;
  }
  return {true, {}};
}

ReadResult ReadOnePbm(PbmCursor& in, Page& page) {
  const int p = in.Next(), kind = in.Next();
  if (p != 'P' || (kind != '1' && kind != '4')) return Fail("not a PBM image");
  const bool raw = kind == '4';
  uint64_t width = 0, rows = 0;
  // Sizes are parsed up to 32 bits, so that a size past the host's limit
  // can still be named in the message.
  const uint64_t parseLimit = 0xFFFFFFFFull;
  if (!in.Number(parseLimit, width) || !in.Number(parseLimit, rows))
    return Fail("bad PBM header (width and height)");
  if (std::string e = CheckPageSize(width, rows); !e.empty()) return Fail(e);
  if (!PbmCursor::IsSpace(in.Next())) return Fail("truncated PBM header");
  // Check the data can hold the page before allocating it: a raw page needs
  // its rows, a plain page at least one byte per pixel.
  const uint64_t need = raw ? rows * ((width + 7) / 8) : width * rows;
  if (in.Remaining() < need)
    return Fail(raw ? "truncated PBM data (" + std::to_string(in.Remaining()) + " of " +
                          std::to_string(need) + " bytes)"
                    : std::string("truncated PBM data"));
  page = Page{};
  page.width = static_cast<int32_t>(width);
  page.rows = static_cast<int32_t>(rows);
  page.bits.assign(static_cast<size_t>(rows) * static_cast<size_t>(page.BytesPerRow()), 0);
  return raw ? ReadRawRaster(in, page) : ReadPlainRaster(in, page);
}

}  // namespace

void ReadPbmPages(std::FILE* file, uint64_t size, const PageHandler& onPage) {
  PbmCursor in(file, size);
  for (int number = 1;; ++number) {
    Page page;
    const ReadResult r = ReadOnePbm(in, page);
    // After a bad image the next one cannot be found.
    if (!onPage(number, page, r) || !r.ok) return;
    in.SkipSpace();
    if (!in.AtPbmMagic()) return;  // whatever follows the last image is ignored
  }
}

ReadResult ReadPbm(const uint8_t* data, size_t size, Page& page) {
  if (size == 0) return Fail("not a PBM image");
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return Fail("out of memory");
  ReadResult first;
  ReadPbmPages(f, size, [&](int, Page& p, const ReadResult& r) {
    page = std::move(p);
    first = r;
    return false;
  });
  std::fclose(f);
  return first;
}

}  // namespace tvkcli
