// tarvisk-blocks: runs one PBM page through engine start, page declaration
// and the block cursor, and prints one line per block the cursor hands to
// recognition: its number, box, baseline, text height and fragment count.
// With --overlay the block boxes and baselines are drawn over the page.
//
//   tarvisk-blocks PAGE.pbm [--dpi N] [--zones FILE] [--overlay OUT.pbm]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/blocks/block_run.h"
#include "tools/image/pbm.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tarvisk-blocks PAGE.pbm [--dpi N] [--zones FILE] [--overlay OUT.pbm]\n");
  return 2;
}

// Points off the page are dropped, so callers may pass frame positions one pixel beyond a box that
// touches the page edge. The leftmost pixel is the byte's high bit: x = 10 falls in byte 1 under
// the mask 0x80 >> 2 = 0x20.
void SetBlack(tvk::PbmImage& image, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  image.bits[static_cast<size_t>(y) * image.RowBytes() + static_cast<size_t>(x) / 8] |=
      static_cast<uint8_t>(0x80 >> (x & 7));
}

void DrawLine(tvk::PbmImage& image, const tvkblocks::LineRecord& line) {
  const tvk::Box& b = line.box;
  for (int32_t x = b.left; x <= b.right; ++x) {
    SetBlack(image, x, b.top - 1), SetBlack(image, x, b.bottom + 1);
    // Only even columns are set, so the baseline shows as dots and can be told from the solid
    // frame.
    if ((x & 1) == 0) SetBlack(image, x, line.baseline);
  }
  // The horizontals span only left..right, so the sides start one row higher and end one row lower
  // to close the corners: rows 10..20 get sides from 9 to 21.
  for (int32_t y = b.top - 1; y <= b.bottom + 1; ++y)
    SetBlack(image, b.left - 1, y), SetBlack(image, b.right + 1, y);
}

}  // namespace

int main(int argc, char** argv) {
  std::string pagePath, zonesPath, overlayPath;
  int dpi = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option in last place has no value to take. It then matches no branch and, as it starts
    // with '-', cannot pass for the page either, so it ends in the usage text, as does a second
    // page path.
    const bool more = i + 1 < argc;
    if (a == "--dpi" && more) {
      // Text that does not start with a number gives 0, which the range test after the loop turns
      // away.
      dpi = std::atoi(argv[++i]);
    } else if (a == "--zones" && more) {
      zonesPath = argv[++i];
    } else if (a == "--overlay" && more) {
      overlayPath = argv[++i];
    } else if (!a.empty() && a[0] != '-' && pagePath.empty()) {
      pagePath = a;
    } else {
      return Usage();
    }
  }
  if (pagePath.empty() || dpi < 50 || dpi > 1200) return Usage();
  tvk::PbmImage image;
  std::string error;
  if (!tvk::PbmRead(pagePath, image, error)) {
    std::fprintf(stderr, "tarvisk-blocks: %s\n", error.c_str());
    return 1;
  }
  std::vector<tvkblocks::ZoneBox> zones;
  // Zones are read before the engine starts, so a bad zone file ends the run early. With no file
  // the vector stays empty and the page itself is the zone.
  if (!zonesPath.empty() && !tvkblocks::ReadZones(zonesPath, zones, error)) {
    std::fprintf(stderr, "tarvisk-blocks: %s\n", error.c_str());
    return 1;
  }
  // The page takes its own copy of the bits, which leaves image free for the overlay. The one dpi
  // value serves both axes.
  tvkblocks::Page page{image.width, image.height, dpi, dpi, image.bits};
  tvkblocks::Engine engine;
  if (!engine.Started()) {
    std::fprintf(stderr, "tarvisk-blocks: the engine did not start\n");
    return 1;
  }
  const tvkblocks::RunResult run = engine.Run(page, zones);
  if (run.status != 0) {
    std::fprintf(stderr, "tarvisk-blocks: the page run failed with %d\n", run.status);
    return 1;
  }
  int number = 0;
  for (const tvkblocks::LineRecord& line : run.lines)
    std::printf("%d zone %d box %d %d %d %d baseline %d height %d fragments %zu\n", ++number, line.zone,
                line.box.left, line.box.top, line.box.right, line.box.bottom, line.baseline, line.textHeight,
                line.fragments.size());
  if (overlayPath.empty()) return 0;
  // The listing is already printed by now, so a failed overlay write still leaves it complete,
  // with exit code 1.
  for (const tvkblocks::LineRecord& line : run.lines) DrawLine(image, line);
  if (!tvk::PbmWrite(overlayPath, image, error)) {
    std::fprintf(stderr, "tarvisk-blocks: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
