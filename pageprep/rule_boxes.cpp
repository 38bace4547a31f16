// The ruling-line box arrays, their half turn, the marks of boxes crossed
// by recognised segments and the vertical rules crossing a band.
#include "pageprep/rule_boxes.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/rule_segments.h"

namespace tvk {

namespace {

// Keeps the ruling-line boxes of a page in two module-wide arrays, one vertical and one
// horizontal. An array has to be allocated before boxes are added, and allocating again or freeing
// it drops its boxes and makes pointers to them invalid. Adding and turning go by the filled
// count, while marking and the band search run over the whole capacity and rely on unfilled boxes
// being zero, which neither can match.
struct RuleBoxArray {
  RuleBox* base = nullptr;
  int capacity = 0;
  int count = 0;
};
RuleBoxArray g_vertical, g_horizontal;

void ArrayFree(RuleBoxArray& a) {
  if (a.base) MemFree(a.base);
  a = RuleBoxArray{};
}

int ArrayAlloc(RuleBoxArray& a, int n) {
  ArrayFree(a);
  // A size of zero or less is no error; it leaves the array empty, and later adds fail.
  if (n <= 0) return 0;
  a.base = static_cast<RuleBox*>(MemCalloc(static_cast<size_t>(n), sizeof(RuleBox)));
  if (!a.base) return -1;
  // All boxes are linked at once, so a walk along the links also meets those not yet filled. The
  // last link stays null.
  for (int i = 0; i + 1 < n; ++i) a.base[i].link = &a.base[i + 1];
  a.capacity = n;
  return 0;
}

int ArrayAdd(RuleBoxArray& a, int x0, int y0, int x1, int y1, int thickness) {
  if (!a.base || a.count >= a.capacity) return -1;
  RuleBox& b = a.base[a.count++];
  b.x0 = static_cast<int16_t>(x0);
  b.y0 = static_cast<int16_t>(y0);
  b.x1 = static_cast<int16_t>(x1);
  b.y1 = static_cast<int16_t>(y1);
  b.thickness = static_cast<int16_t>(thickness);
  // The fields are set one by one so that the box's link survives.
  b.reserved = 0;
  b.flags = 0;
  return 0;
}

void ArrayRotate180(RuleBoxArray& a, int width, int height) {
  for (int i = 0; i < a.count; ++i) {
    RuleBox& b = a.base[i];
    const int x0 = b.x0, y0 = b.y0;
    // The ends swap roles, which keeps x0 <= x1: at width 100, 10 to 30 becomes 69 to 89. The old
    // x0 is saved above because this line overwrites it.
    b.x0 = static_cast<int16_t>(width - 1 - b.x1);
    b.x1 = static_cast<int16_t>(width - 1 - x0);
    b.y0 = static_cast<int16_t>(height - 1 - b.y1);
    b.y1 = static_cast<int16_t>(height - 1 - y0);
  }
}

// How far [a0, a1] and [b0, b1] overlap (0 when apart or only touching).
int Overlap(int a0, int a1, int b0, int b1) {
  // The result is end minus start: 10 to 20 and 15 to 30 give 5.
  if (a0 >= b0 && b1 >= a0) return std::min(a1, b1) - a0;
  if (a0 < b0 && a1 >= b0) return std::min(a1, b1) - b0;
  return 0;
}

}  // namespace

int RuleBoxesAllocV(int n) { return ArrayAlloc(g_vertical, n); }
int RuleBoxesAllocH(int n) { return ArrayAlloc(g_horizontal, n); }
void RuleBoxesFreeV() { ArrayFree(g_vertical); }
void RuleBoxesFreeH() { ArrayFree(g_horizontal); }
void RuleBoxesFree() {
  RuleBoxesFreeH();
  RuleBoxesFreeV();
}

int RuleBoxAddH(int x0, int x1, int y, int thickness) {
  return ArrayAdd(g_horizontal, x0, y, x1, y, thickness);
}
int RuleBoxAddV(int y0, int y1, int x, int thickness) {
  return ArrayAdd(g_vertical, x, y0, x, y1, thickness);
}
RuleBox* RuleBoxFirstV() { return g_vertical.base; }
RuleBox* RuleBoxFirstH() { return g_horizontal.base; }
// This is the allocated size, unfilled boxes included; RuleBoxFilledV gives the number added.
int RuleBoxCountV() { return g_vertical.capacity; }
int RuleBoxFilledV() { return g_vertical.count; }
int RuleBoxFilledH() { return g_horizontal.count; }

void RuleBoxesRotate180(int width, int height) {
  ArrayRotate180(g_horizontal, width, height);
  ArrayRotate180(g_vertical, width, height);
}

void RuleBoxesMarkCrossed(int yResolution) {
  for (const RuleSegment* s = RuleSegmentFirstH(); s; s = s->next) {
    if (!(s->flags & kRuleCrossing)) continue;
    const int s0 = std::min(s->x1, s->x2), s1 = std::max(s->x1, s->x2);
    for (int i = 0; i < g_horizontal.capacity; ++i) {
      RuleBox& b = g_horizontal.base[i];
      // With thicknesses 3 and 4 at 300 dpi the limit is 3 + 4 + 18 = 25, so a distance of 24
      // still matches.
      if (std::abs(b.y1 - s->y2) >= b.thickness + s->thickness + yResolution / 16) continue;
      if (Overlap(b.x0, b.x1, s0, s1) <= 0) continue;
      b.flags |= kRuleBoxCrossed;
      // Each segment marks only the first box that fits, in array order.
      break;
    }
  }
}

void RuleVerticalXsInBand(std::vector<int>& out, int a, int b) {
  out.clear();
  const int m = (a + b) / 2;
  for (int i = 0; i < g_vertical.capacity; ++i) {
    const RuleBox& r = g_vertical.base[i];
    // The rule must pass strictly through the band's middle row. Its x is the mean of both ends
    // rounded up, so 100 and 101 give 101.
    if (r.y0 < m && m < r.y1) out.push_back((r.x0 + r.x1 + 1) / 2);
  }
  std::sort(out.begin(), out.end());
}

}  // namespace tvk
