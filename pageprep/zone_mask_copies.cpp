// The saved mask copies of a zoning attempt and their pixel counts.
#include "pageprep/zone_mask_copies.h"

#include <algorithm>
#include <bit>

#include "pageprep/zone_label_map.h"

namespace tvk {

namespace {

// Keeps private copies of the two page masks between PageMasksSave and PageMasksRelease and counts
// black pixels under a page box by shifting the box to the label map's scale, counting there and
// scaling the count back.
RastImage* g_text = nullptr;
RastImage* g_pictures = nullptr;

RastImage* CopyOf(const RastImage* mask) { return mask ? RastClone(mask, true) : nullptr; }

int64_t MaskPixelsInBox(const RastImage* mask, const RectI16& box) {
  const ZoneLabelMap* map = ZoneMapGet();
  if (!mask || !map) return 0;
  const int32_t xs = map->xShift, ys = map->yShift;
  const int64_t n = MaskPixelsInRect(mask, box.left >> xs, box.top >> ys, box.right >> xs, box.bottom >> ys);
  // With both shifts 2 a map pixel stands for 16 page pixels, so a count of 10 becomes 160; cells
  // only partly under the box count whole.
  return (n << xs) << ys;
}

}  // namespace

int64_t MaskPixelsInRect(const RastImage* mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min<int32_t>(x1, mask->width - 1), y1 = std::min<int32_t>(y1, mask->height - 1);
  int64_t count = 0;
  for (int32_t y = y0; y <= y1 && x0 <= x1; ++y) {
    const uint8_t* row = RastImageStart(mask, y);
    for (int32_t x = x0; x <= x1;) {
      const int32_t byteEnd = std::min(x1, x | 7);
      // Bits x .. byteEnd of the byte, the first pixel in the top bit.
      const auto bits = static_cast<uint8_t>(row[x >> 3] << (x & 7));
      // For x0 = 3 and x1 = 12 the first turn keeps pixels 3 to 7 (mask 0xf8) and the second 8 to
      // 12.
      const auto kept = static_cast<uint8_t>(bits & (0xff << (7 - (byteEnd - x))));
      count += std::popcount(kept);
      x = byteEnd + 1;
    }
  }
  return count;
}

void PageMasksSave(const RastImage* text, const RastImage* pictures, bool textFlag, bool picturesFlag) {
  // Releasing first means a cleared flag leaves that copy absent instead of keeping one from an
  // earlier save.
  PageMasksRelease();
  if (textFlag) g_text = CopyOf(text);
  if (picturesFlag) g_pictures = CopyOf(pictures);
}

void PageMasksRelease() {
  RastFree(&g_text);
  RastFree(&g_pictures);
}

int64_t ZoneTextMaskPixels(const RectI16& box) { return MaskPixelsInBox(g_text, box); }
int64_t ZonePictureMaskPixels(const RectI16& box) { return MaskPixelsInBox(g_pictures, box); }

}  // namespace tvk
