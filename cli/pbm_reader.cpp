// PBM pages of a file for the command-line host, image after image, through
// the one PBM reader (tools/image/pbm.h). Every read is bounded by the
// file's size, and the raster is read straight into the page. Bytes after
// the last image are not read.
#include <cstdint>
#include <cstdio>

#include "cli/page_readers.h"
#include "tools/image/pbm.h"

namespace tvkcli {
namespace {

// The file as the PBM reader's source, counted against its size.
class FileSource final : public tvk::PbmSource {
 public:
  FileSource(std::FILE* f, uint64_t size) : f_(f), size_(size) {}

  int Peek() override {
    const int c = getc_unlocked(f_);
    if (c != EOF) ungetc(c, f_);
    return c == EOF ? -1 : c;
  }
  int Next() override {
    const int c = getc_unlocked(f_);
    if (c == EOF) return -1;
    ++pos_;
    return c;
  }
  bool Read(uint8_t* to, size_t n) override {
    const size_t got = std::fread(to, 1, n, f_);
    pos_ += got;
    return got == n;
  }
  uint64_t Remaining() const override { return size_ > pos_ ? size_ - pos_ : 0; }
  // Moves past n bytes; false when fewer are left.
  bool Skip(uint64_t n) {
    if (n > Remaining() || n > uint64_t{INT64_MAX} || fseeko(f_, static_cast<off_t>(n), SEEK_CUR) != 0)
      return false;
    pos_ += n;
    return true;
  }

  void SkipSpace() {
    for (int c = Peek(); c == ' ' || (c >= '\t' && c <= '\r'); c = Peek()) Next();
  }
  // Whether "P1" or "P4" follows, without moving.
  bool AtPbmMagic() {
    const long at = std::ftell(f_);
    char magic[2] = {};
    const bool found =
        std::fread(magic, 1, 2, f_) == 2 && magic[0] == 'P' && (magic[1] == '1' || magic[1] == '4');
    std::fseek(f_, at, SEEK_SET);
    return found;
  }

 private:
  std::FILE* f_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

// The image read (when ok) becomes the page, without a copy of its bits.
ReadResult ToPage(bool ok, std::string error, tvk::PbmImage& image, Page& page) {
  if (!ok) return {false, std::move(error)};
  page = Page{};
  page.width = image.width;
  page.rows = image.height;
  page.bits = std::move(image.bits);
  return {true, {}};
}

// Reads one image. A size refused by the host's limits is refused from the
// header, before any memory is taken; the raster of a raw image is then
// skipped, and next tells whether the image after it can be found.
ReadResult ReadOnePbm(FileSource& in, Page& page, bool& next) {
  tvk::PbmHeader header;
  std::string error;
  next = false;
  if (!tvk::PbmReadHeader(in, kMaxPageSide, header, error)) return {false, std::move(error)};
  if (std::string e = CheckPageSize(header.width, header.height); !e.empty()) {
    next = header.raw && in.Skip(header.RasterBytes());
    return {false, std::move(e)};
  }
  tvk::PbmImage image;
  const bool ok = tvk::PbmReadRaster(in, header, image, error);
  next = ok;
  return ToPage(ok, std::move(error), image, page);
}

}  // namespace

void ReadPbmPages(std::FILE* file, uint64_t size, const PageHandler& onPage) {
  FileSource in(file, size);
  for (int number = 1;; ++number) {
    Page page;
    bool next = false;
    const ReadResult r = ReadOnePbm(in, page, next);
    // After a bad raster the next image cannot be found.
    if (!onPage(number, page, r) || !next) return;
    in.SkipSpace();
    if (!in.AtPbmMagic()) return;  // whatever follows the last image is ignored
  }
}

ReadResult ReadPbm(const uint8_t* data, size_t size, Page& page) {
  tvk::PbmImage image;
  std::string error;
  const bool ok = tvk::PbmParse(data, size, image, error, kMaxPageSide);
  if (ok) error = CheckPageSize(static_cast<uint64_t>(image.width), static_cast<uint64_t>(image.height));
  return ToPage(ok && error.empty(), std::move(error), image, page);
}

}  // namespace tvkcli
