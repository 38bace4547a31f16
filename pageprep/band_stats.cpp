#include "pageprep/band_stats.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pageprep/page_pipeline.h"
#include "pageprep/prep_flags.h"
#include "pageprep/resolution.h"
#include "pageprep/stroke_class.h"

namespace tvk {
namespace {

struct StatsPass {
  const PrepPageImage* page;
  const RastImage* pictures;
  bool clearPage;
  int32_t xShift, yShift;  // page pixels to picture-mask cells
  std::vector<uint8_t> band;
};

bool MaskBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Clears the pixels of one page row under its picture-mask row; true when
// the mask row held ink.
bool RowClear(uint8_t* row, int32_t width, const uint8_t* mask, int32_t maskWidth, int32_t shift) {
  bool any = false;
  for (int32_t m = 0; m < maskWidth; ++m) {
    if (!MaskBit(mask, m)) continue;
    any = true;
    const int32_t from = m << shift, to = std::min(width, (m + 1) << shift);
    for (int32_t x = from; x < to; ++x) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
  }
  return any;
}

// Rows of the band whose picture-mask row holds ink, in the band's copy or
// in the page; false when none does.
bool BandPicturesClear(StatsPass& s, uint8_t* rows, int32_t first, int32_t n) {
  bool any = false;
  const RastImage* p = s.pictures;
  for (int32_t y = 0; y < n; ++y) {
    const int32_t my = (first + y) >> s.yShift;
    if (my >= p->height) break;
    any |= RowClear(rows + static_cast<size_t>(y) * s.page->bytesPerRow, s.page->width, RastImageStart(p, my),
                    p->width, s.xShift);
  }
  return any;
}

int BandStats(int32_t first, int32_t rows, void* argument) {
  StatsPass& s = *static_cast<StatsPass*>(argument);
  const PrepPageImage& page = *s.page;
  const int32_t n = std::max(0, std::min(rows, page.rows - first));
  if (n == 0) return kPrepOk;
  uint8_t* const inPage = page.bits + static_cast<size_t>(first) * page.bytesPerRow;
  const uint8_t* counted = inPage;
  if (s.pictures && s.clearPage) {
    BandPicturesClear(s, inPage, first, n);
  } else if (s.pictures) {
    s.band.assign(inPage, inPage + static_cast<size_t>(n) * page.bytesPerRow);
    if (BandPicturesClear(s, s.band.data(), first, n)) counted = s.band.data();
  }
  StrokeHistAddBand(counted, page.bytesPerRow, page.width, n);
  return kPrepOk;
}

}  // namespace

int PageBandStats(const PrepPageImage& page, const RastImage* pictures, bool clearPage) {
  StrokeHistReset(page.xResolution);
  StatsPass s{&page, pictures, clearPage, 0, 0, {}};
  ResolutionReduction(&s.xShift, &s.yShift);
  return PageBandLoop(page.rows, s.yShift, BandStats, &s);
}

}  // namespace tvk
