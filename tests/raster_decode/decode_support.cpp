// The decoder tests' shared pieces (see decode_support.h).
#include "tests/raster_decode/decode_support.h"

#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "tests/support/testbench.h"

namespace tvk::decodetest {

namespace fs = std::filesystem;

// Runs the decoder under test and prepares its input and expected output. DecodeInParts wraps the
// coded data in a CappedStream, hands ImgDecodeRows one slice of a guarded page buffer after
// another and closes the decoder if it did not finish. The page and TIFF helpers supply pictures
// and encoded files, with external commands going through Shell. The memory manager and the pool
// start on the first DecodePool call and serve every later decode in the process.
int32_t DecodePool() {
  static const int32_t pool = [] {
    MemInit(6963200, 51200);
    return PoolCreate("decode", kPoolVariable, -1, -1, -1, nullptr);
  }();
  return pool;
}

CappedStream::CappedStream(const std::vector<uint8_t>& data, int32_t maxRead, uint32_t seed)
    : data_(data), maxRead_(std::max(maxRead, 1)), rng_(seed) {
  stream_.Setup(data_.data(), data_.size(), data_.size(), 0);
  callbacks_ = stream_.Callbacks();
  // The handle now names this object, so getc, read and eof are replaced by forwards that cast it
  // back. The object must therefore stay at its address while the callbacks are in use.
  callbacks_.handle = this;
  callbacks_.getc = [](void* h) { return static_cast<CappedStream*>(h)->stream_.Getc(); };
  callbacks_.read = [](void* buffer, size_t size, size_t count, void* h) {
    auto* self = static_cast<CappedStream*>(h);
    // The cap is in bytes and is rounded down to whole items, but never below one: a cap of 10
    // with items of 4 allows 2 items, a cap of 3 still allows 1. A request for data thus never
    // shrinks to zero items, which could pass for the end of input.
    size_t cap = std::uniform_int_distribution<size_t>(1, static_cast<size_t>(self->maxRead_))(self->rng_);
    return self->stream_.Read(buffer, size,
                              std::min(count, std::max<size_t>(cap / std::max<size_t>(size, 1), 1)));
  };
  callbacks_.eof = [](void* h) { return static_cast<CappedStream*>(h)->stream_.Eof(); };
}

namespace {

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

}  // namespace

DecodeOutcome DecodeInParts(const std::vector<uint8_t>& data, const DecodeJob& job, uint32_t seed) {
  DecodeOutcome out;
  // Rows are padded to 4 bytes: width 2479 gives 2510 / 32 = 78 words, or 312 bytes. Input rows
  // longer than that raise the stride.
  out.stride = (job.width + 31) / 32 * 4;
  if (job.rowBytes > out.stride) out.stride = (job.rowBytes + 3) / 4 * 4;
  const int32_t stride = out.stride;
  // The page area gets the guard value too, so rows that were never written do not look white.
  std::vector<uint8_t> buffer(static_cast<size_t>(stride) * job.rows + kGuard, kGuardByte);
  std::mt19937 rng(seed);
  CappedStream stream(data, job.maxRead, seed * 7 + 1);
  const int32_t perStrip = job.rowsPerStrip > 0 ? job.rowsPerStrip : job.rows;
  const int32_t maxPart = job.maxPartRows > 0 ? job.maxPartRows : job.rows;

  DecodeTarget t{};
  t.phase = kImgPhaseFirst;
  t.stride = stride;
  t.width = static_cast<uint16_t>(job.width);
  t.bitsPerPixel = 1;
  int32_t partStart = 0;
  // Points the target at the next slice, cut to the rows left: with 64 rows, 60 done and a draw of
  // 10, the part has 4 rows and moreInput turns false. The phase stays untouched, because the
  // decoder continues the same image.
  auto startPart = [&] {
    int32_t partRows =
        job.maxPartRows > 0 ? std::uniform_int_distribution<int32_t>(1, maxPart)(rng) : job.rows;
    partRows = std::min(partRows, job.rows - partStart);
    t.base = t.writePos = t.rowStart = buffer.data() + static_cast<size_t>(partStart) * stride;
    t.freeBytes = partRows * stride;
    t.rowsWritten = 0;
    t.moreInput = partStart + partRows < job.rows;
  };
  startPart();
  int32_t stripRows = perStrip;
  // Bounds the loop should the decoder neither advance nor fail.
  const int64_t callLimit = static_cast<int64_t>(data.size()) + 4 * job.rows + 1000;
  while (out.calls < callLimit) {
    uint8_t* before = t.writePos;
    ++out.calls;
    int32_t r =
        ImgDecodeRows(&t, job.code, job.rowBytes, &stripRows, stream.Callbacks(), job.reverse, DecodePool());
    // Rows of the part that failed are not added to out.rows.
    if (r < 0) {
      out.status = r;
      break;
    }
    if (stripRows == 0) stripRows = perStrip;
    // Tested before the full-part check, because startPart resets rowsWritten.
    if (t.phase == kImgPhaseDone) {
      out.finished = true;
      out.rows += t.rowsWritten;
      break;
    }
    if (t.freeBytes < stride) {
      out.rows += t.rowsWritten;
      partStart += t.rowsWritten;
      startPart();
      continue;
    }
    // Both conditions are needed: a call may write nothing after a short read, and rows may still
    // come out after the last byte was read.
    if (t.writePos == before && stream.AtEnd()) {
      out.rows += t.rowsWritten;
      break;
    }
  }
  // A decoder left open still holds memory, which would upset the live count that the fuzz test
  // compares.
  if (!out.finished) ImgDecodeClose(&t, job.code, DecodePool());
  // The guard is checked before it is cut off; callers then get exactly rows * stride bytes.
  out.guardIntact =
      std::all_of(buffer.end() - kGuard, buffer.end(), [](uint8_t b) { return b == kGuardByte; });
  buffer.resize(buffer.size() - kGuard);
  out.buffer = std::move(buffer);
  return out;
}

std::vector<uint8_t> ToRows(const PbmImage& page, int32_t stride) {
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * page.height, 0);
  for (int32_t y = 0; y < page.height; ++y)
    std::memcpy(rows.data() + static_cast<size_t>(y) * stride, page.bits.data() + y * page.RowBytes(),
                page.RowBytes());
  return rows;
}

PbmImage FromRows(const std::vector<uint8_t>& rows, int32_t width, int32_t height, int32_t stride) {
  PbmImage page;
  page.width = width;
  page.height = height;
  // RowBytes depends on the width, so the width is set first.
  page.bits.resize(page.RowBytes() * height);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(page.bits.data() + y * page.RowBytes(), rows.data() + static_cast<size_t>(y) * stride,
                page.RowBytes());
  return page;
}

PbmImage TestPage(int32_t width, int32_t height, uint32_t seed) {
  PbmImage page = testbench::RenderTextPage(width, height, 24, seed);
  const size_t rb = page.RowBytes();
  auto set = [&](int32_t x, int32_t y) {
    page.bits[y * rb + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  };
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < height; ++y) {
    // The black start varies with the row: row 2 gets 3 pixels, row 4 gets 5.
    if (y % 17 < 5)
      for (int32_t x = 0; x < 1 + y % 9; ++x) set(x, y);  // starts black
    if (y % 23 < 4)
      for (int32_t x = width - 1 - y % 13; x < width; ++x) set(x, y);  // ends black
  }
  for (int32_t x = 0; x < width; ++x) set(x, height / 2);  // all black
  // About one pixel in 2000, so 362 draws for 1728 by 420; repeated positions simply coincide.
  for (int i = 0; i < width * height / 2000; ++i)
    set(static_cast<int32_t>(rng() % width), static_cast<int32_t>(rng() % height));
  return page;
}

TempDir::TempDir() {
  static int counter = 0;
  // The process id separates parallel test runs, the counter separates objects within one.
  dir_ = fs::temp_directory_path() /
         ("tvk-decode-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::create_directories(dir_);
}

TempDir::~TempDir() {
  // The overload with an error code does not throw on a failed removal, as a destructor requires.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

int Shell(const std::string& command) {
  int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string MissingTools(const std::vector<std::string>& tools) {
  std::string missing;
  for (const std::string& t : tools)
    if (Shell("command -v " + t + " >/dev/null 2>&1") != 0) missing += " " + t;
  if (missing.empty()) return {};
  return "missing reference tools:" + missing + " (install netpbm and libtiff-tools with scripts/setup.sh)";
}

bool WriteBaseTiff(const PbmImage& page, const std::string& path) {
  std::string error;
  const std::string pbm = path + ".pbm";
  if (!PbmWrite(pbm, page, error)) return false;
  return Shell("pamtotiff -miniswhite " + pbm + " > " + path + " 2>/dev/null") == 0;
}

bool WriteRleTiff(const PbmImage& page, const std::string& path, bool reversed, int32_t rowsPerStrip) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
  // The rows are passed MSB first in both cases; libtiff reverses the bits of the coded data
  // itself.
  TIFFSetField(t, TIFFTAG_FILLORDER, reversed ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
  std::vector<uint8_t> row(page.RowBytes());
  bool ok = true;
  for (int32_t y = 0; y < page.height && ok; ++y) {
    // TIFFWriteScanline takes a writable buffer, so each row goes through a copy.
    std::memcpy(row.data(), page.bits.data() + y * page.RowBytes(), row.size());
    ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(t);
  return ok;
}

}  // namespace tvk::decodetest
