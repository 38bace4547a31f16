// PNG reader through libpng: grey or colour of any depth, palette and alpha
// included. Pixels become grey (libpng's luminance), alpha is composited on
// white, and a pixel is black when the result is below 50%. libpng reports
// errors by longjmp, so the decoding function keeps no C++ objects of its own
// alive across library calls: everything it fills belongs to its caller.
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "cli/page_readers.h"

namespace tvkcli {
namespace {

struct PngReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char error[200] = "";
  png_uint_32 width = 0;
  png_uint_32 rows = 0;
};

void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  std::snprintf(state->error, sizeof state->error, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

int32_t DotsPerInch(png_uint_32 perMetre) {
  const double dpi = std::min(perMetre * 0.0254, 1e6);
  return static_cast<int32_t>(std::lround(dpi));
}

// Grey and alpha of one pixel to a black bit: composite on white, then the
// 50% threshold.
bool IsBlack(uint8_t grey, uint8_t alpha) {
  const unsigned v = (grey * alpha + 255u * (255u - alpha) + 127u) / 255u;
  return v < 128;
}

void ThresholdRow(const uint8_t* in, int channels, Page& page, int32_t y) {
  uint8_t* out = page.bits.data() + static_cast<size_t>(y) * static_cast<size_t>(page.BytesPerRow());
  for (int32_t x = 0; x < page.width; ++x) {
    const uint8_t* px = in + static_cast<size_t>(x) * static_cast<size_t>(channels);
    if (IsBlack(px[0], channels == 2 ? px[1] : 255)) out[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
  }
}

// Sets up the transforms to 8-bit grey (with alpha when the file has any)
// and reads the header; answers the channel count.
int ReadHeader(PngReadState& s, Page& page) {
  png_read_info(s.png, s.info);
  s.width = png_get_image_width(s.png, s.info);
  s.rows = png_get_image_height(s.png, s.info);
  png_uint_32 xRes = 0, yRes = 0;
  int unit = 0;
  if (png_get_pHYs(s.png, s.info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER && xRes > 0 &&
      yRes > 0) {
    page.xDpi = DotsPerInch(xRes);
    page.yDpi = DotsPerInch(yRes);
  }
  png_set_expand(s.png);
  png_set_strip_16(s.png);
  if (png_get_color_type(s.png, s.info) & PNG_COLOR_MASK_COLOR)
    png_set_rgb_to_gray_fixed(s.png, 1, -1, -1);
  return png_set_interlace_handling(s.png);
}

// Decodes the page into page.bits; rowBuf and rowPtrs are the caller's work
// memory. false on a libpng error (message in s.error).
bool DecodePng(PngReadState& s, Page& page, std::vector<uint8_t>& rowBuf,
               std::vector<png_bytep>& rowPtrs) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  const int passes = ReadHeader(s, page);
  png_read_update_info(s.png, s.info);
  const int channels = png_get_channels(s.png, s.info);
  const size_t rowBytes = png_get_rowbytes(s.png, s.info);
  if ((channels != 1 && channels != 2) || rowBytes < size_t{s.width} * size_t(channels)) {
    png_error(s.png, "unexpected pixel layout after conversion to grey");
  }
  page.width = static_cast<int32_t>(s.width);
  page.rows = static_cast<int32_t>(s.rows);
  page.bits.assign(size_t{s.rows} * static_cast<size_t>(page.BytesPerRow()), 0);
  if (passes > 1) {  // interlaced: every pass refines the whole image
    rowBuf.assign(rowBytes * s.rows, 0);
    rowPtrs.resize(s.rows);
    for (png_uint_32 y = 0; y < s.rows; ++y) rowPtrs[y] = rowBuf.data() + rowBytes * y;
    png_read_image(s.png, rowPtrs.data());
    for (png_uint_32 y = 0; y < s.rows; ++y) ThresholdRow(rowPtrs[y], channels, page, int32_t(y));
  } else {
    rowBuf.assign(rowBytes, 0);
    for (png_uint_32 y = 0; y < s.rows; ++y) {
      png_read_row(s.png, rowBuf.data(), nullptr);
      ThresholdRow(rowBuf.data(), channels, page, int32_t(y));
    }
  }
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

ReadResult ReadPng(const std::string& path, Page& page) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return {false, "cannot open"};
  PngReadState s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) {
    png_destroy_read_struct(&s.png, nullptr, nullptr);
    return {false, "out of memory"};
  }
  // libpng refuses zero sizes itself, and with these limits the sizes the
  // host cannot take, before anything is allocated.
  png_set_user_limits(s.png, kMaxPageSide, kMaxPageSide);
  png_init_io(s.png, file.get());
  page = Page{};
  std::vector<uint8_t> rowBuf;
  std::vector<png_bytep> rowPtrs;
  const bool ok = DecodePng(s, page, rowBuf, rowPtrs);
  png_destroy_read_struct(&s.png, &s.info, nullptr);
  if (ok) return {true, {}};
  return {false, std::string("bad PNG data: ") + s.error};
}

}  // namespace tvkcli
