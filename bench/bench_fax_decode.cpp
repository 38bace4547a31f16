// G4 decoding of one 300-dpi letter page of text-like blobs: the engine's
// page-image decoder (input code 5, from a memory stream into a page
// buffer) against libtiff's own CCITT decoder on the same coded strip.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bare_memory.h"
#include "bench/bench_ips_page.h"
#include "core/memory.h"
#include "core/streams.h"
#include "raster/img_decode.h"

namespace {

// Decodes one coded strip over and over with both decoders. G4Page has libtiff write the page to a
// temporary file, reopens it and keeps a copy of the raw strip: the engine reads that copy, while
// libtiff decodes through the open file. Both benchmarks share the one G4Page and decode into a
// buffer allocated before timing. Rows are padded to 4 bytes: (2550 + 31) / 32 * 4 = 320, where
// the pixels alone need 319.
constexpr int32_t kWidth = 2550, kHeight = 3300, kStride = (kWidth + 31) / 32 * 4;

// The page written once as a one-strip G4 TIFF by libtiff, kept open.
struct G4Page {
  std::string path;
  TIFF* tif = nullptr;
  std::vector<uint8_t> strip;

  G4Page() {
    // The process id keeps runs at the same time from writing to one another's file.
    path = "/tmp/tvk-bench-g4-" + std::to_string(::getpid()) + ".tif";
    const std::vector<uint8_t> page = tvk::bench::MakeByteOrderPage(kStride);
    TIFF* out = TIFFOpen(path.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kWidth));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kHeight));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // With as many rows per strip as the page has, strip 0 is the whole page, which both decoders
    // rely on.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(kHeight));
    for (int32_t y = 0; y < kHeight; ++y)
      TIFFWriteScanline(out, const_cast<uint8_t*>(page.data()) + static_cast<size_t>(y) * kStride,
                        static_cast<uint32_t>(y), 0);
    // Closing writes out the pending strip and the directory, so it must come before the file is
    // reopened for reading.
    TIFFClose(out);
    tif = TIFFOpen(path.c_str(), "r");
    strip.resize(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    // Copies the coded bytes without decoding them.
    TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  }
  ~G4Page() {
    TIFFClose(tif);
    std::remove(path.c_str());
  }
};

G4Page& Page() {
  static G4Page page;
  return page;
}

void BM_G4DecodeTarvisk(benchmark::State& state) {
  G4Page& g4 = Page();
  tvk::bench::BareMemoryStart(6963200, 51200);
  // The pool is created after the memory manager has been started afresh, as it belongs to that
  // manager.
  const int pool = tvk::PoolCreate("decode", tvk::kPoolVariable, -1, -1, -1, nullptr);
  std::vector<uint8_t> buffer(static_cast<size_t>(kStride) * kHeight);
  for (auto _ : state) {
    // Stream and target are set up again in each pass, so that decoding starts from the first
    // coded byte and the first phase.
    tvk::MemoryStream stream;
    stream.Setup(g4.strip.data(), g4.strip.size(), g4.strip.size(), 0);
    tvk::DecodeTarget t{buffer.data(),
                        buffer.data(),
                        buffer.data(),
                        nullptr,
                        static_cast<int32_t>(buffer.size()),
                        0,
                        kStride,
                        kWidth,
                        0,
                        tvk::kImgPhaseFirst,
                        1};
    int32_t rows = kHeight;
    // A result that is not negative is not enough: the phase must also have reached the end, so a
    // decode that stops early counts as a failure.
    if (tvk::ImgDecodeRows(&t, tvk::kImgFaxT6, kStride, &rows, &stream.Callbacks(), 0, pool) < 0 ||
        t.phase != tvk::kImgPhaseDone) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_G4DecodeTarvisk)->Name("g4_decode/tarvisk")->Unit(benchmark::kMillisecond);

void BM_G4DecodeLibtiff(benchmark::State& state) {
  G4Page& g4 = Page();
  // Libtiff's strip has unpadded rows, 319 * 3300 = 1,052,700 bytes against the engine's
  // 1,056,000, so the two byte rates rest on slightly different sizes.
  std::vector<uint8_t> buffer(static_cast<size_t>(TIFFStripSize(g4.tif)));
  for (auto _ : state) {
    if (TIFFReadEncodedStrip(g4.tif, 0, buffer.data(), static_cast<tmsize_t>(buffer.size())) < 0) {
      state.SkipWithError("decoding failed");
      // SkipWithError does not leave a range-based loop by itself.
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_G4DecodeLibtiff)->Name("g4_decode/libtiff")->Unit(benchmark::kMillisecond);

}  // namespace
