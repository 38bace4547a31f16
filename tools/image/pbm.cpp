// The engine's one PBM reader and writer: header tokens with comments, plain
// and raw rasters, every read bounded by the data's length; padding bits are
// cleared on read and on write.
#include "tools/image/pbm.h"

#include <algorithm>
#include <fstream>

#include "tools/image/regular_file.h"

namespace tvk {
namespace {

// Reads a PBM in two steps over an abstract byte source: the header fixes kind and size, then the
// raster fills a local image that reaches the caller only when complete. The source must stand
// directly behind the header when the raster step starts, so the two run in that order. Writing
// goes the other way, either into a byte vector or straight to a file; the file writer uses the
// vector encoder for the plain form alone. Pixels sit most significant bit first, and unused bits
// at the end of a row are masked off in both directions.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Borrows the bytes, which must outlive it. pos_ never passes size_, so size_ - pos_ cannot wrap.
class MemorySource final : public PbmSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Peek() override { return pos_ < size_ ? data_[pos_] : -1; }
  int Next() override { return pos_ < size_ ? data_[pos_++] : -1; }
  bool Read(uint8_t* to, size_t n) override {
    // Compares n with what is left instead of testing pos_ + n, which could wrap for a huge n. A
    // refused read takes nothing.
    if (n > size_ - pos_) return false;
    std::copy_n(data_ + pos_, n, to);
    pos_ += n;
    return true;
  }
  uint64_t Remaining() const override { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Skips white space and '#' comments (to the end of their line).
void SkipSpaceAndComments(PbmSource& in) {
  for (int c = in.Peek(); c != -1; c = in.Peek()) {
    // The line ending is left in place; the next round takes it as white space.
    if (c == '#') {
      while ((c = in.Peek()) != -1 && c != '\n' && c != '\r') in.Next();
    } else if (IsSpace(c)) {
      in.Next();
    } else {
      return;
    }
  }
}

// A decimal header number of at most 32 bits, so that a size past the
// caller's limit can still be named; false when there is none.
bool ReadNumber(PbmSource& in, uint64_t& value) {
  SkipSpaceAndComments(in);
  int c = in.Peek();
  if (c < '0' || c > '9') return false;
  value = 0;
  // The limit is tested after each digit, so value stays below 2^32 before the next multiplication
  // and cannot overflow 64 bits: 4294967295 passes, 4294967296 is refused at its last digit.
  while ((c = in.Peek()) >= '0' && c <= '9') {
    value = value * 10 + static_cast<uint64_t>(in.Next() - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  return true;
}

void ClearPadding(PbmImage& image) {
  const int tail = image.width % 8;
  if (tail == 0) return;
  // Width 10 leaves a tail of 2 pixels: 0xFF << 6 cut to a byte is 0xC0, which keeps the top two
  // bits.
  const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - tail));
  const size_t rb = image.RowBytes();
  // Starts at the last byte of the first row and steps a whole row at a time.
  for (size_t i = rb - 1; i < image.bits.size(); i += rb) image.bits[i] &= keep;
}

// Sets bits but never clears them, so image.bits must come in sized and zeroed. Digits may stand
// side by side or be parted by white space and comments. Pixel x = 10 lands in byte 1 under mask
// 0x20.
bool ReadPlainRaster(PbmSource& in, PbmImage& image, std::string& error) {
  const size_t rb = image.RowBytes();
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = image.bits.data() + static_cast<size_t>(y) * rb;
    for (int32_t x = 0; x < image.width; ++x) {
      SkipSpaceAndComments(in);
      const int c = in.Next();
      if (c == '1') {
        row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
      } else if (c != '0') {
        error = (c == -1 ? "truncated PBM data (row " : "bad PBM pixel in row ") + std::to_string(y) +
                (c == -1 ? ")" : "");
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool PbmReadHeader(PbmSource& in, uint64_t maxSide, PbmHeader& header, std::string& error) {
  // Two separate declarators, so the first byte is taken before the second.
  const int p = in.Next(), kind = in.Next();
  if (p != 'P' || (kind != '1' && kind != '4')) {
    error = "not a PBM image (expected P1 or P4)";
    return false;
  }
  header.raw = kind == '4';
  uint64_t& width = header.width;
  uint64_t& height = header.height;
  if (!ReadNumber(in, width) || !ReadNumber(in, height)) {
    error = "bad PBM header (width and height)";
    return false;
  }
  if (width == 0 || height == 0) {
    error = "empty PBM image (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
    return false;
  }
  if (width > maxSide || height > maxSide) {
    error = "image of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is too large (at most " + std::to_string(maxSide) + " a side)";
    return false;
  }
  // Takes exactly one byte: in a raw image the next one is already pixel data, even if its value
  // looks like white space.
  const int after = in.Next();
  if (!IsSpace(after)) {
    error = after == -1 ? "truncated PBM header" : "bad PBM header (no white space after the height)";
    return false;
  }
  return true;
}

bool PbmReadRaster(PbmSource& in, const PbmHeader& header, PbmImage& image, std::string& error) {
  const bool raw = header.raw;
  const uint64_t width = header.width, height = header.height;
  // The data must hold the image before memory is taken for it: a raw image
  // its rows, a plain one at least a byte per pixel.
  const uint64_t need = raw ? header.RasterBytes() : width * height;
  // For 10 x 2 pixels a raw image needs 4 bytes and a plain one 20. Passing this test does not
  // prove a plain raster complete, since separators use up bytes too; ReadPlainRaster still
  // detects the end. Sides from ReadNumber fit 32 bits, so the product fits 64.
  if (in.Remaining() < need) {
    error = raw ? "truncated PBM data (" + std::to_string(in.Remaining()) + " of " + std::to_string(need) +
                      " bytes)"
                : std::string("truncated PBM data");
    return false;
  }
  PbmImage out;
  // The casts rely on the maxSide used for the header fitting int32_t, as the default kPbmMaxSide
  // does.
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  // Zero filled because the plain reader only sets the black pixels.
  out.bits.assign(static_cast<size_t>(height) * out.RowBytes(), 0);
  if (raw) {
    if (!in.Read(out.bits.data(), out.bits.size())) {
      error = "truncated PBM data";
      return false;
    }
    ClearPadding(out);
  } else if (!ReadPlainRaster(in, out, error)) {
    return false;
  }
  // The caller's image is replaced only here, so it is untouched on failure.
  image = std::move(out);
  return true;
}

bool PbmReadImage(PbmSource& in, uint64_t maxSide, PbmImage& image, std::string& error) {
  PbmHeader header;
  return PbmReadHeader(in, maxSide, header, error) && PbmReadRaster(in, header, image, error);
}

bool PbmParse(const uint8_t* data, size_t size, PbmImage& image, std::string& error, uint64_t maxSide) {
  MemorySource in(data, size);
  return PbmReadImage(in, maxSide, image, error);
}

// The parser copies the pixels out, so the image stays valid after the mapping goes away at
// return. An empty file has no first byte and ends as "not a PBM image". The path is put before
// the parser's reasons; those from Open already carry it.
bool PbmRead(const std::string& path, PbmImage& image, std::string& error) {
  MappedFile file;
  if (!file.Open(path, error)) return false;
  if (!PbmParse(file.Data(), file.Size(), image, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::vector<uint8_t> PbmEncode(const PbmImage& image, bool plain) {
  const std::string header = std::string(plain ? "P1\n" : "P4\n") + std::to_string(image.width) + " " +
                             std::to_string(image.height) + "\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  const size_t rb = image.RowBytes();
  if (!plain) {
    const size_t start = out.size();
    out.insert(out.end(), image.bits.begin(), image.bits.end());
    // Padding is masked in the copy, as image is const and its padding may be set.
    const int tail = image.width % 8;
    if (tail != 0)
      for (int32_t y = 0; y < image.height; ++y)
        out[start + y * rb + rb - 1] &= static_cast<uint8_t>(0xFF << (8 - tail));
    return out;
  }
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // Pixel x = 9 is in byte 1, shifted down by 6.
      out.push_back((image.bits[y * rb + x / 8] >> (7 - x % 8)) & 1 ? '1' : '0');
      // 35 digits with 34 blanks make 69 characters, within the 70 the plain format allows on a
      // line. A row's end also breaks the line, and one newline serves when both fall together.
      out.push_back(x + 1 == image.width || x % 35 == 34 ? '\n' : ' ');
    }
  }
  return out;
}

bool PbmWrite(const std::string& path, const PbmImage& image, std::string& error, bool plain) {
  // A failed open needs no test of its own: the stream stays in its failed state, the row loop
  // does not run, and the check at the end reports it.
  std::ofstream out(path, std::ios::binary);
  if (plain) {
    const std::vector<uint8_t> bytes = PbmEncode(image, plain);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  } else {
    // Row by row, so that a large page is not held twice.
    out << "P4\n" << image.width << " " << image.height << "\n";
    const size_t rb = image.RowBytes();
    const int tail = image.width % 8;
    std::vector<char> row(rb);
    for (int32_t y = 0; y < image.height && out; ++y) {
      std::copy_n(image.bits.data() + static_cast<size_t>(y) * rb, rb, row.begin());
      if (tail != 0) row[rb - 1] = static_cast<char>(row[rb - 1] & (0xFF << (8 - tail)));
      out.write(row.data(), static_cast<std::streamsize>(rb));
    }
  }
  // Flushed before the test so that an error held back by buffering, such as a full disk, still
  // shows.
  out.flush();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tvk
