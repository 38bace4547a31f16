// Zone frames from character records, and the PNG they are drawn into.
#include "cli/zone_picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace tvkcli {
namespace {

// Colours go by a frame's index, so the seventh frame has the first colour again. ZoneFrames turns
// records into boxes, and WriteZonePicture paints page and frames into one RGB buffer before it
// opens the output file.
constexpr uint8_t kPalette[][3] = {{220, 30, 30}, {30, 140, 30},  {30, 60, 220},
                                   {200, 120, 0}, {150, 30, 170}, {0, 150, 160}};
constexpr int kFrame = 3;

// Releases whatever had been created when a step fails, the PNG structures before the file. Code
// that closes the file itself must null the pointer, or it would be closed twice.
struct PngFile {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

bool WriteRows(PngFile& f, int width, int height, std::vector<uint8_t>& rgb) {
  // libpng reports errors by jumping back here. The jump runs no destructors, so this function
  // holds no owning locals; the caller's PngFile does the cleanup.
  if (setjmp(png_jmpbuf(f.png))) return false;
  png_init_io(f.png, f.file);
  png_set_IHDR(f.png, f.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(f.png, f.info);
  for (int y = 0; y < height; ++y) png_write_row(f.png, rgb.data() + static_cast<size_t>(y) * width * 3);
  png_write_end(f.png, nullptr);
  return true;
}

}  // namespace

std::vector<ZoneFrame> ZoneFrames(const std::vector<HostCharRecord>& records) {
  std::vector<ZoneFrame> frames;
  // Zone value to index in frames. The frames stay in first-seen order, which a walk over the map
  // would lose.
  std::map<int, size_t> at;
  for (const HostCharRecord& r : records) {
    // An empty box would give a right or bottom edge before its left or top.
    if (r.width == 0 || r.height == 0) continue;
    // Edges are inclusive: x 10 and width 5 end at 14.
    const int left = r.x, top = r.y, right = r.x + r.width - 1, bottom = r.y + r.height - 1;
    auto [it, fresh] = at.emplace(r.zone, frames.size());
    if (fresh) {
      frames.push_back({left, top, right, bottom, r.zone});
      continue;
    }
    ZoneFrame& f = frames[it->second];
    f.left = std::min(f.left, left), f.top = std::min(f.top, top);
    f.right = std::max(f.right, right), f.bottom = std::max(f.bottom, bottom);
  }
  return frames;
}

bool WriteZonePicture(const std::string& path, const Page& page, const std::vector<ZoneFrame>& frames,
                      std::string& error) {
  const int w = page.width, h = page.rows;
  if (w < 1 || h < 1 || page.bits.size() < static_cast<size_t>(h) * page.BytesPerRow()) {
    error = "no page to draw";
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 255);
  // Bits run from the most significant down: x 10 is mask 0x20 of byte 1. Ink becomes grey 96 so
  // that the frames stand out.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (page.bits[static_cast<size_t>(y) * page.BytesPerRow() + x / 8] & (0x80 >> (x % 8)))
        std::fill_n(rgb.begin() + (static_cast<ptrdiff_t>(y) * w + x) * 3, 3, 96);
  // Frames lie outside their boxes and can leave the page, so each pixel is checked here.
  auto paint = [&](int x, int y, const uint8_t* c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::copy_n(c, 3, rgb.begin() + (static_cast<ptrdiff_t>(y) * w + x) * 3);
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint8_t* c = kPalette[i % std::size(kPalette)];
    const ZoneFrame& f = frames[i];
    // Three nested one-pixel rings, 2 to 4 pixels outside the box: a left edge of 10 paints
    // columns 8, 7 and 6. The characters stay uncovered by their own frame.
    for (int t = 0; t < kFrame; ++t) {
      for (int x = f.left - t - 2; x <= f.right + t + 2; ++x)
        paint(x, f.top - t - 2, c), paint(x, f.bottom + t + 2, c);
      for (int y = f.top - t - 2; y <= f.bottom + t + 2; ++y)
        paint(f.left - t - 2, y, c), paint(f.right + t + 2, y, c);
    }
  }
  PngFile f;
  f.file = std::fopen(path.c_str(), "wb");
  f.png = f.file ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
  f.info = f.png ? png_create_info_struct(f.png) : nullptr;
  if (!f.info || !WriteRows(f, w, h, rgb)) {
    error = path + ": cannot write the picture";
    return false;
  }
  // Closing flushes the buffered bytes, so a full disk may show only here. The stream is gone even
  // when this fails, hence the null in both branches.
  if (std::fclose(f.file) != 0) {
    f.file = nullptr;
    error = path + ": write error";
    return false;
  }
  f.file = nullptr;
  return true;
}

}  // namespace tvkcli
