// The output coders through the reader: ASCII85 against Python's
// base64.a85encode, PackBits against a plain decoder, scaling by resolution
// and percent against a nearest-neighbour reference (raw rows directly, G4
// through libtiff), set-up clamps and refusals, strip and drain results,
// and running out of memory.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "core/byte_queue.h"
#include "core/memory.h"
#include "core/streams.h"
#include "raster/ascii85.h"
#include "raster/fax_encode.h"
#include "raster/img_encode.h"
#include "tests/raster_decode/decode_support.h"
#include "tools/image/tiff_encode.h"

namespace tvk {
namespace {

// The static makes MemInit run once per process however many tests call this; later calls only
// check the remembered result.
void StartMemory() {
  static const bool started = MemInit(-1, -1) == 0;
  ASSERT_TRUE(started);
}

// A d-bit source image of random runs.
struct Source {
  // stride counts bytes and width counts pixels. Pixels are packed from the high bit down: at
  // depth 2, x = 5 starts at bit 10, so Get takes byte 1 and shifts right by 8 - 2 - 2 = 4. The
  // depth has to divide 8, or a pixel would straddle two bytes.
  int32_t width, height, depth, stride;
  std::vector<uint8_t> rows;
  uint32_t Get(int32_t x, int32_t y) const {
    const int32_t bit = x * depth;
    return (rows[static_cast<size_t>(y) * stride + bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
  }
};

Source RandomSource(int32_t width, int32_t height, int32_t depth, uint32_t seed) {
  // The row size is rounded up to whole bytes, then 3 slack bytes are added: 301 pixels of 1 bit
  // give 38 + 3 = 41. A coder that took the rows as tightly packed would drift off the reference
  // from the second row on.
  Source s{width, height, depth, static_cast<int32_t>((int64_t{width} * depth + 7) / 8) + 3, {}};
  s.rows.assign(static_cast<size_t>(s.stride) * height, 0);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < height; ++y) {
    uint32_t value = 0;
    for (int32_t x = 0; x < width; ++x) {
      // The value is redrawn for about one pixel in seven and may come out the same, so rows hold
      // runs of varied length for the run coders. Each row starts again from 0.
      if (rng() % 7 == 0) value = rng() & ((1u << depth) - 1);
      const int32_t bit = x * depth;
      // OR is enough to store a pixel because the rows were filled with 0 and each pixel is
      // written once.
      s.rows[static_cast<size_t>(y) * s.stride + bit / 8] |=
          static_cast<uint8_t>(value << (8 - depth - bit % 8));
    }
  }
  return s;
}

// The source resolution keeps its default here, which the size formulas in the scaling tests take
// to be 300 dpi. The descriptor holds just a pointer into s.rows, so s has to outlive the coding.
ZoneImgReader Attach(const Source& s, const ZoneImgRequest& request) {
  ZoneImgSource source;
  source.rows = s.rows.data();
  source.width = s.width;
  source.height = s.height;
  source.stride = s.stride;
  source.bitsPerPixel = s.depth;
  ZoneImgReader reader;
  EXPECT_EQ(ZoneImgReaderAttach(&reader, source, request), 0);
  return reader;
}

// Codes every strip; the drained blocks, and the first result that ended it.
std::vector<std::vector<uint8_t>> CodeAll(ZoneImgReader& reader, int32_t& status) {
  std::vector<std::vector<uint8_t>> blocks;
  // Each successful call codes one strip and leaves its bytes queued in the reader. The negative
  // result that ends the loop stays in status, so a caller can tell the normal end, -590, from an
  // error.
  while ((status = CmprsWriteImage(&reader)) >= 0) {
    MemoryStream sink;
    sink.Setup(nullptr, 0, 0, 4096);
    int32_t n;
    // Draining at most 1000 bytes at a time makes longer strips cross several calls. Once the
    // queue is empty the drain also answers -590, which is checked below so that a failed write
    // can't pass for the end of a strip.
    while ((n = CmprsDrain(&reader, 1000, &sink.Callbacks())) > 0) {
    }
    EXPECT_EQ(n, -590);
    blocks.emplace_back(sink.ReadPosition(), sink.DataEnd());
  }
  return blocks;
}

void Close(ZoneImgReader& reader) {
  ZoneImgReaderDispose(&reader);
  ZoneImgReaderRelease(&reader);
}

TEST(Ascii85, MatchesPython) {
  std::vector<std::vector<uint8_t>> cases;
  std::mt19937 rng(5);
  // Lengths 0 to 9 cover empty input, tails of one to three bytes, and one or two full groups of
  // four with and without a tail.
  for (int n = 0; n <= 9; ++n) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    cases.push_back(bytes);
    cases.push_back(std::vector<uint8_t>(static_cast<size_t>(n), 0));      // zero groups and tails
    // The commas put all three steps under the if, since back() on an empty vector is undefined.
    // For n = 1 both writes hit the same byte and 0xFF wins.
    if (n > 0) bytes.back() = 0, bytes[0] = 0xFF, cases.push_back(bytes);  // zero tail after data
  }
  // A full zero group shortens to a single z, but a zero tail must not. These eleven bytes hold a
  // zero group, a data group and a three-byte zero tail.
  cases.push_back({0, 0, 0, 0, 0x41, 0, 0, 0, 0, 0, 0});
  const std::string missing = decodetest::MissingTools({"python3"});
  ASSERT_TRUE(missing.empty()) << missing;
  decodetest::TempDir dir;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<uint8_t>& in = cases[i];
    std::ofstream(dir.Path("in"), std::ios::binary)
        .write(reinterpret_cast<const char*>(in.data()), static_cast<std::streamsize>(in.size()));
    // By default a85encode adds neither the <~ ~> frame nor line breaks, so the encoder has to
    // return the bare digits for the two to match.
    ASSERT_EQ(decodetest::Shell("python3 -c \"import base64,sys; sys.stdout.buffer.write(base64.a85encode("
                                "open(sys.argv[1],'rb').read()))\" " +
                                dir.Path("in") + " > " + dir.Path("py")),
              0);
    std::ifstream py(dir.Path("py"), std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(py)), std::istreambuf_iterator<char>());
    // The buffer is sized for the worst case first and then cut to the length the encoder returns.
    std::string got(static_cast<size_t>(Ascii85MaxOutput(static_cast<int64_t>(in.size()))), '\0');
    got.resize(static_cast<size_t>(Ascii85Encode(in.data(), got.data(), static_cast<int64_t>(in.size()))));
    EXPECT_EQ(got, expected) << "case " << i << " of " << in.size() << " bytes";
  }
  // One byte is padded to 0x41000000 = 1090519040. Dividing by 85^4 gives 20, the character 5, and
  // the remainder divided by 85^3 gives 75, the character l. A tail of n bytes keeps n + 1 digits,
  // so two are written. Nothing here relies on a terminator; the length comes from the return
  // value.
  const uint8_t a = 0x41;
  char out[5];
  EXPECT_EQ(std::string(out, static_cast<size_t>(Ascii85Encode(&a, out, 1))), "5l");
}

// PackBits as defined: h 0..127 copies h + 1 bytes, 129..255 repeats the
// next byte 257 - h times, 128 does nothing.
std::vector<uint8_t> UnpackBits(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < in.size();) {
    const uint8_t h = in[i++];
    if (h < 128) {
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                 in.begin() + static_cast<std::ptrdiff_t>(i + h + 1));
      i += h + 1u;
    } else if (h > 128) {
      // Header 0xFF gives 257 - 255 = 2 copies, the shortest repeat, and 129 gives 128, the
      // longest. The input has to end on a complete stretch, as the next byte is read without a
      // bounds check.
      out.insert(out.end(), 257u - h, in[i++]);
    }
  }
  return out;
}

// Drives the coder straight onto a queue, without a reader. The bytes are taken after
// CmprsCoderClose has reported success and copied out before the queue that owns them is
// destroyed.
std::vector<uint8_t> PackBits(const std::vector<uint8_t>& row) {
  ByteQueue* queue = ByteQueueCreate(64, 64, MemAllocNonFatal, MemFree);
  CmprsCoder coder;
  EXPECT_TRUE(CmprsCoderOpen(&coder, queue, 0, 0, false));
  CmprsPackBits(&coder, row.data(), static_cast<int32_t>(row.size()));
  EXPECT_TRUE(CmprsCoderClose(&coder));
  std::vector<uint8_t> out(queue->read, queue->write);
  ByteQueueDestroy(queue);
  return out;
}

TEST(PackBits, RunsAroundTheHeaderLimits) {
  StartMemory();
  // 0xFF repeats the 5 twice, and 0x00 copies the one byte that follows it.
  EXPECT_EQ(PackBits({5, 5, 7}), (std::vector<uint8_t>{0xFF, 0x05, 0x00, 0x07}));
  // One header covers at most 128 bytes, so 127 to 130 lie around the first split, and 257 = 128 +
  // 128 + 1 needs a third stretch.
  for (int run : {1, 2, 3, 127, 128, 129, 130, 257}) {
    for (int literal : {0, 1, 2, 127, 128, 129, 300}) {
      std::vector<uint8_t> row;
      for (int i = 0; i < literal; ++i)
        row.push_back(static_cast<uint8_t>(i * 2 + 1));  // no two equal neighbours
      // The bytes before the run are odd and those after it are 9 and 7 in turn, so neither side
      // can lengthen the run of 0xAA.
      row.insert(row.end(), static_cast<size_t>(run), 0xAA);
      for (int i = 0; i < literal; ++i) row.push_back(static_cast<uint8_t>(i % 2 ? 7 : 9));
      const std::vector<uint8_t> coded = PackBits(row);
      EXPECT_EQ(UnpackBits(coded), row) << "run " << run << " literal " << literal;
      // A repeat stretch takes two bytes per 128 repeated bytes.
      if (literal == 0 && run >= 2) {
        // 128 bytes take one stretch and 2 coded bytes, 129 take 4, and 257 take 6. A last stretch
        // of a single byte costs two bytes as well.
        EXPECT_EQ(coded.size(), static_cast<size_t>((run + 127) / 128 * 2)) << run;
      }
    }
  }
}

// Maps the first output pixel to the first source pixel and the last to the last, rounding down
// between them. From 301 to 200 pixels, i = 1 gives 300 / 199 = 1 and i = 199 gives 300. The max
// keeps a single output pixel from dividing by zero; it reads source pixel 0.
int64_t NaiveSource(int64_t i, int64_t size, int64_t outSize) {
  return i * (size - 1) / std::max<int64_t>(outSize - 1, 1);
}

struct ScaleCase {
  int32_t width, height, depth, resX, resY, scale, align, kind;
};

// Raw bytes (and PackBits) rows of a scaled image equal the nearest-
// neighbour reference pixel for pixel; pad bytes are 0.
TEST(Scaling, RawRowsMatchNearestNeighbour) {
  StartMemory();
  // The small cases reach the edges: 77 x 1 at 500% grows five rows from one, 90 x 5 at 20%
  // shrinks to one row, and the single pixel at 600 dpi and 250% becomes 5 x 5.
  const ScaleCase cases[] = {
      {301, 97, 1, 200, 300, 100, 1, 6}, {301, 97, 1, 300, 150, 100, 4, 6}, {301, 97, 1, 300, 300, 50, 1, 6},
      {301, 97, 1, 300, 300, 133, 2, 6}, {301, 97, 8, 300, 300, 20, 1, 6},  {64, 13, 2, 300, 300, 500, 4, 6},
      {77, 1, 1, 300, 300, 500, 1, 6},   {90, 5, 8, 300, 300, 20, 1, 6},    {301, 97, 1, 400, 200, 100, 4, 8},
      {1, 1, 1, 600, 600, 250, 1, 6},
  };
  for (const ScaleCase& c : cases) {
    const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                              std::to_string(c.depth) + " to " + std::to_string(c.resX) + "/" +
                              std::to_string(c.resY) + " dpi at " + std::to_string(c.scale) + "% kind " +
                              std::to_string(c.kind);
    const Source s = RandomSource(c.width, c.height, c.depth, static_cast<uint32_t>(c.width * 31 + c.scale));
    ZoneImgRequest request;
    request.resX = c.resX;
    request.resY = c.resY;
    request.scale = c.scale;
    request.bitsPerPixel = c.depth;
    request.compression = c.kind;
    request.rowAlign = c.align;
    // Outputs taller than seven rows are split over several calls, so the joined strips also show
    // whether the row position carries over from one strip to the next.
    request.rowsPerStrip = 7;
    ZoneImgReader reader = Attach(s, request);
    ASSERT_EQ(CmprsSetup(&reader), 1) << label;
    // Both the percent and the resolution ratio apply, and the fraction is dropped: 301 * 100 *
    // 200 / 30000 = 200.67 becomes 200. The 64-bit operand comes first so that the whole product
    // is computed in 64 bits.
    const int64_t outW = int64_t{c.width} * c.scale * c.resX / (300 * 100);
    const int64_t outH = int64_t{c.height} * c.scale * c.resY / (300 * 100);
    ASSERT_EQ(reader.outWidth, outW) << label;
    ASSERT_EQ(reader.outHeight, outH) << label;
    int32_t status = 0;
    std::vector<uint8_t> all;
    for (const auto& block : CodeAll(reader, status)) all.insert(all.end(), block.begin(), block.end());
    EXPECT_EQ(status, -590) << label;
    if (c.kind == 8) all = UnpackBits(all);
    // 301 one-bit pixels fill 38 bytes, and an alignment of 4 pads them to 40.
    const int64_t rowBytes = (outW * c.depth + 7) / 8, aligned = (rowBytes + c.align - 1) / c.align * c.align;
    ASSERT_EQ(static_cast<int64_t>(all.size()), aligned * outH) << label;
    for (int64_t y = 0; y < outH; ++y) {
      const int64_t sy = NaiveSource(y, c.height, outH);
      for (int64_t x = 0; x < outW; ++x) {
        const int64_t bit = x * c.depth;
        const uint32_t got = (all[y * aligned + bit / 8] >> (8 - c.depth - bit % 8)) & ((1u << c.depth) - 1);
        ASSERT_EQ(got, s.Get(static_cast<int32_t>(NaiveSource(x, c.width, outW)), static_cast<int32_t>(sy)))
            << label << " at " << x << "," << y;
      }
      const int64_t used = outW * c.depth % 8;
      // With 301 pixels, 5 bits of the last byte are used and the mask 0xFF >> 5 checks the other
      // 3. When used is 0 the last byte is all pixels and the mask would cover it, hence the
      // condition.
      if (used != 0) {
        ASSERT_EQ(all[y * aligned + rowBytes - 1] & (0xFF >> used), 0) << label << " row " << y;
      }
      for (int64_t p = rowBytes; p < aligned; ++p)
        ASSERT_EQ(all[y * aligned + p], 0) << label << " pad of " << y;
    }
    Close(reader);
  }
}

// The run coders on scaled rows: G4 blocks, one per strip, read back by
// libtiff equal the reference.
TEST(Scaling, G4OfScaledRowsDecodesWithLibtiff) {
  StartMemory();
  CmprsTablesInit();  // as image-library start does; the tables are compiled in
  const Source s = RandomSource(1203, 161, 1, 11);
  decodetest::TempDir dir;
  for (const auto& [resX, resY, scale] :
       std::vector<std::array<int32_t, 3>>{{300, 200, 100}, {150, 300, 133}, {300, 300, 37}}) {
    ZoneImgRequest request;
    request.resX = resX;
    request.resY = resY;
    request.scale = scale;
    request.compression = 5;
    // The output heights are 107, 214 and 59 rows, so each image ends in a strip shorter than 40
    // rows.
    request.rowsPerStrip = 40;
    ZoneImgReader reader = Attach(s, request);
    ASSERT_EQ(CmprsSetup(&reader), 1);
    int32_t status = 0;
    const auto blocks = CodeAll(reader, status);
    EXPECT_EQ(status, -590);
    // Only the size is filled in; the pixels come from the coded blocks.
    PbmImage shape;
    shape.width = reader.outWidth;
    shape.height = reader.outHeight;
    ASSERT_EQ(blocks.size(), static_cast<size_t>((shape.height + 39) / 40));
    std::string error;
    ASSERT_TRUE(WriteTiffStrips(dir.Path("g4.tif"), shape, 5, 40, blocks, error)) << error;
    TIFF* tif = TIFFOpen(dir.Path("g4.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (int32_t y = 0; y < shape.height; ++y) {
      // Rows are read in ascending order because libtiff can't seek to an arbitrary row inside a
      // compressed strip.
      ASSERT_EQ(TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0), 1) << y;
      const int64_t sy = NaiveSource(y, s.height, shape.height);
      for (int32_t x = 0; x < shape.width; ++x)
        ASSERT_EQ((row[x / 8] >> (7 - x % 8)) & 1u,
                  s.Get(static_cast<int32_t>(NaiveSource(x, s.width, shape.width)), static_cast<int32_t>(sy)))
            << scale << "% at " << x << "," << y;
    }
    TIFFClose(tif);
    Close(reader);
  }
  CmprsTablesRelease();
}

TEST(Setup, ClampsAndRefusals) {
  StartMemory();
  const Source one = RandomSource(600, 30, 1, 1);
  // Sets the source resolution explicitly, the same for x and y, because the resolution clamps
  // below depend on it.
  auto setup = [&](const Source& s, ZoneImgRequest request, int srcRes, ZoneImgReader& reader) {
    ZoneImgSource source{s.rows.data(), s.width, s.height, s.stride, s.depth, srcRes, srcRes};
    EXPECT_EQ(ZoneImgReaderAttach(&reader, source, request), 0);
    return CmprsSetup(&reader);
  };
  ZoneImgReader r;
  ZoneImgRequest q;
  // A request for 30 dpi is raised to 50 from a 300 dpi source but stays at 30 when the source
  // itself has 20.
  q.resX = q.resY = 30;
  ASSERT_EQ(setup(one, q, 300, r), 1);
  EXPECT_EQ(r.outResX, 50);
  ASSERT_EQ(setup(one, q, 20, r), 1);
  EXPECT_EQ(r.outResX, 30);
  q.resX = q.resY = 900;
  ASSERT_EQ(setup(one, q, 300, r), 1);
  EXPECT_EQ(r.outResX, 600);
  q = ZoneImgRequest{};
  q.scale = 10;
  ASSERT_EQ(setup(one, q, 300, r), 1);
  EXPECT_EQ(r.scale, 20);
  q.scale = 900;
  ASSERT_EQ(setup(one, q, 300, r), 1);
  EXPECT_EQ(r.scale, 500);
  Close(r);

  // Depth and kind pairs without a coder are refused.
  const Source grey = RandomSource(50, 10, 8, 2);
  // Each row is source depth, output depth, kind and expected result. Kind 5 refuses 8-bit output
  // while 6 and 8 accept it, and 7 takes 1 bit but not 8.
  for (const auto& [depth, outDepth, kind, ok] : std::vector<std::array<int32_t, 4>>{{1, 4, 8, 0},
                                                                                     {1, 4, 5, 0},
                                                                                     {8, 8, 5, 0},
                                                                                     {8, 1, 6, 0},
                                                                                     {8, 8, 6, 1},
                                                                                     {8, 8, 8, 1},
                                                                                     {1, 1, 7, 1},
                                                                                     {8, 8, 7, 0}}) {
    q = ZoneImgRequest{};
    q.bitsPerPixel = outDepth;
    q.compression = kind;
    EXPECT_EQ(setup(depth == 8 ? grey : one, q, 300, r), ok)
        << depth << " to " << outDepth << " kind " << kind;
  }
  q = ZoneImgRequest{};
  EXPECT_EQ(setup(one, q, 0, r), 0);  // no source resolution
  q.rowAlign = 0;
  EXPECT_EQ(setup(one, q, 300, r), 0);
}

// Output sizes whose products pass 32 bits come out right.
TEST(Setup, SizeProductsInSixtyFourBits) {
  StartMemory();
  const Source wide = RandomSource(7650, 1, 1, 4);
  ZoneImgRequest q;
  q.resX = q.resY = 900;
  q.scale = 500;
  q.compression = 5;
  ZoneImgReader r = Attach(wide, q);
  ZoneImgSource source{wide.rows.data(), wide.width, 1, wide.stride, 1, 300, 300};
  ASSERT_EQ(ZoneImgReaderAttach(&r, source, q), 0);
  // These fields are set after attaching and before CmprsSetup, which reads them. The width
  // product 7650 * 500 * 900 = 3442500000 is beyond a signed 32-bit integer, and dividing by
  // 100000 gives 34425.
  r.outResX = 900;
  r.srcResX = 1000;  // keeps the 900 dpi request
  ASSERT_EQ(CmprsSetup(&r), 1);
  EXPECT_EQ(r.outWidth, int64_t{7650} * 500 * 900 / (1000 * 100));
  int32_t status = 0;
  EXPECT_FALSE(CodeAll(r, status).empty());
  EXPECT_EQ(status, -590);
  Close(r);
}

// A block source that gives out g_blocksLeft blocks, then fails.
int g_blocksLeft = 0;
// The count goes on falling below zero, so once one request has failed all later ones fail too,
// until the test sets it again.
void* CountedObtain(size_t bytes) { return g_blocksLeft-- > 0 ? std::malloc(bytes) : nullptr; }
void CountedRelease(void* block, size_t) { std::free(block); }
constexpr BlockSource kCountedSource{CountedObtain, CountedRelease};

// One-row sources and outputs, strips past the end, no encoding state, a
// short stream write, and running out of memory.
TEST(WriteImage, EdgesAndErrors) {
  StartMemory();
  EXPECT_EQ(CmprsWriteImage(nullptr), -240);
  const Source line = RandomSource(100, 1, 1, 6);
  // One source row becomes 1, 2 and 5 output rows; 2.5 is rounded down.
  for (int32_t scale : {100, 250, 500}) {
    ZoneImgRequest q;
    q.scale = scale;
    q.compression = 5;
    q.rowsPerStrip = 1;
    ZoneImgReader r = Attach(line, q);
    ASSERT_EQ(CmprsSetup(&r), 1);
    int32_t status = 0;
    const size_t strips = static_cast<size_t>((r.outHeight + r.rowsPerStrip - 1) / r.rowsPerStrip);
    EXPECT_EQ(CodeAll(r, status).size(), strips) << scale;
    EXPECT_EQ(status, -590);
    // The end is lasting: asking again after the last strip gives -590 once more.
    EXPECT_EQ(CmprsWriteImage(&r), -590);
    Close(r);
  }
  const Source five = RandomSource(100, 5, 1, 6);  // 20% gives a single output row
  ZoneImgRequest q;
  q.scale = 20;
  ZoneImgReader r = Attach(five, q);
  ASSERT_EQ(CmprsSetup(&r), 1);
  EXPECT_EQ(r.outHeight, 1);
  int32_t status = 0;
  EXPECT_EQ(CodeAll(r, status).size(), 1u);
  Close(r);

  // Attached but never put through CmprsSetup, which gives the same -240 as a null reader.
  ZoneImgReader unset = Attach(five, ZoneImgRequest{});
  EXPECT_EQ(CmprsWriteImage(&unset), -240);

  // A stream that takes nothing: -104, and the bytes stay queued.
  r = Attach(five, ZoneImgRequest{});
  ASSERT_EQ(CmprsSetup(&r), 1);
  const int32_t waiting = CmprsWriteImage(&r);
  ASSERT_GT(waiting, 0);
  MemoryStream full;
  full.Setup(nullptr, 0, 0, 0);
  EXPECT_EQ(CmprsDrain(&r, waiting, &full.Callbacks()), -104);
  MemoryStream sink;
  sink.Setup(nullptr, 0, 0, 64);
  // Draining the full count into a working stream shows that the failed drain removed nothing from
  // the queue.
  EXPECT_EQ(CmprsDrain(&r, waiting, &sink.Callbacks()), waiting);
  Close(r);

  // Out of memory while coding, after the strip buffer was had: -130, never 0.
  const Source page = RandomSource(2000, 200, 1, 8);
  for (int32_t kind : {5, 8})
    for (int32_t blocks : {1, 2, 3, 4}) {
      ZoneImgRequest big;
      big.compression = kind;
      big.rowsPerStrip = 200;
      r = Attach(page, big);
      ASSERT_EQ(CmprsSetup(&r), 1);
      // The pool has to be empty before its source is switched. Blocks left in it could serve the
      // requests, so the shortage would not come when planned.
      ASSERT_EQ(PoolDescriptorOf(kPoolNonFatalVariable)->blocks, nullptr);
      g_blocksLeft = blocks;
      // Switched only after CmprsSetup, so set-up runs with the normal source and the shortage
      // falls on the coding.
      PoolSetBlockSource(kPoolNonFatalVariable, &kCountedSource);
      EXPECT_EQ(CmprsWriteImage(&r), -130) << kind << " with " << blocks << " blocks";
      // The reader is closed while the counted source is still in place, so what came from
      // CountedObtain can go back through CountedRelease.
      Close(r);
      PoolSetBlockSource(kPoolNonFatalVariable, nullptr);
    }
}

}  // namespace
}  // namespace tvk
