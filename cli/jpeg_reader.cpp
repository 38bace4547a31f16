// JPEG pages through libjpeg: decoded to grey by the library, one row at
// a time, then thresholded. libjpeg reports errors by longjmp, so the
// decoding function keeps no C++ objects of its own alive across library
// calls: everything it fills belongs to its caller.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

#include "cli/grey_page.h"
#include "cli/page_readers.h"

namespace tvkcli {
namespace {

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
  bool tooLarge = false;
  bool truncated = false;  // the data ended early: libjpeg fills the rest in grey
};

void JpegFail(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings are quiet; the one for data that ends early is remembered.
void JpegWarning(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
    reinterpret_cast<JpegErrors*>(info->err)->truncated = true;
}

int32_t Dpi(unsigned unit, unsigned density) {
  if (unit == 1) return static_cast<int32_t>(density);
  if (unit == 2) return static_cast<int32_t>((density * 254 + 50) / 100);
  return 0;
}

bool Decode(jpeg_decompress_struct& info, JpegErrors& e, GreySink& sink, std::vector<uint8_t>& row) {
  if (setjmp(e.jump)) return false;
  jpeg_read_header(&info, TRUE);
  const std::string size = CheckPageSize(info.image_width, info.image_height);
  if (!size.empty()) {
    std::snprintf(e.message, sizeof e.message, "%s", size.c_str());
    e.tooLarge = true;
    return false;
  }
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  int32_t xDpi = Dpi(info.density_unit, info.X_density), yDpi = Dpi(info.density_unit, info.Y_density);
  if (xDpi <= 0 || yDpi <= 0) xDpi = yDpi = 0;
  sink.Begin(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height), xDpi, yDpi);
  row.assign(info.output_width, 255);
  while (info.output_scanline < info.output_height) {
    const uint32_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    sink.Put(y, 0, 1, row.data(), info.output_width);
  }
  jpeg_finish_decompress(&info);
  if (e.truncated) std::snprintf(e.message, sizeof e.message, "truncated");
  return !e.truncated;
}

// One pass over the file from its start; the reason in e when it fails.
bool Pass(std::FILE* file, JpegErrors& e, GreySink& sink, std::vector<uint8_t>& row) {
  std::fseek(file, 0, SEEK_SET);
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&e.mgr);
  e.mgr.error_exit = JpegFail;
  e.mgr.emit_message = JpegWarning;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  const bool ok = Decode(info, e, sink, row);
  jpeg_destroy_decompress(&info);
  return ok;
}

}  // namespace

ReadResult ReadJpeg(std::FILE* file, Page& page) {
  page = Page{};
  GreySink sink(page);
  JpegErrors e;
  std::vector<uint8_t> row;
  const bool ok = sink.Twice([&] { return Pass(file, e, sink, row); });
  if (ok) return {true, {}};
  page = Page{};
  return {false, e.tooLarge ? std::string(e.message) : std::string("bad JPEG data: ") + e.message};
}

}  // namespace tvkcli
