#include "pageprep/speckle_filter.h"
#include "pageprep/mask_steps.h"

#include <algorithm>
#include <vector>

#include "pageprep/picture_mask.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int64_t kSpeckShare = 2000;
constexpr int kSquare2 = 0, kSquare3 = 1, kBar2x1 = 5, kSolid2x3 = 12, kSolid3x5 = 16;

struct {
  Strel* element = nullptr;
  bool decide = false, active = false;
} g_speckle;

bool Bit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// A framed copy of a band's rows of a level (the view has no top and bottom
// margins, which the mask's run passes need); null without memory.
RastImage* FramedCopy(const RastImage* view) {
  RastImage* copy = RastCreate(view->width, view->height, kFrame);
  if (copy) RastCopyWords(view, copy);
  return copy;
}

// The band's picture mask at level 1 from copies of its level-2 rows; null
// without pictures (or memory: the band is then taken as without pictures).
RastImage* BandPictures(const RastImage* copyL2, const RastImage* solidL2) {
  RastImage* light = FramedCopy(copyL2);
  RastImage* solid = FramedCopy(solidL2);
  RastImage* out = RastCreate(2 * copyL2->width, 2 * copyL2->height, kFrame);
  int pictures = 0;
  const bool made = light && solid && out && PagePassPictureMask(solid, light, out, &pictures, true) == 0;
  RastFree(&light);
  RastFree(&solid);
  if (!made || !pictures) RastFree(&out);
  return out;
}

// Band pixels per picture-mask cell on each axis, as shifts.
void CellShifts(int mode, int shift, int32_t* sx, int32_t* sy) {
  *sx = *sy = shift / 2;
  if (mode == 1) *sx = 1, *sy = 2;
  if (mode == 2) *sx = 2, *sy = 1;
}

// Sets bits from .. to - 1 of row (most significant bit first), whole bytes
// at once.
void BitsSet(uint8_t* row, int32_t from, int32_t to) {
  for (; from < to && (from & 7); ++from) row[from >> 3] |= static_cast<uint8_t>(0x80 >> (from & 7));
  for (; from + 8 <= to; from += 8) row[from >> 3] = 0xFF;
  for (; from < to; ++from) row[from >> 3] |= static_cast<uint8_t>(0x80 >> (from & 7));
}

// Puts the band's pixels under the pictures back into the kept part: each
// mask row is expanded to band width once, then masks its band rows a byte
// at a time.
void PicturesRestore(const RastImage* band, const RastImage* pictures, RastImage* kept, int mode, int shift) {
  int32_t sx = 0, sy = 0;
  CellShifts(mode, shift, &sx, &sy);
  const int32_t bytes = (band->width + 7) / 8;
  std::vector<uint8_t> wide(static_cast<size_t>(bytes));
  const int32_t cells = std::min<int32_t>(pictures->width, (band->width + (1 << sx) - 1) >> sx);
  for (int32_t my = 0; my < pictures->height && (my << sy) < band->height; ++my) {
    const uint8_t* mask = RastImageStart(pictures, my);
    bool any = false;
    std::fill(wide.begin(), wide.end(), 0);
    for (int32_t mx = 0; mx < cells; ++mx) {
      // Whole white mask bytes are passed over at once.
      if ((mx & 7) == 0 && mask[mx >> 3] == 0) {
        mx += 7;
        continue;
      }
      if (!Bit(mask, mx)) continue;
      any = true;
      BitsSet(wide.data(), mx << sx, std::min<int32_t>(band->width, (mx + 1) << sx));
    }
    if (!any) continue;
    for (int32_t y = my << sy; y < std::min<int32_t>(band->height, (my + 1) << sy); ++y) {
      const uint8_t* from = RastImageStart(band, y);
      uint8_t* to = RastImageStart(kept, y);
      for (int32_t i = 0; i < bytes; ++i) to[i] |= from[i] & wide[i];
    }
  }
}

}  // namespace

int SpeckleFilterStart(int32_t xClass, int32_t yClass, bool altPasses) {
  g_speckle.element = nullptr;
  g_speckle.decide = g_speckle.active = false;
  if (RasterElementsEnsure() != 0) return kRastNoMemory;
  Strel* e = nullptr;
  if (xClass >= 500) e = StrelGetStd(altPasses ? kSolid3x5 : kSquare3);
  else if (xClass == 200 && yClass == 400) e = StrelGetLine(altPasses ? 3 : 2);
  else if (xClass == 200) e = altPasses ? StrelGetLine(2) : nullptr;
  else if (xClass == 400 && yClass == 200) e = StrelGetStd(altPasses ? kSquare2 : kBar2x1);
  else if (xClass >= 300) e = StrelGetStd(altPasses ? kSolid2x3 : kSquare2);
  g_speckle.element = e;
  g_speckle.decide = true;
  g_speckle.active = altPasses && e;
  return 0;
}

Strel* SpeckleElement() { return g_speckle.element; }
bool SpeckleFilterActive() { return g_speckle.active; }

int BandSpeckleFilter(RastImage* band, const RastImage* copyL2, const RastImage* solidL2, int mode,
                      int shift) {
  if ((!g_speckle.decide && !g_speckle.active) || !g_speckle.element) return 0;
  RastImage* framed = RastCreate(band->width, band->height, kFrame);
  RastImage* kept = RastCreate(band->width, band->height, kFrame);
  int r = framed && kept ? 0 : kRastNoMemory;
  if (r == 0) {
    RastCopyWords(band, framed);
    r = MorphErode(framed, kept, g_speckle.element);
  }
  // The seeds' count serves only the band that decides the filter.
  const bool deciding = g_speckle.decide && !g_speckle.active;
  const int64_t eroded = r == 0 && deciding ? RastCountBlack(kept) : 0;
  // The seeds grow back into their components; the mask keeps the specks.
  if (r == 0) r = MorphReconstruct(kept, framed, kept, kFill8, 1);
  RastImage* pictures = r == 0 ? BandPictures(copyL2, solidL2) : nullptr;
  if (r == 0 && deciding) {
    const int64_t area = static_cast<int64_t>(band->width) * band->height;
    const int64_t picturePixels = pictures ? static_cast<int64_t>(RastCountBlack(pictures)) << shift : 0;
    RastImage* outside = pictures ? RastClone(band, true) : nullptr;
    if (outside) {
      RastImage* none = RastCreate(band->width, band->height, kFrame);
      if (none) PicturesRestore(band, pictures, none, mode, shift);
      if (none) RastAndNotWords(none, outside);
      RastFree(&none);
    }
    const int64_t ink =
        outside ? RastCountBlack(outside) : static_cast<int64_t>(RastCountBlack(band)) - eroded;
    RastFree(&outside);
    g_speckle.active = ink * kSpeckShare >= area - picturePixels;
  }
  g_speckle.decide = false;
  const bool replace = r == 0 && g_speckle.active;
  if (replace) {
    if (pictures) PicturesRestore(band, pictures, kept, mode, shift);
    RastCopyWords(kept, band);
  }
  RastFree(&pictures);
  RastFree(&framed);
  RastFree(&kept);
  return r != 0 ? r : replace ? 1 : 0;
}

}  // namespace tvk
