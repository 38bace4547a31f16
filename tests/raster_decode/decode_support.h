// Shared pieces of the page-image decoder's tests: the decoder's pool, a
// stream whose reads stop short at random sizes, a driver that feeds a coded
// stream to ImgDecodeRows the way page acquisition does but with strip
// buffers of random row counts, test pages with edge cases, and access to
// the independent encoders (libtiff's tools and library, netpbm).
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/streams.h"
#include "raster/img_decode.h"
#include "tools/image/pbm.h"

namespace tvk::decodetest {

// The pool the decoder allocates from (memory manager started once).
int32_t DecodePool();

// Reads of at most a random 1..maxRead bytes over a copy of data.
class CappedStream {
 public:
  CappedStream(const std::vector<uint8_t>& data, int32_t maxRead, uint32_t seed);
  const StreamCallbacks* Callbacks() const { return &callbacks_; }
  bool AtEnd() { return stream_.Eof() != 0; }

 private:
  std::vector<uint8_t> data_;
  MemoryStream stream_;
  int32_t maxRead_;
  std::mt19937 rng_;
  StreamCallbacks callbacks_;
};

struct DecodeJob {
  int32_t code = kImgRaw;
  int32_t width = 0;
  int32_t rows = 0;          // rows of the page buffer
  int32_t rowBytes = 0;      // input bytes per row (raw, PackBits, run-length)
  int32_t rowsPerStrip = 0;  // rows counter restarted at every strip; 0: rows
  bool reverse = false;
  int32_t maxPartRows = 0;  // strip buffers of 1..maxPartRows rows; 0: one buffer
  int32_t maxRead = 1 << 30;
};

struct DecodeOutcome {
  int32_t status = 0;  // 0, or the first negative result
  int32_t rows = 0;    // whole rows written
  int32_t stride = 0;
  int32_t calls = 0;
  bool finished = false;        // the decoder closed itself (phase 0)
  bool guardIntact = true;      // nothing was written past the page buffer
  std::vector<uint8_t> buffer;  // rows * stride
};

// Feeds data to the decoder until the image is finished, the input ends or a
// call fails; closes the decoder if it is still open.
DecodeOutcome DecodeInParts(const std::vector<uint8_t>& data, const DecodeJob& job, uint32_t seed);

inline int32_t RowBytesOf(const PbmImage& page) { return static_cast<int32_t>(page.RowBytes()); }

// The rows of a page in the decoder's layout (stride bytes each, zero
// padded), and back.
std::vector<uint8_t> ToRows(const PbmImage& page, int32_t stride);
PbmImage FromRows(const std::vector<uint8_t>& rows, int32_t width, int32_t height, int32_t stride);

// A rendered text page with rows that start black, end black, are all
// black, and scattered single pixels.
PbmImage TestPage(int32_t width, int32_t height, uint32_t seed);

// A temporary directory removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// Runs a shell command; its exit status (-1 when it did not exit).
int Shell(const std::string& command);
// Empty when every tool is on the PATH, else a message naming the missing ones.
std::string MissingTools(const std::vector<std::string>& tools);

// Writes a page as an uncompressed min-is-white TIFF with pamtotiff.
bool WriteBaseTiff(const PbmImage& page, const std::string& path);
// Writes a page as TIFF compression 2 (T.4 one-dimensional without EOL)
// through libtiff's own encoder; fill order 2 when reversed.
bool WriteRleTiff(const PbmImage& page, const std::string& path, bool reversed, int32_t rowsPerStrip);

}  // namespace tvk::decodetest
