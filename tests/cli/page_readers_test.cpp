// The page readers against independent writers: one test page saved by
// netpbm (pnmtotiff, pnmtopng, pamtopng, pnmtoplainpnm), libtiff's tiffcp and
// libpng must read back as the same bits; bad files must fail with a reason.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <random>

#include "cli/page_readers.h"
#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

using tvkcli::Page;
using tvkcli::ReadPage;

// A 77 x 33 page (width not a multiple of 8) of random pixels with a black
// frame, as P4 bytes, and its bits.
struct TestPage {
  int width = 77, rows = 33;
  std::vector<uint8_t> bits;
  std::string pbm;

  TestPage() {
    const int bpr = (width + 7) / 8;
    bits.assign(static_cast<size_t>(bpr * rows), 0);
    std::mt19937 random(12345);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x)
        if (x == 0 || y == 0 || x == width - 1 || y == rows - 1 || random() % 3 == 0) Set(x, y);
    pbm = "P4\n# test page\n" + std::to_string(width) + " " + std::to_string(rows) + "\n";
    pbm.append(bits.begin(), bits.end());
  }
  void Set(int x, int y) { bits[static_cast<size_t>(y * ((width + 7) / 8) + x / 8)] |= 0x80 >> (x % 8); }
  bool Black(int x, int y) const {
    return bits[static_cast<size_t>(y * ((width + 7) / 8) + x / 8)] & (0x80 >> (x % 8));
  }
};

class PageReaders : public ::testing::Test {
 protected:
  // Runs a converting tool on the test page's PBM; its output becomes a file.
  std::string Convert(const std::vector<std::string>& command, const std::string& input,
                      const std::string& name) {
    const std::string tool = FindTool(command[0]);
    EXPECT_FALSE(tool.empty()) << command[0] << " is missing: run scripts/setup.sh as root";
    std::vector<std::string> argv = command;
    argv.push_back(input);
    ProcessResult r = RunProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << command[0] << ": " << r.err;
    WriteFile(dir.Path(name), r.out);
    return dir.Path(name);
  }

  std::string pbmPath() {
    WriteFile(dir.Path("page.pbm"), page.pbm);
    return dir.Path("page.pbm");
  }

  void ExpectSameBits(const std::string& path) {
    Page read;
    tvkcli::ReadResult r = ReadPage(path, read);
    ASSERT_TRUE(r.ok) << path << ": " << r.error;
    EXPECT_EQ(read.width, page.width);
    EXPECT_EQ(read.rows, page.rows);
    EXPECT_EQ(read.bits, page.bits) << path;
  }

  TempDir dir;
  TestPage page;
};

TEST_F(PageReaders, EveryFormatGivesTheSameBits) {
  const std::string pbm = pbmPath();
  ExpectSameBits(pbm);
  ExpectSameBits(Convert({"pnmtoplainpnm"}, pbm, "plain.pbm"));
  ExpectSameBits(Convert({"pnmtotiff", "-g4"}, pbm, "g4.tif"));
  ExpectSameBits(Convert({"pnmtotiff", "-g3"}, pbm, "g3.tif"));
  ExpectSameBits(Convert({"pnmtotiff", "-packbits"}, pbm, "packbits.tif"));
  ExpectSameBits(Convert({"pnmtotiff", "-none", "-minisblack"}, pbm, "minisblack.tif"));
  ExpectSameBits(Convert({"pnmtotiff", "-none", "-miniswhite"}, pbm, "miniswhite.tif"));
  // libtiff's own G4 coder, from an uncompressed file of netpbm's.
  const std::string none = Convert({"pnmtotiff", "-none"}, pbm, "none.tif");
  ASSERT_FALSE(FindTool("tiffcp").empty()) << "tiffcp is missing: run scripts/setup.sh as root";
  ProcessResult tiffcp = RunProgram({"tiffcp", "-c", "g4", none, dir.Path("tiffcp.tif")});
  ASSERT_EQ(tiffcp.exitCode, 0) << tiffcp.err;
  ExpectSameBits(dir.Path("tiffcp.tif"));
  ExpectSameBits(Convert({"pnmtopng"}, pbm, "grey.png"));
  ExpectSameBits(Convert({"pnmtopng", "-interlace"}, pbm, "interlaced.png"));
}

// Colours far from the 50% luminance threshold, in a PPM: black pixels of the
// page get dark colours, white ones light colours.
std::string ColourPpm(const TestPage& page) {
  const uint8_t dark[4][3] = {{0, 0, 0}, {0, 0, 255}, {120, 0, 0}, {60, 60, 60}};
  const uint8_t light[4][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 0}, {200, 200, 200}};
  std::string ppm = "P6\n" + std::to_string(page.width) + " " + std::to_string(page.rows) + "\n255\n";
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.width; ++x) {
      const uint8_t* c = page.Black(x, y) ? dark[(x + y) % 4] : light[(x * y) % 4];
      ppm.append(reinterpret_cast<const char*>(c), 3);
    }
  return ppm;
}

TEST_F(PageReaders, ColourPngIsThresholdedByLuminance) {
  WriteFile(dir.Path("colour.ppm"), ColourPpm(page));
  ExpectSameBits(Convert({"pnmtopng"}, dir.Path("colour.ppm"), "palette.png"));
  ExpectSameBits(Convert({"pamtopng"}, dir.Path("colour.ppm"), "rgb.png"));
}

// RGBA written by libpng: black ink is opaque where the page is black; where
// it is white the ink is fully or mostly transparent, so it composites on
// white to white.
TEST_F(PageReaders, AlphaIsCompositedOnWhite) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.width; ++x) {
      const uint8_t alpha = page.Black(x, y) ? 255 : ((x + y) % 2 ? 0 : 40);
      rgba.insert(rgba.end(), {0, 0, 0, alpha});
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(page.width);
  image.height = static_cast<png_uint_32>(page.rows);
  image.format = PNG_FORMAT_RGBA;
  const std::string path = dir.Path("alpha.png");
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << image.message;
  ExpectSameBits(path);
}

TEST_F(PageReaders, ResolutionComesFromTheFile) {
  const std::string tif =
      Convert({"pnmtotiff", "-g4", "-xresolution", "200", "-yresolution", "150"}, pbmPath(), "r.tif");
  Page read;
  ASSERT_TRUE(ReadPage(tif, read).ok);
  EXPECT_EQ(read.xDpi, 200);
  EXPECT_EQ(read.yDpi, 150);

  // pHYs of 11811 pixels per metre is 300 dpi.
  ASSERT_TRUE(ReadPage(Convert({"pnmtopng", "-size", "11811 11811 1"}, pbmPath(), "r.png"), read).ok);
  EXPECT_EQ(read.xDpi, 300);
  EXPECT_EQ(read.yDpi, 300);

  ASSERT_TRUE(ReadPage(pbmPath(), read).ok);
  EXPECT_EQ(read.xDpi, 0) << "PBM carries no resolution";
}

// A minimal PNG of the given IHDR size with a correct CRC but no image data.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
  std::string chunk = "IHDR";
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((v >> shift) & 0xFF);
  chunk += std::string("\x01\x00\x00\x00\x00", 5);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\x00\x00\x00\x0d", 4) + chunk;
  for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((crc >> shift) & 0xFF);
  return png;
}

TEST_F(PageReaders, BadFilesFailWithAReason) {
  const std::string g4 = ReadFile(Convert({"pnmtotiff", "-g4"}, pbmPath(), "g4.tif"));
  const std::string png = ReadFile(Convert({"pnmtopng"}, pbmPath(), "p.png"));
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty file", "", "empty file"},
      {"text", "hello\n", "not a PBM, PGM, PPM, TIFF, PNG or JPEG image"},
      {"PBM header cut after the width", "P4\n12", "bad PBM header"},
      {"PBM header cut before the raster", "P4\n12 2", "truncated PBM header"},
      {"PBM height run into the raster", "P4\n12 2x", "bad PBM header"},
      {"PBM raster one row short", "P4\n16 2\n\xff\xff", "truncated PBM data"},
      {"plain PBM short of pixels", "P1\n3 2\n1 0 1\n0 1", "truncated PBM data"},
      {"plain PBM with a bad pixel", "P1\n2 1\n1 7", "bad PBM pixel"},
      {"PBM of zero width", "P4\n0 5\n", "empty PBM image"},
      {"PBM of absurd size", "P4\n100000000 100000000\n", "too large"},
      {"PBM size past 32 bits", "P4\n99999999999 1\n", "bad PBM header"},
      {"TIFF header only", std::string("II*\0\0\0\0\0", 8), "bad TIFF file"},
      {"TIFF cut in half", g4.substr(0, g4.size() / 2), "TIFF"},
      {"PNG cut in half", png.substr(0, png.size() / 2), "bad PNG data"},
      {"PNG of absurd size", PngHeaderOnly(100000000, 100000000), "bad PNG data"},
      {"PNG of zero size", PngHeaderOnly(0, 0), "bad PNG data"},
  };
  for (const Case& c : cases) {
    WriteFile(dir.Path("bad"), c.bytes);
    Page read;
    tvkcli::ReadResult r = ReadPage(dir.Path("bad"), read);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST_F(PageReaders, MissingFileAndFolderFail) {
  Page read;
  EXPECT_EQ(ReadPage(dir.Path("nothing.pbm"), read).error, "cannot open: No such file or directory");
  EXPECT_EQ(ReadPage(dir.Path(""), read).error, "not a regular file");
}

}  // namespace
}  // namespace tvkclitest
