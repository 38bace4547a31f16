// PBM reader: plain (P1) and raw (P4) bitmaps from a byte buffer. Every read
// is bounded by the buffer; sizes are checked before any allocation, and a
// raw page must hold all its rows. Only the first image of a file is read.
#include <cstring>

#include "cli/page_readers.h"

namespace tvkcli {
namespace {

class PbmCursor {
 public:
  PbmCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ >= size_; }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }
  uint8_t Next() { return data_[pos_++]; }
  void Skip(size_t n) { pos_ += n; }

  static bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }

  // Skips white space and '#' comments (to the end of their line).
  void SkipSpaceAndComments() {
    while (!AtEnd()) {
      if (data_[pos_] == '#') {
        while (!AtEnd() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else if (IsSpace(data_[pos_])) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // A decimal header number; false when there is none or it exceeds limit.
  bool Number(uint64_t limit, uint64_t& value) {
    SkipSpaceAndComments();
    if (AtEnd() || data_[pos_] < '0' || data_[pos_] > '9') return false;
    value = 0;
    while (!AtEnd() && data_[pos_] >= '0' && data_[pos_] <= '9') {
      value = value * 10 + static_cast<uint64_t>(data_[pos_++] - '0');
      if (value > limit) return false;
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

ReadResult Fail(std::string reason) { return {false, std::move(reason)}; }

ReadResult ReadPlainRaster(PbmCursor& in, Page& page) {
  const int32_t bpr = page.BytesPerRow();
  for (int32_t y = 0; y < page.rows; ++y) {
    uint8_t* row = page.bits.data() + static_cast<size_t>(y) * static_cast<size_t>(bpr);
    for (int32_t x = 0; x < page.width; ++x) {
      in.SkipSpaceAndComments();
      if (in.AtEnd()) return Fail("truncated PBM data (row " + std::to_string(y) + ")");
      const uint8_t c = in.Next();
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
  const size_t need = page.bits.size();  // the caller checked Remaining()
  std::memcpy(page.bits.data(), in.Here(), need);
  in.Skip(need);
  // Clear the padding bits after the last pixel of each row.
  const int tail = page.width % 8;
  if (tail != 0) {
    const uint8_t mask = static_cast<uint8_t>(0xFF00u >> tail);
    const size_t bpr = static_cast<size_t>(page.BytesPerRow());
    for (size_t i = bpr - 1; i < need; i += bpr) page.bits[i] &= mask;
  }
  return {true, {}};
}

}  // namespace

ReadResult ReadPbm(const uint8_t* data, size_t size, Page& page) {
  PbmCursor in(data, size);
  if (size < 2 || data[0] != 'P' || (data[1] != '1' && data[1] != '4'))
    return Fail("not a PBM image");
  const bool raw = data[1] == '4';
  in.Skip(2);
  uint64_t width = 0, rows = 0;
  // Sizes are parsed up to 32 bits, so that a size past the host's limit
  // can still be named in the message.
  const uint64_t parseLimit = 0xFFFFFFFFull;
  if (!in.Number(parseLimit, width) || !in.Number(parseLimit, rows))
    return Fail("bad PBM header (width and height)");
  if (std::string e = CheckPageSize(width, rows); !e.empty()) return Fail(e);
  if (in.AtEnd() || !PbmCursor::IsSpace(in.Next()))
    return Fail("truncated PBM header");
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

}  // namespace tvkcli
