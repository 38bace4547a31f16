// Grey output (depth 4) of the coders: PackBits rows that decode to cells
// of 15 x white / factor^2 counted naively per factor x factor block, rows
// padded with 0xFF, and the requests the grey path refuses.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/state_vars.h"
#include "core/streams.h"
#include "raster/img_encode.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using EncodeGreyTest = rtest::RasterTest;

// A 1-bit source of random pixels; stride has slack bytes of junk.
struct Bilevel {
  int32_t width, height, stride;
  std::vector<uint8_t> rows;
  bool Black(int32_t x, int32_t y) const {
    if (x >= width || y >= height) return false;
    return (rows[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
  }
};

Bilevel RandomBilevel(int32_t width, int32_t height, uint32_t seed) {
  Bilevel b{width, height, (width + 7) / 8 + 2, {}};
  std::mt19937 rng(seed);
  b.rows.resize(static_cast<size_t>(b.stride) * height);
  for (auto& v : b.rows) v = static_cast<uint8_t>(rng());  // bits past the width too
  return b;
}

// Plain PackBits decoding; false on a stretch that runs past the input.
bool UnpackBits(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < in.size();) {
    const uint8_t h = in[i++];
    if (h < 128) {
      if (i + h + 1 > in.size()) return false;
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                 in.begin() + static_cast<std::ptrdiff_t>(i + h + 1));
      i += h + 1u;
    } else if (h > 128) {
      if (i >= in.size()) return false;
      out.insert(out.end(), 257u - h, in[i++]);
    }
  }
  return true;
}

// Output x resolution 100 (the factor comes from the source's); the y
// resolution sets the output height.
ZoneImgRequest GreyRequest(int32_t scale, int32_t kind, int32_t resY = 100) {
  ZoneImgRequest q;
  q.resX = 100;
  q.resY = resY;
  q.scale = scale;
  q.bitsPerPixel = 4;
  q.compression = kind;
  q.rowAlign = 4;
  q.rowsPerStrip = 3;
  return q;
}

int SetUpGrey(const Bilevel& b, int32_t factor, const ZoneImgRequest& q, ZoneImgReader& reader) {
  ZoneImgSource s;
  s.rows = b.rows.data();
  s.width = b.width;
  s.height = b.height;
  s.stride = b.stride;
  s.resX = s.resY = 100 * factor;
  EXPECT_EQ(ZoneImgReaderAttach(&reader, s, q), 0);
  return CmprsSetup(&reader);
}

// Codes every strip and decodes the PackBits stream.
std::vector<uint8_t> EncodeGrey(const Bilevel& b, int32_t factor, int32_t scale, int32_t resY,
                                ZoneImgReader& reader) {
  std::vector<uint8_t> coded;
  EXPECT_EQ(SetUpGrey(b, factor, GreyRequest(scale, 8, resY), reader), 1);
  int32_t status;
  while ((status = CmprsWriteImage(&reader)) >= 0) {
    MemoryStream sink;
    sink.Setup(nullptr, 0, 0, 4096);
    while (CmprsDrain(&reader, 1000, &sink.Callbacks()) > 0) {
    }
    coded.insert(coded.end(), sink.ReadPosition(), sink.DataEnd());
  }
  EXPECT_EQ(status, -590);
  std::vector<uint8_t> rows;
  EXPECT_TRUE(UnpackBits(coded, rows));
  return rows;
}

TEST_F(EncodeGreyTest, CellsCountWhitePixelsPerBlockAndRowsPadWithFF) {
  struct Case {
    int32_t width, height, factor, scale, resY;
  } const cases[] = {
      {77, 45, 2, 100, 100},  {77, 45, 4, 100, 100}, {77, 45, 8, 100, 100},
      {100, 33, 8, 100, 100}, {1, 9, 2, 200, 50},  // one column: one cell wide, half of it past the source
      {9, 1, 2, 200, 100},                         // one row: one cell high, half of it past the source
      {8, 1, 4, 400, 100},                         // one row at factor 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.factor << " at " << c.scale
                                    << "%");
    const Bilevel b = RandomBilevel(c.width, c.height, static_cast<uint32_t>(c.width * 31 + c.factor));
    ZoneImgReader reader;
    const std::vector<uint8_t> rows = EncodeGrey(b, c.factor, c.scale, c.resY, reader);
    const int32_t outW = c.width * c.scale / (100 * c.factor);
    const int32_t outH = c.height * c.scale * c.resY / (100 * c.factor * 100);
    ASSERT_EQ(reader.outWidth, outW);
    ASSERT_EQ(reader.outHeight, outH);
    const int32_t rowBytes = (outW * 4 + 7) / 8, aligned = (rowBytes + 3) / 4 * 4;
    ASSERT_EQ(rows.size(), static_cast<size_t>(aligned) * outH);
    for (int32_t y = 0; y < outH; ++y) {
      const uint8_t* row = rows.data() + static_cast<size_t>(y) * aligned;
      for (int32_t x = 0; x < outW; ++x) {
        int32_t white = 0;
        for (int32_t dy = 0; dy < c.factor; ++dy)
          for (int32_t dx = 0; dx < c.factor; ++dx) white += !b.Black(x * c.factor + dx, y * c.factor + dy);
        const int32_t cell = x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
        ASSERT_EQ(cell, 15 * white / (c.factor * c.factor)) << "cell " << x << "," << y;
      }
      for (int32_t i = rowBytes; i < aligned; ++i)
        ASSERT_EQ(row[i], 0xFF) << "pad byte " << i << " of row " << y;
    }
    ZoneImgReaderDispose(&reader);
    ZoneImgReaderRelease(&reader);
  }
}

TEST_F(EncodeGreyTest, RefusesKindsOtherThanPackBitsAndOtherFactors) {
  const Bilevel b = RandomBilevel(64, 64, 3);
  for (int32_t kind : {1, 3, 4, 5, 6}) {
    ZoneImgReader reader;
    EXPECT_EQ(SetUpGrey(b, 2, GreyRequest(100, kind), reader), 0) << "kind " << kind;
  }
  for (int32_t factor : {3, 16}) {
    ZoneImgReader reader;
    EXPECT_EQ(SetUpGrey(b, factor, GreyRequest(100, 8), reader), 0) << "factor " << factor;
  }
  ZoneImgReader reader;  // wider than the reduced source
  EXPECT_EQ(SetUpGrey(b, 2, GreyRequest(300, 8), reader), 0);
}

}  // namespace
}  // namespace tvk
