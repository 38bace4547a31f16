// tarvisk-image: command-line front end of the imaging library, for
// inspecting pages and holding the library against independent tools.
//   tarvisk-image rotate DEG IN.pbm OUT.pbm   quarter turns, DEG 90, 180 or 270 clockwise
//   tarvisk-image count IN.pbm                prints the number of black pixels
//   tarvisk-image reduce|expand|skew|deskew|components   see commands.h
//   tarvisk-image morph OP ELEMENT IN OUT     see morph_command.h
//   tarvisk-image prep [--dpi X[xY]] IN OUTDIR  see prep_command.h
//   tarvisk-image decode IN.tif OUT.pbm       decodes a bilevel TIFF's strips with the
//                                             engine's page-image decoder
//   tarvisk-image encode --kind K IN.pbm OUT.tif
//                                             codes the strips with the engine's output
//                                             coders, K mh, g3, g3-fill, g4, packbits or raw
//   tarvisk-image encode --kind ascii85 IN OUT  ASCII85 of a file
// Pages are read into a buffer with a 32-pixel white frame, converted from
// byte order to the library's word order, processed, and converted back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/image/commands.h"
#include "tools/image/morph_command.h"
#include "tools/image/pbm.h"
#include "tools/image/prep_command.h"
#include "tools/image/tiff_decode.h"
#include "tools/image/tiff_encode.h"
#include "tvk/ipslib.h"

namespace {

using tvk::image::FramedPage;
using tvk::image::kFrame;
using tvk::image::LoadPage;
using tvk::image::MakePage;
using tvk::image::SavePage;

int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvisk-image: %s\n", message.c_str());
  return 1;
}

// The usage text, on stdout for --help (exit 0) and on stderr for bad usage (exit 2).
int Usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: tarvisk-image rotate DEG IN.pbm OUT.pbm   (DEG 90, 180 or 270, clockwise)\n"
               "       tarvisk-image count IN.pbm\n"
               "       tarvisk-image reduce FACTOR [--levels A,B,C,D] IN.pbm OUT.pbm\n"
               "       tarvisk-image expand FACTOR IN.pbm OUT.pbm\n"
               "       tarvisk-image skew IN.pbm\n"
               "       tarvisk-image deskew IN.pbm OUT.pbm\n"
               "       tarvisk-image decode IN.tif OUT.pbm\n"
               "       tarvisk-image morph erode|dilate|open|close ELEMENT IN.pbm OUT.pbm\n"
               "       tarvisk-image prep [--dpi X[xY]] IN.pbm OUTDIR\n"
               "       tarvisk-image components [--connectivity 4|8] IN.pbm\n"
               "       tarvisk-image encode --kind mh|g3|g3-fill|g4|packbits|raw IN.pbm OUT.tif\n"
               "       tarvisk-image encode --kind ascii85 IN OUT\n");
  return to == stderr ? 2 : 0;
}

// One clockwise or counter-clockwise quarter turn of page.
bool QuarterTurn(tvk::IpsContext* ctx, FramedPage& page, bool clockwise, std::string& error) {
  FramedPage out = MakePage(page.height, page.width);
  auto* turn = clockwise ? tvk::IpsRotate90Cw : tvk::IpsRotate90Ccw;
  const tvk::IpsStatus s = turn(ctx, out.Bits(), page.Bits(), page.width + 2 * kFrame,
                                page.height + 2 * kFrame, page.stride, out.stride, 1);
  if (s != tvk::kIpsOk) {
    error = "rotation failed with " + tvk::image::StatusText(s);
    return false;
  }
  page = std::move(out);
  return true;
}

int Rotate(tvk::IpsContext* ctx, const std::string& degrees, const std::string& in, const std::string& out) {
  int turns = 0;
  if (degrees == "90") turns = 1;
  else if (degrees == "180") turns = 2;
  else if (degrees == "270") turns = 3;
  else return Fail("rotate: DEG must be 90, 180 or 270, not '" + degrees + "'");
  FramedPage page;
  std::string error;
  if (!LoadPage(ctx, in, page, error)) return Fail(error);
  if (turns == 3) {
    if (!QuarterTurn(ctx, page, false, error)) return Fail(error);
  } else {
    for (int i = 0; i < turns; ++i)
      if (!QuarterTurn(ctx, page, true, error)) return Fail(error);
  }
  if (!SavePage(ctx, page, out, error)) return Fail(error);
  return 0;
}

int Count(tvk::IpsContext* ctx, const std::string& in) {
  FramedPage page;
  std::string error;
  if (!LoadPage(ctx, in, page, error)) return Fail(error);
  int64_t count = 0;
  const tvk::IpsStatus s =
      tvk::IpsCountPixels(ctx, page.Bits(), kFrame, kFrame, page.width, page.height, 1, page.stride, &count);
  if (s != tvk::kIpsOk) return Fail("count failed with " + tvk::image::StatusText(s));
  std::printf("%lld\n", static_cast<long long>(count));
  return 0;
}

// The TIFF's raw strips through the engine's decoder, under the input
// format code of its compression; a file that ends inside its strips leaves
// the missing rows white, with a warning; corrupt strips fail.
int Decode(const std::string& in, const std::string& out) {
  tvk::TiffStrips strips;
  tvk::PbmImage page;
  std::string error;
  int32_t rowsDecoded = 0;
  if (!tvk::ReadTiffStrips(in, strips, error) || !tvk::DecodeStrips(strips, page, rowsDecoded, error))
    return Fail("decode: " + in + ": " + error);
  if (rowsDecoded < page.height)
    std::fprintf(stderr, "tarvisk-image: decode: %s: data ends after %d of %d rows\n", in.c_str(),
                 rowsDecoded, page.height);
  if (!tvk::PbmWrite(out, page, error)) return Fail(error);
  return 0;
}

// Codes the page's strips with the engine's coders and lets libtiff write
// the container; ascii85 encodes any file.
int Encode(const std::string& kindName, const std::string& in, const std::string& out) {
  std::string error;
  if (kindName == "ascii85") return tvk::Ascii85File(in, out, error) ? 0 : Fail("encode: " + error);
  const int32_t kind = tvk::EncodeKindOf(kindName);
  if (kind == 0) return Fail("encode: unknown kind '" + kindName + "'");
  tvk::PbmImage page;
  if (!tvk::PbmRead(in, page, error)) return Fail(error);
  constexpr int32_t kRowsPerStrip = 128;
  std::vector<std::vector<uint8_t>> strips;
  if (!tvk::EncodePageStrips(page, kind, kRowsPerStrip, strips, error) ||
      !tvk::WriteTiffStrips(out, page, kind, kRowsPerStrip, strips, error))
    return Fail("encode: " + in + ": " + error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tvk::IpsContext ctx;
  tvk::IpsContextInit(&ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0, 0, 0, nullptr, nullptr, sizeof ctx);
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if ((command == "--help" || command == "-h" || command == "help") && argc == 2) return Usage(stdout);
  if (command == "rotate" && argc == 5) return Rotate(&ctx, argv[2], argv[3], argv[4]);
  if (command == "count" && argc == 3) return Count(&ctx, argv[2]);
  if (command == "reduce" && (argc == 5 || argc == 7))
    return tvk::image::ReduceCommand(&ctx, argc - 2, argv + 2);
  if (command == "expand" && argc == 5) return tvk::image::ExpandCommand(&ctx, argv[2], argv[3], argv[4]);
  if (command == "skew" && argc == 3) return tvk::image::SkewCommand(&ctx, argv[2]);
  if (command == "deskew" && argc == 4) return tvk::image::DeskewCommand(&ctx, argv[2], argv[3]);
  if (command == "decode" && argc == 4) return Decode(argv[2], argv[3]);
  if (command == "prep") return tvk::image::PrepCommand(argc - 2, argv + 2);
  if (command == "morph" && argc == 6)
    return tvk::image::MorphCommand(&ctx, argv[2], argv[3], argv[4], argv[5]);
  if (command == "components" && argc == 3) return tvk::image::ComponentsCommand(&ctx, "8", argv[2]);
  if (command == "components" && argc == 5 && std::strcmp(argv[2], "--connectivity") == 0)
    return tvk::image::ComponentsCommand(&ctx, argv[3], argv[4]);
  if (command == "encode" && argc == 6 && std::strcmp(argv[2], "--kind") == 0)
    return Encode(argv[3], argv[4], argv[5]);
  return Usage();
}
