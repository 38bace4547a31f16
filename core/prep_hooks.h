// What block decomposition needs of page preparation, its neighbour on the
// same layer: a region's run list and rectangles, the inverted-areas test of a fragment,
// the page masks, the label map's shifts and the page's ruling-line segments. Engine start installs page
// preparation's; until then no region has a run list and no fragment lies in an inverted area.
#pragma once

#include <vector>

#include "core/rect_list.h"
#include "core/run_list.h"
#include "tvk/row_span.h"

namespace tvk {

struct RastImage;

struct PrepHooks {
  // The region's run list, *owned telling whether the caller frees it and
  // *shift its map reduction; null when it has none.
  RunList* (*regionRunList)(int handle, bool* owned, int* shift);
  // 1 when fewer than a quarter of the fragment's pixels lie in the page's
  // inverted-areas mask.
  int (*invertedMaskBoxTest)(const Fragment* fragment);
  // The region's shape as rectangles, copied when copy is set (the caller
  // frees a copy); null when it has none.
  RectList* (*regionRectList)(int handle, bool copy);
  // The page masks of regions 2502 and 2503, null where blank; page
  // preparation keeps them.
  void (*pageMasks)(RastImage** mask2502, RastImage** mask2503);
  // The label map's x and y shift at a pyramid level.
  int32_t (*mapShiftX)(int level);
  int32_t (*mapShiftY)(int level);
  // Adds a horizontal (orientation 0) or vertical ruling-line segment from
  // (x0, y0) to (x1, y1) of a zone to the page's lists.
  void (*ruleSegmentAdd)(int x0, int y0, int x1, int y1, int thickness, int orientation, int zoneId);
  // The sorted centre columns of the page's vertical ruling lines crossing
  // row (a + b) / 2.
  void (*ruleVerticalXsInBand)(std::vector<int>& out, int a, int b);
};

// Installs the hooks; null entries fall back to the defaults.
void PrepHooksSet(const PrepHooks& hooks);
RunList* PrepRegionRunList(int handle, bool* owned, int* shift);
int PrepInvertedMaskBoxTest(const Fragment* fragment);
RectList* PrepRegionRectList(int handle, bool copy);
void PrepPageMasks(RastImage** mask2502, RastImage** mask2503);
int32_t PrepMapShiftX(int level);
int32_t PrepMapShiftY(int level);
void PrepRuleSegmentAdd(int x0, int y0, int x1, int y1, int thickness, int orientation, int zoneId);
void PrepRuleVerticalXsInBand(std::vector<int>* out, int a, int b);

}  // namespace tvk
