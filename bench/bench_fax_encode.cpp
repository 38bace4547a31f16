// G4 encoding of one 300-dpi letter page of text-like blobs: the engine's
// output coders (kind 5, one strip, from the zone-image reader into the
// encoded queue and drained to a memory stream) against libtiff's own
// CCITT encoder writing the same page as one strip to a discarding sink.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "bench/bare_memory.h"
#include "bench/bench_ips_page.h"
#include "core/memory.h"
#include "core/streams.h"
#include "raster/img_encode.h"

namespace {

// Encodes one shared, uncompressed page with both coders and throws the coded data away after each
// pass. The engine's side builds a reader and a memory sink per pass, and runs attach, setup,
// write and drain in that order. Libtiff's side opens a client TIFF on Sink, whose callbacks track
// positions but store no bytes. Rows take (2550 + 7) / 8 = 319 bytes, which is libtiff's own row
// size for this width, so the page vector is exactly one strip.
constexpr int32_t kWidth = 2550, kHeight = 3300, kRowBytes = (kWidth + 7) / 8;

// The shared text-like benchmark page in byte-order rows.
const std::vector<uint8_t>& Page() {
  static const std::vector<uint8_t> page = tvk::bench::MakeByteOrderPage(kRowBytes);
  return page;
}

void BM_G4EncodeTarvisk(benchmark::State& state) {
  tvk::bench::BareMemoryStart(-1, -1);
  const std::vector<uint8_t>& page = Page();
  tvk::ZoneImgSource source;
  // The source holds a plain pointer into the page, which is static and so outlives each reader.
  source.rows = page.data();
  source.width = kWidth;
  source.height = kHeight;
  source.stride = kRowBytes;
  tvk::ZoneImgRequest request;
  request.compression = tvk::kCmprsT6;
  request.rowsPerStrip = kHeight;
  int64_t bytes = 0;
  for (auto _ : state) {
    tvk::ZoneImgReader reader;
    tvk::MemoryStream sink;
    sink.Setup(nullptr, 0, 0, 1 << 16);
    int32_t waiting = 0;
    // The steps depend on one another and stop at the first failure. Each reports success
    // differently: attach gives 0, setup gives 1, writing gives a positive amount waiting, and the
    // drain must return that same amount.
    if (tvk::ZoneImgReaderAttach(&reader, source, request) != 0 || tvk::CmprsSetup(&reader) != 1 ||
        (waiting = tvk::CmprsWriteImage(&reader)) <= 0 ||
        tvk::CmprsDrain(&reader, waiting, &sink.Callbacks()) != waiting) {
      state.SkipWithError("encoding failed");
      break;
    }
    // Set, not added up, so the counter reports the coded size of one pass.
    bytes = sink.DataEnd() - sink.ReadPosition();
    // The reader is disposed of first and released second, within the timed pass.
    tvk::ZoneImgReaderDispose(&reader);
    tvk::ZoneImgReaderRelease(&reader);
  }
  state.counters["coded_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_G4EncodeTarvisk)->Name("g4_encode/tarvisk")->Unit(benchmark::kMillisecond);

// A TIFF client that keeps only the size written.
struct Sink {
  toff_t size = 0, pos = 0;
};
// Nothing is stored, so there is nothing to read back.
tmsize_t SinkRead(thandle_t, void*, tmsize_t) { return 0; }
tmsize_t SinkWrite(thandle_t h, void*, tmsize_t n) {
  auto* s = static_cast<Sink*>(h);
  s->pos += static_cast<toff_t>(n);
  // Size is the furthest position reached. After a seek back to 4, writing 4 bytes moves pos to 8
  // but leaves a size of 1000 as it is.
  if (s->pos > s->size) s->size = s->pos;
  return n;
}
toff_t SinkSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Sink*>(h);
  s->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? s->pos + off : s->size + off;
  return s->pos;
}
int SinkClose(thandle_t) { return 0; }
toff_t SinkSize(thandle_t h) { return static_cast<Sink*>(h)->size; }
// Returning 0 tells libtiff that the file cannot be mapped.
int SinkMap(thandle_t, void**, toff_t*) { return 0; }
void SinkUnmap(thandle_t, void*, toff_t) {}

void BM_G4EncodeLibtiff(benchmark::State& state) {
  const std::vector<uint8_t>& page = Page();
  // Libtiff takes a pointer to writable data, so it gets its own copy and the shared page stays
  // const.
  std::vector<uint8_t> copy = page;
  for (auto _ : state) {
    Sink sink;
    TIFF* tif = TIFFClientOpen("sink", "w", &sink, SinkRead, SinkWrite, SinkSeek, SinkClose, SinkSize,
                               SinkMap, SinkUnmap);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(kHeight));
    if (TIFFWriteEncodedStrip(tif, 0, copy.data(), static_cast<tmsize_t>(copy.size())) < 0) {
      state.SkipWithError("encoding failed");
      TIFFClose(tif);
      break;
    }
    // Closing writes the directory through the sink, so that work is part of the measured time.
    TIFFClose(tif);
  }
  // The rate counts uncompressed page bytes, as on the engine's side.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_G4EncodeLibtiff)->Name("g4_encode/libtiff")->Unit(benchmark::kMillisecond);

}  // namespace
