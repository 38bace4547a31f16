// The decoder against independent encoders: pages coded by libtiff (its
// tools and its own CCITT RLE encoder) and netpbm decode bit-exact under
// every input code, in both bit orders, in one strip or many, through strip
// buffers of random row counts and reads stopped short at random sizes; and
// tarvisk-image decode writes the same PBM.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/raster_decode/decode_support.h"
#include "tools/image/tiff_decode.h"

namespace tvk::decodetest {
namespace {

// Encodes known pages with outside encoders, decodes the result and compares it byte for byte with
// the page. The parameterized tests take the page width as their parameter; those that produce
// TIFF files hand them to ExpectDecodesTo, while the netpbm and run-length tests call
// DecodeInParts directly. The last test runs the command-line tool instead and compares the files
// it writes. Each test first needs its external tools: the fixture checks them in SetUp, the plain
// tests check them themselves.
class Encoders : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    std::string missing = MissingTools({"tiffcp", "pamtotiff", "pbmtog3"});
    // A fatal failure in SetUp keeps the test body from running, so missing tools fail the test
    // with their names.
    ASSERT_TRUE(missing.empty()) << missing;
  }
};

// Decodes the TIFF's strips with three different splits and compares each
// with the page.
void ExpectDecodesTo(const std::string& tiff, const PbmImage& page, const std::string& label) {
  // A failed ASSERT leaves only this function; the caller's loops go on with the next coding.
  TiffStrips strips;
  std::string error;
  ASSERT_TRUE(ReadTiffStrips(tiff, strips, error)) << label << ": " << error;
  ASSERT_EQ(strips.width, page.width) << label;
  // Must match the stride DecodeInParts computes, as rows are compared at the same offsets in both
  // buffers.
  const int32_t stride = (page.width + 31) / 32 * 4;
  const std::vector<uint8_t> expected = ToRows(page, stride);
  // One buffer with reads practically unlimited, then parts of up to 7 rows with reads of up to 97
  // bytes, then parts of up to 61 rows with reads of up to 5000.
  const DecodeJob splits[] = {
      {strips.inputCode, page.width, page.height, RowBytesOf(page), strips.rowsPerStrip, strips.bitReverse, 0,
       1 << 30},
      {strips.inputCode, page.width, page.height, RowBytesOf(page), strips.rowsPerStrip, strips.bitReverse, 7,
       97},
      {strips.inputCode, page.width, page.height, RowBytesOf(page), strips.rowsPerStrip, strips.bitReverse,
       61, 5000},
  };
  uint32_t seed = 1;
  for (const DecodeJob& job : splits) {
    DecodeOutcome out = DecodeInParts(strips.data, job, seed++);
    ASSERT_EQ(out.status, 0) << label;
    EXPECT_TRUE(out.finished) << label;
    EXPECT_TRUE(out.guardIntact) << label;
    ASSERT_EQ(out.rows, page.height) << label << " parts of " << job.maxPartRows;
    // Comparing row by row lets the message name the first row that differs.
    for (int32_t y = 0; y < page.height; ++y)
      ASSERT_EQ(0, std::memcmp(out.buffer.data() + y * stride, expected.data() + y * stride, stride))
          << label << ": row " << y << " with parts of " << job.maxPartRows << " rows";
  }
}

TEST_P(Encoders, LibtiffCodingsDecodeBitExact) {
  const int32_t width = GetParam();
  const PbmImage page = TestPage(width, 420, static_cast<uint32_t>(width));
  TempDir dir;
  const std::string base = dir.Path("base.tif");
  ASSERT_TRUE(WriteBaseTiff(page, base));
  // Six codings, two bit orders and two strip layouts give 24 files per width, each decoded three
  // times. With 37 rows per strip the 420 rows make 12 strips, the last one only 13 rows high.
  for (const char* coding : {"g3", "g3:2d", "g3:fill", "g4", "packbits", "none"})
    for (const char* order : {"msb2lsb", "lsb2msb"})
      for (const char* strip : {"", "-r 37"}) {
        const std::string label = std::string(coding) + " " + order + " " + strip;
        const std::string out = dir.Path("coded.tif");
        ASSERT_EQ(
            Shell("tiffcp " + std::string(strip) + " -f " + order + " -c " + coding + " " + base + " " + out),
            0)
            << label;
        ExpectDecodesTo(out, page, label);
      }
}

TEST_P(Encoders, LibtiffRleDecodesBitExact) {
  const int32_t width = GetParam();
  const PbmImage page = TestPage(width, 300, static_cast<uint32_t>(width) + 1);
  TempDir dir;
  for (bool reversed : {false, true})
    for (int32_t rowsPerStrip : {300, 29}) {
      const std::string out = dir.Path("rle.tif");
      ASSERT_TRUE(WriteRleTiff(page, out, reversed, rowsPerStrip));
      ExpectDecodesTo(out, page, "rle " + std::to_string(reversed) + " " + std::to_string(rowsPerStrip));
    }
}

// pbmtog3 writes a bare T.4 stream (code 3, with RTC); -align8 puts fill
// bits before each EOL (code 4).
TEST_P(Encoders, NetpbmG3DecodesBitExact) {
  const int32_t width = GetParam();
  const PbmImage page = TestPage(width, 300, static_cast<uint32_t>(width) + 2);
  TempDir dir;
  std::string error;
  ASSERT_TRUE(PbmWrite(dir.Path("page.pbm"), page, error)) << error;
  const int32_t stride = (width + 31) / 32 * 4;
  const std::vector<uint8_t> expected = ToRows(page, stride);
  struct Variant {
    const char* options;
    int32_t code;
    bool reverse;
  };
  // The reverse flag has to agree with the option given to pbmtog3, since a bare stream carries no
  // header that tells the bit order.
  for (const Variant& v : {Variant{"", kImgFaxMh, false}, Variant{"-reversebits", kImgFaxMh, true},
                           Variant{"-align8", kImgFaxMhFill, false}}) {
    ASSERT_EQ(Shell("pbmtog3 -nofixedwidth " + std::string(v.options) + " " + dir.Path("page.pbm") + " > " +
                    dir.Path("page.g3") + " 2>/dev/null"),
              0);
    std::ifstream in(dir.Path("page.g3"), std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Zero rows per strip treats the whole page as one strip.
    DecodeJob job{v.code, width, page.height, RowBytesOf(page), 0, v.reverse, 13, 300};
    DecodeOutcome out = DecodeInParts(data, job, 5);
    ASSERT_EQ(out.status, 0) << v.options;
    ASSERT_EQ(out.rows, page.height) << v.options;
    EXPECT_EQ(out.buffer, expected) << v.options;
  }
}

// Width 1728 fills its 216-byte rows exactly. 2479 and 2551 need 310 and 319 bytes, so their last
// byte is partly used and the stride of 312 or 320 adds padding.
INSTANTIATE_TEST_SUITE_P(FaxWidths, Encoders, ::testing::Values(1728, 2479, 2551));

// Every run length of both colours, 0 to the full width, make-up and
// extended make-up codes included: row L is white L then black, row
// width + 1 + L black L then white.
TEST(EncodersRuns, EveryRunLengthDecodes) {
  ASSERT_TRUE(MissingTools({"tiffcp", "pamtotiff"}).empty()) << MissingTools({"tiffcp", "pamtotiff"});
  const int32_t width = 2600;
  PbmImage page;
  page.width = width;
  // Runs of 0 to 2600 are 2601 lengths for each colour, 5202 rows in all.
  page.height = 2 * (width + 1);
  page.bits.assign(page.RowBytes() * page.height, 0);
  auto set = [&](int32_t x, int32_t y) { page.bits[y * page.RowBytes() + x / 8] |= 0x80 >> (x % 8); };
  // Run 3 makes row 3 white for 3 pixels and then black, and row 2604 the opposite. The extremes
  // give uniform rows: row 0 is all black and row 2600 all white.
  for (int32_t run = 0; run <= width; ++run)
    for (int32_t x = 0; x < width; ++x) {
      if (x >= run) set(x, run);
      if (x < run) set(x, width + 1 + run);
    }
  TempDir dir;
  ASSERT_TRUE(WriteBaseTiff(page, dir.Path("base.tif")));
  for (const char* coding : {"g3", "g3:2d", "g4"}) {
    ASSERT_EQ(
        Shell(std::string("tiffcp -c ") + coding + " " + dir.Path("base.tif") + " " + dir.Path("c.tif")), 0);
    TiffStrips strips;
    std::string error;
    ASSERT_TRUE(ReadTiffStrips(dir.Path("c.tif"), strips, error)) << error;
    DecodeJob job{strips.inputCode,    width, page.height, RowBytesOf(page),
                  strips.rowsPerStrip, false, 0,           1 << 30};
    DecodeOutcome out = DecodeInParts(strips.data, job, 3);
    ASSERT_EQ(out.status, 0) << coding;
    ASSERT_EQ(out.rows, page.height) << coding;
    // The expected rows use the stride the driver reports, here 328 bytes for rows of 325.
    EXPECT_EQ(out.buffer, ToRows(page, out.stride)) << coding;
  }
}

// The command-line front end writes the page itself, and refuses what it
// cannot decode with a message.
TEST(TarviskImageDecode, WritesThePageAndRefusesOtherCompressions) {
  ASSERT_TRUE(MissingTools({"tiffcp", "pamtotiff"}).empty()) << MissingTools({"tiffcp", "pamtotiff"});
  const char* build = std::getenv("TVK_BUILD_DIR");
  // Stops here when the variable is unset, because a std::string must not be built from a null
  // pointer.
  ASSERT_NE(build, nullptr);
  const std::string tool = std::string(build) + "/tools/image/tarvisk-image";
  const PbmImage page = TestPage(2479, 200, 9);
  TempDir dir;
  ASSERT_TRUE(WriteBaseTiff(page, dir.Path("base.tif")));
  std::string error;
  ASSERT_TRUE(PbmWrite(dir.Path("expected.pbm"), page, error));
  // The decode command below gets only the two paths, so the tool has to take the coding, bit
  // order and strip size from the file.
  for (const char* options : {"-c g4 -f lsb2msb", "-c g3:2d -r 16", "-c packbits -r 50"}) {
    ASSERT_EQ(Shell("tiffcp " + std::string(options) + " " + dir.Path("base.tif") + " " + dir.Path("c.tif")),
              0);
    ASSERT_EQ(Shell(tool + " decode " + dir.Path("c.tif") + " " + dir.Path("out.pbm")), 0) << options;
    // cmp compares the files whole, so the header must match as well as the pixels.
    EXPECT_EQ(Shell("cmp -s " + dir.Path("out.pbm") + " " + dir.Path("expected.pbm")), 0) << options;
  }
  // Asserting that the LZW file was made ensures that the refusal below is not due to an absent
  // input.
  ASSERT_EQ(Shell("tiffcp -c lzw " + dir.Path("base.tif") + " " + dir.Path("lzw.tif")), 0);
  EXPECT_NE(Shell(tool + " decode " + dir.Path("lzw.tif") + " " + dir.Path("out.pbm") + " 2>/dev/null"), 0);
  EXPECT_NE(Shell(tool + " decode " + dir.Path("missing.tif") + " " + dir.Path("out.pbm") + " 2>/dev/null"),
            0);
}

}  // namespace
}  // namespace tvk::decodetest
