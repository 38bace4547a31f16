// PNG reader through libpng: grey or colour of any depth, palette and alpha
// included. Pixels become grey (libpng's luminance), alpha is composited on
// white, and the page is thresholded from its histogram (grey_page.h).
// Interlaced images are read pass by pass into the grey page. libpng reports
// errors by longjmp, so the decoding function keeps no C++ objects of its own
// alive across library calls: everything it fills belongs to its caller.
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "cli/grey_page.h"
#include "cli/page_readers.h"

namespace tvkcli {
namespace {

struct PngReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char error[200] = "";
  bool tooLarge = false;  // error holds our size message, not libpng's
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

// Hands the pixels of one row of a pass to the sink, alpha composited on
// white: pixel i lands in column firstColumn + i * columnStep of page row y.
void StoreRow(uint8_t* in, int channels, uint32_t pixels, uint32_t firstColumn, uint32_t columnStep,
              GreySink& sink, uint32_t y) {
  for (uint32_t i = 0; i < pixels; ++i) {
    const uint8_t* px = in + static_cast<size_t>(i) * static_cast<size_t>(channels);
    in[i] = GreyOf(px[0], px[0], px[0], channels == 2 ? px[1] : 255);
  }
  sink.Put(y, firstColumn, columnStep, in, pixels);
}

// Copies the reason the page size is refused into s.error; true when it
// is. The message string is gone before the caller jumps.
bool SizeRefused(PngReadState& s) {
  const std::string e = CheckPageSize(s.width, s.rows);
  if (e.empty()) return false;
  std::snprintf(s.error, sizeof s.error, "%s", e.c_str());
  s.tooLarge = true;
  return true;
}

// Sets up the transforms to 8-bit grey (with alpha when the file has any)
// and reads the header; answers the channel count.
int ReadHeader(PngReadState& s, GreySink& sink) {
  png_read_info(s.png, s.info);
  s.width = png_get_image_width(s.png, s.info);
  s.rows = png_get_image_height(s.png, s.info);
  if (SizeRefused(s)) png_longjmp(s.png, 1);
  png_uint_32 xRes = 0, yRes = 0;
  int unit = 0;
  const bool dpi = png_get_pHYs(s.png, s.info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER &&
                   xRes > 0 && yRes > 0;
  sink.Begin(static_cast<int32_t>(s.width), static_cast<int32_t>(s.rows), dpi ? DotsPerInch(xRes) : 0,
             dpi ? DotsPerInch(yRes) : 0);
  png_set_expand(s.png);
  png_set_strip_16(s.png);
  if (png_get_color_type(s.png, s.info) & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(s.png, 1, -1, -1);
  return png_get_interlace_type(s.png, s.info) == PNG_INTERLACE_ADAM7 ? PNG_INTERLACE_ADAM7_PASSES : 1;
}

// Decodes the page into page.bits; rowBuf is the caller's work memory.
// false on a libpng error (message in s.error).
bool DecodePng(PngReadState& s, GreySink& sink, std::vector<uint8_t>& rowBuf) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  const int passes = ReadHeader(s, sink);
  png_read_update_info(s.png, s.info);
  const int channels = png_get_channels(s.png, s.info);
  const size_t rowBytes = png_get_rowbytes(s.png, s.info);
  if ((channels != 1 && channels != 2) || rowBytes < size_t{s.width} * size_t(channels)) {
    png_error(s.png, "unexpected pixel layout after conversion to grey");
  }
  rowBuf.assign(rowBytes, 0);
  // Each pixel belongs to exactly one pass; libpng skips the empty passes.
  for (int pass = 0; pass < passes; ++pass) {
    const bool all = passes == 1;
    const uint32_t columns = all ? s.width : PNG_PASS_COLS(s.width, pass);
    const uint32_t rows = all ? s.rows : PNG_PASS_ROWS(s.rows, pass);
    if (columns == 0 || rows == 0) continue;
    const uint32_t x0 = all ? 0 : PNG_PASS_START_COL(pass), dx = all ? 1 : 1u << PNG_PASS_COL_SHIFT(pass);
    const uint32_t y0 = all ? 0 : PNG_PASS_START_ROW(pass), dy = all ? 1 : 1u << PNG_PASS_ROW_SHIFT(pass);
    for (uint32_t r = 0; r < rows; ++r) {
      png_read_row(s.png, rowBuf.data(), nullptr);
      StoreRow(rowBuf.data(), channels, columns, x0, dx, sink, y0 + r * dy);
    }
  }
  return true;
}

// One pass over the file from its start; false with the reason in s.error.
bool PngPass(std::FILE* file, PngReadState& s, GreySink& sink) {
  std::fseek(file, 0, SEEK_SET);
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) {
    png_destroy_read_struct(&s.png, nullptr, nullptr);
    std::snprintf(s.error, sizeof s.error, "out of memory");
    return false;
  }
  // The page size is checked against the host's limits after the header,
  // so libpng's own limits only need to stay out of the way.
  png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_init_io(s.png, file);
  std::vector<uint8_t> rowBuf;
  const bool ok = DecodePng(s, sink, rowBuf);
  png_destroy_read_struct(&s.png, &s.info, nullptr);
  return ok;
}

}  // namespace

ReadResult ReadPng(std::FILE* file, Page& page) {
  page = Page{};
  GreySink sink(page);
  PngReadState s;
  const bool ok = sink.Twice([&] { return PngPass(file, s, sink); });
  if (ok) return {true, {}};
  page = Page{};
  return {false, s.tooLarge ? std::string(s.error) : std::string("bad PNG data: ") + s.error};
}

}  // namespace tvkcli
