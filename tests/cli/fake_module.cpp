// A stand-in recognition module for the command-line host's tests. It
// answers what the host handed it as fixed character records, so a test can
// check the page, resolution, zones and languages the host passed on, and
// the text, dump and statistics the host makes of the records:
//   "H" x,y = page size, width,height = x and y dpi, zone = zone count;
//   "i" (line end) x = selected languages, y = first selected id,
//       width,height,baseHeight = first zone's left, bottom and group;
//   "  é" (line end) x,y = low and high 16 bits of the black pixel count;
//   0x7F7F (no code, no line end).
// A page 13 pixels wide is refused with status 7; one 14 pixels wide hands
// its records over and then answers -140 (aborted). Unloading writes "unloaded"
// to the file named by TVK_FAKE_UNLOAD_MARK.
#include <cstdio>
#include <cstdlib>

#include "module/tarvisk.h"

namespace {

HostCharRecord Record(uint16_t hostCode, uint16_t spaces, uint8_t flags) {
  HostCharRecord r{};
  r.hostCode = hostCode;
  r.spacesBefore = spaces;
  r.flags = flags;
  r.lexiconState = 0x0300;
  r.confidence = 0x80;
  r.pointSize = 10;
  r.lexiconResult = 0xFFFF;
  r.reserved3 = 0xFFFF;
  return r;
}

uint32_t BlackPixels(const uint8_t* bits, const ImageAreaDesc& d) {
  uint32_t n = 0;
  for (int32_t y = 0; y < d.rows; ++y)
    for (int32_t x = 0; x < d.width; ++x)
      n += (bits[static_cast<size_t>(y) * static_cast<size_t>(d.bytesPerRow) + static_cast<size_t>(x / 8)] >>
            (7 - x % 8)) &
           1u;
  return n;
}

void Report(ProgressCallback progress, int percent) {
  ProgressRecord p{};
  p.words[0] = 11;
  p.words[1] = percent;
  if (progress) progress(&p);
}

__attribute__((destructor)) void MarkUnload() {
  if (const char* mark = std::getenv("TVK_FAKE_UNLOAD_MARK")) {
    if (std::FILE* f = std::fopen(mark, "w")) {
      std::fputs("unloaded", f);
      std::fclose(f);
    }
  }
}

}  // namespace

TARVISK_API int TarviskInit() { return 0; }
TARVISK_API int TarviskQuit() { return 0; }

TARVISK_API int TarviskRec(CImage* image, HostLexicon, int32_t* stats, ProgressCallback progress,
                           CharCallback onChar, uint8_t) {
  Report(progress, 0);
  ImageAreaDesc d{};
  uint8_t* bits = nullptr;
  const int status = RecGetImgArea(image, 0, 0, &d, &bits);
  if (status != 0 || d.width == 13) {
    RecFreeImgArea(bits);
    return status != 0 ? status : 7;
  }
  int32_t sel[114] = {};
  CRecGetLanguages(sel);
  int count = 0, first = -1;
  for (int i = 0; i < 114; ++i)
    if (sel[i] == 1 && count++ == 0) first = i;
  HostCharRecord recs[4] = {Record(0x2048, 0, 0), Record(0x2069, 0, kCharLineEnd),
                            Record(0x20E9, 2, kCharLineEnd), Record(0x7F7F, 0, 0)};
  recs[0].x = static_cast<uint16_t>(d.width);
  recs[0].y = static_cast<uint16_t>(d.rows);
  recs[0].width = static_cast<uint16_t>(d.xResolution);
  recs[0].height = static_cast<uint16_t>(d.yResolution);
  recs[0].zone = static_cast<uint16_t>(image->zoneCount);
  recs[1].x = static_cast<uint16_t>(count);
  recs[1].y = static_cast<uint16_t>(first);
  if (image->zoneCount > 0) {
    recs[1].width = static_cast<uint16_t>(image->zones[0].left);
    recs[1].height = static_cast<uint16_t>(image->zones[0].bottom);
    recs[1].baseHeight = static_cast<uint16_t>(image->zones[0].group);
  }
  const uint32_t black = BlackPixels(bits, d);
  recs[2].x = static_cast<uint16_t>(black & 0xFFFF);
  recs[2].y = static_cast<uint16_t>(black >> 16);
  Report(progress, 50);
  for (HostCharRecord& r : recs) onChar(&r);
  RecFreeImgArea(bits);
  Report(progress, 100);
  stats[0] = 4;
  stats[4] = 1;
  stats[5] = 2;
  return d.width == 14 ? -140 : 0;
}
