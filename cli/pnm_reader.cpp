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

// The layout of a grey or colour page's samples.
struct PnmLayout {
  bool colour, text;
  std::string kind;
  uint32_t width = 0, rows = 0, maxval = 0;
  uint64_t channels = 1, sampleBytes = 1;
};

// Reads and checks the header after the magic number.
ReadResult ReadHeader(Input& in, int type, PnmLayout* p) {
  p->colour = type == '3' || type == '6';
  p->text = type == '2' || type == '3';
  p->kind = p->colour ? "PPM" : "PGM";
  if (!in.Number(p->width) || !in.Number(p->rows) || !in.Number(p->maxval))
    return Fail(p->kind, "incomplete header");
  if (const std::string e = CheckPageSize(p->width, p->rows); !e.empty()) return {false, e};
  if (p->maxval == 0 || p->maxval > 65535)
    return Fail(p->kind, "largest value " + std::to_string(p->maxval) + " is not 1 to 65535");
  p->channels = p->colour ? 3 : 1;
  p->sampleBytes = p->maxval > 255 ? 2 : 1;
  // A text sample has at least two bytes (digit and separator).
  if (uint64_t{p->width} * p->rows * p->channels * (p->text ? 2 : p->sampleBytes) >
      in.Remaining() + (p->text ? 1 : 0))
    return Fail(p->kind, "truncated");
  return {true, {}};
}

// One row's grey values from its samples (a text row read number by
// number, a binary row from `row`), each scaled from 0..maxval to 0..255.
ReadResult DecodeRow(Input& in, const PnmLayout& p, std::vector<uint8_t>& row, std::vector<uint8_t>& grey) {
  if (!p.text && !in.Read(row.data(), row.size())) return Fail(p.kind, "truncated");
  uint32_t px[3] = {};
  for (uint32_t x = 0; x < p.width; ++x) {
    for (uint64_t c = 0; c < p.channels; ++c) {
      uint32_t v = 0;
      if (p.text && !in.Number(v)) return Fail(p.kind, "truncated");
      if (!p.text) {
        const uint8_t* s = row.data() + (x * p.channels + c) * p.sampleBytes;
        v = p.sampleBytes == 2 ? uint32_t{s[0]} << 8 | s[1] : s[0];
      }
      if (v > p.maxval) return Fail(p.kind, "a sample above the largest value");
      px[c] = (v * 255 + p.maxval / 2) / p.maxval;
    }
    grey[x] = p.colour ? GreyOf(static_cast<uint8_t>(px[0]), static_cast<uint8_t>(px[1]),
                                static_cast<uint8_t>(px[2]))
                       : static_cast<uint8_t>(px[0]);
  }
  return {true, {}};
}

// One pass over the file from its start into the sink.
ReadResult Decode(std::FILE* file, uint64_t size, GreySink& sink) {
  std::fseek(file, 0, SEEK_SET);
  Input in(file, size);
  in.Next();
  PnmLayout p;
  if (const ReadResult r = ReadHeader(in, in.Next(), &p); !r.ok) return r;
  sink.Begin(static_cast<int32_t>(p.width), static_cast<int32_t>(p.rows), 0, 0);
  std::vector<uint8_t> row(static_cast<size_t>(p.width * p.channels * p.sampleBytes)), grey(p.width);
  for (uint32_t y = 0; y < p.rows; ++y) {
    if (const ReadResult r = DecodeRow(in, p, row, grey); !r.ok) return r;
    sink.Put(y, 0, 1, grey.data(), p.width);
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
