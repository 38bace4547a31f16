// PGM and PPM pages (P2, P3, P5, P6): the header's width, height and
// largest value, then the samples, as text or as one or two bytes each
// (most significant first). Every read is bounded by the file's size; the
// samples are scaled to 8 bits and a colour pixel becomes its luminance.
#include <cstdio>
#include <string>

#include "cli/grey_page.h"
#include "cli/page_readers.h"

namespace tvkcli {
namespace {

class Input {
 public:
  Input(std::FILE* f, uint64_t size) : f_(f), size_(size) {}
  int Next() {
    if (pos_ >= size_) return -1;
    const int c = getc_unlocked(f_);
    if (c != EOF) ++pos_;
    return c == EOF ? -1 : c;
  }
  uint64_t Remaining() const { return size_ > pos_ ? size_ - pos_ : 0; }
  bool Read(uint8_t* to, size_t n) {
    if (n > Remaining()) return false;
    const size_t got = std::fread(to, 1, n, f_);
    pos_ += got;
    return got == n;
  }
  // A decimal number after white space and comments; false when none.
  bool Number(uint32_t& value) {
    int c = Next();
    for (;;) {
      if (c == '#')
        while (c != '\n' && c != '\r' && c != -1) c = Next();
      else if (c == ' ' || (c >= '\t' && c <= '\r')) c = Next();
      else break;
    }
    if (c < '0' || c > '9') return false;
    uint64_t v = 0;
    for (; c >= '0' && c <= '9'; c = Next())
      if ((v = v * 10 + static_cast<uint64_t>(c - '0')) > 0xFFFFFFFFu) return false;
    value = static_cast<uint32_t>(v);
    return true;
  }

 private:
  std::FILE* f_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

ReadResult Fail(const std::string& kind, const std::string& why) {
  return {false, "bad " + kind + " data: " + why};
}

// One pass over the file from its start into the sink.
ReadResult Decode(std::FILE* file, uint64_t size, GreySink& sink) {
  std::fseek(file, 0, SEEK_SET);
  Input in(file, size);
  in.Next();
  const int type = in.Next();
  const bool colour = type == '3' || type == '6', text = type == '2' || type == '3';
  const std::string kind = colour ? "PPM" : "PGM";
  uint32_t width = 0, rows = 0, maxval = 0;
  if (!in.Number(width) || !in.Number(rows) || !in.Number(maxval)) return Fail(kind, "incomplete header");
  if (const std::string e = CheckPageSize(width, rows); !e.empty()) return {false, e};
  if (maxval == 0 || maxval > 65535)
    return Fail(kind, "largest value " + std::to_string(maxval) + " is not 1 to 65535");
  const uint64_t channels = colour ? 3 : 1, sampleBytes = maxval > 255 ? 2 : 1;
  // A text sample has at least two bytes (digit and separator).
  if (uint64_t{width} * rows * channels * (text ? 2 : sampleBytes) > in.Remaining() + (text ? 1 : 0))
    return Fail(kind, "truncated");
  sink.Begin(static_cast<int32_t>(width), static_cast<int32_t>(rows), 0, 0);
  std::vector<uint8_t> row(static_cast<size_t>(width * channels * sampleBytes)), grey(width);
  uint32_t px[3] = {};
  for (uint32_t y = 0; y < rows; ++y) {
    if (!text && !in.Read(row.data(), row.size())) return Fail(kind, "truncated");
    for (uint32_t x = 0; x < width; ++x) {
      for (uint64_t c = 0; c < channels; ++c) {
        uint32_t v = 0;
        if (text) {
          if (!in.Number(v)) return Fail(kind, "truncated");
        } else {
          const uint8_t* s = row.data() + (x * channels + c) * sampleBytes;
          v = sampleBytes == 2 ? uint32_t{s[0]} << 8 | s[1] : s[0];
        }
        if (v > maxval) return Fail(kind, "a sample above the largest value");
        px[c] = (v * 255 + maxval / 2) / maxval;
      }
      grey[x] = colour ? GreyOf(static_cast<uint8_t>(px[0]), static_cast<uint8_t>(px[1]),
                                static_cast<uint8_t>(px[2]))
                       : static_cast<uint8_t>(px[0]);
    }
    sink.Put(y, 0, 1, grey.data(), width);
  }
  return {true, {}};
}

}  // namespace

ReadResult ReadPnm(std::FILE* file, uint64_t size, Page& page) {
  page = Page{};
  GreySink sink(page);
  const ReadResult r = sink.Twice([&] { return Decode(file, size, sink); });
  if (!r.ok) page = Page{};
  return r;
}

}  // namespace tvkcli
