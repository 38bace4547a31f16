// tarvisk-image encode against independent decoders: every kind written at
// several widths decodes bit-exact with libtiff (tiffcp -c none) and netpbm
// (tifftopnm), and a G4 strip embedded in a PDF as CCITTFaxDecode renders
// with poppler's pdftoppm to the same pixels (magnified four times).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/raster_decode/decode_support.h"
#include "tools/image/tiff_encode.h"

namespace tvk::decodetest {
namespace {

std::string Tool() {
  const char* build = std::getenv("TVK_BUILD_DIR");
  return build ? std::string(build) + "/tools/image/tarvisk-image" : std::string("tarvisk-image");
}

void ExpectSamePbm(const std::string& path, const PbmImage& page, const std::string& label) {
  PbmImage got;
  std::string error;
  ASSERT_TRUE(PbmRead(path, got, error)) << label << ": " << error;
  ASSERT_EQ(got.width, page.width) << label;
  ASSERT_EQ(got.height, page.height) << label;
  const size_t rb = page.RowBytes();
  for (int32_t y = 0; y < page.height; ++y)
    ASSERT_EQ(0, std::memcmp(got.bits.data() + y * rb, page.bits.data() + y * rb, rb))
        << label << ": row " << y;
}

class EncodeCli : public ::testing::TestWithParam<int32_t> {};

TEST_P(EncodeCli, EveryKindDecodesWithLibtiffAndNetpbm) {
  const std::string missing = MissingTools({"tiffcp", "tifftopnm"});
  ASSERT_TRUE(missing.empty()) << missing;
  const int32_t width = GetParam();
  const PbmImage page = TestPage(width, 300, static_cast<uint32_t>(width) + 7);
  TempDir dir;
  std::string error;
  ASSERT_TRUE(PbmWrite(dir.Path("in.pbm"), page, error)) << error;
  for (const char* kind : {"mh", "g3", "g3-fill", "g4", "packbits", "raw"}) {
    const std::string label = std::string(kind) + " at " + std::to_string(width);
    const std::string coded = dir.Path(std::string(kind) + ".tif");
    ASSERT_EQ(Shell(Tool() + " encode --kind " + kind + " " + dir.Path("in.pbm") + " " + coded), 0) << label;
    ASSERT_EQ(Shell("tiffcp -c none " + coded + " " + dir.Path("plain.tif")), 0) << label;
    ASSERT_EQ(Shell("tifftopnm -quiet " + dir.Path("plain.tif") + " > " + dir.Path("libtiff.pbm")), 0)
        << label;
    ExpectSamePbm(dir.Path("libtiff.pbm"), page, label + " through tiffcp");
    ASSERT_EQ(Shell("tifftopnm -quiet " + coded + " > " + dir.Path("netpbm.pbm")), 0) << label;
    ExpectSamePbm(dir.Path("netpbm.pbm"), page, label + " through tifftopnm");
  }
}

// Widths of fax pages, two odd ones, and one whose all-black and all-white
// rows need the 2560 make-up code more than once.
INSTANTIATE_TEST_SUITE_P(Widths, EncodeCli, ::testing::Values(1728, 2479, 2551, 6000));

TEST(EncodeCli, G4StripInPdfRendersWithPoppler) {
  const std::string missing = MissingTools({"pdftoppm"});
  ASSERT_TRUE(missing.empty()) << missing;
  const PbmImage page = TestPage(2479, 350, 99);
  std::vector<std::vector<uint8_t>> strips;
  std::string error;
  ASSERT_TRUE(EncodePageStrips(page, 5, page.height, strips, error)) << error;
  ASSERT_EQ(strips.size(), 1u);
  // One page of W x H points holding one image XObject drawn over it; at
  // 72 dpi one point is one pixel.
  const std::string w = std::to_string(page.width), h = std::to_string(page.height);
  const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
          "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
          " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
          "/Columns " +
          w + " /Rows " + h + " /BlackIs1 false >> /Length " + std::to_string(strips[0].size()) +
          " >>\nstream\n" + std::string(strips[0].begin(), strips[0].end()) + "\nendstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  TempDir dir;
  std::ofstream(dir.Path("g4.pdf"), std::ios::binary) << pdf;
  // Rendered at 288 dpi every pixel becomes a 4 x 4 block: poppler smooths
  // images drawn at less than four times their size, and -mono would then
  // dither the grey edges.
  ASSERT_EQ(Shell("pdftoppm -mono -r 288 -singlefile " + dir.Path("g4.pdf") + " " + dir.Path("page")), 0);
  PbmImage got;
  ASSERT_TRUE(PbmRead(dir.Path("page.pbm"), got, error)) << error;
  ASSERT_EQ(got.width, 4 * page.width);
  ASSERT_EQ(got.height, 4 * page.height);
  auto pixel = [](const PbmImage& image, int32_t x, int32_t y) {
    return (image.bits[static_cast<size_t>(y) * image.RowBytes() + x / 8] >> (7 - x % 8)) & 1;
  };
  for (int32_t y = 0; y < got.height; ++y)
    for (int32_t x = 0; x < got.width; ++x)
      ASSERT_EQ(pixel(got, x, y), pixel(page, x / 4, y / 4)) << "rendered pixel " << x << "," << y;
}

}  // namespace
}  // namespace tvk::decodetest
