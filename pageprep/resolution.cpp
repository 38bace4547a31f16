// Resolution classes and the work shifts of the page pyramid.
#include "pageprep/resolution.h"

#include <algorithm>
#include <cstdlib>

namespace tvk {
namespace {

// Settles a page's two resolutions into one module-wide state: a class pair, the work shifts and
// the reduced resolution. ResolutionNormalize must run before the length and reduction functions,
// which read whatever its last call left. After a refused page that state is all zeros, so lengths
// come out as 1 and the map shifts as 4.
constexpr int32_t kMinDpi = 70, kMaxDpi = 900;

WorkResolution g_work;

bool IsAllowedUnequal(int32_t cx, int32_t cy) {
  return (cx == 100 && cy == 200) || (cx == 200 && cy == 100) || (cx == 200 && cy == 400) ||
         (cx == 400 && cy == 200);
}

int32_t ShiftOfClass(int32_t c) { return c == 100 ? 0 : c == 200 ? 1 : c == 600 ? 3 : 2; }

}  // namespace

int32_t ResolutionClassOf(int32_t dpi) {
  if (dpi < 150) return 100;
  if (dpi < 250) return 200;
  if (dpi < 350) return 300;
  if (dpi < 475) return 400;
  return 600;
}

int ResolutionNormalize(int32_t x, int32_t y) {
  g_work = WorkResolution{};
  if (x < kMinDpi || x > kMaxDpi || y < kMinDpi || y > kMaxDpi) return -1;
  int32_t cx = ResolutionClassOf(x), cy = ResolutionClassOf(y);
  // Near-equal means a difference under half the smaller value. At 200 by 290, 180 < 200 holds,
  // and both axes end in class 200, since 200 is exact while 300 is 10 away from 290.
  const bool nearEqual = 2 * std::abs(x - y) < std::min(x, y);
  if (cx != cy && !nearEqual && !IsAllowedUnequal(cx, cy)) return -1;
  if (cx != cy && nearEqual) {
    // The axis whose class lies farther from its own resolution takes the
    // other's class; on a tie the x axis gives way.
    if (std::abs(cx - x) >= std::abs(cy - y)) cx = cy;
    else cy = cx;
  }
  int32_t sx = ShiftOfClass(cx), sy = ShiftOfClass(cy);
  // Without this the two axes would get shifts 1 and 2. With 2 on both, a 200 by 400 page works at
  // 50 by 100.
  if (cx != cy && (cx == 400 || cy == 400)) sx = sy = 2;  // 200/400 and 400/200
  g_work = WorkResolution{cx, cy, x >> sx, y >> sy, sx, sy};
  return 0;
}

const WorkResolution& ResolutionState() { return g_work; }

// At a work resolution of 100, a length of 3 becomes 3 * 100 / 75 = 4.
int32_t LengthOnX(int32_t k) { return std::max(1, k * g_work.xDpi / 75); }
int32_t LengthOnY(int32_t k) { return std::max(1, k * g_work.yDpi / 75); }

void ResolutionReduction(int32_t* xShift, int32_t* yShift) {
  const int32_t cx = g_work.xClass, cy = g_work.yClass;
  struct Row {
    int32_t cx, cy, xs, ys;
  };
  static constexpr Row kRows[] = {{100, 100, 1, 1}, {100, 200, 1, 2}, {200, 100, 2, 1}, {200, 200, 2, 2},
                                  {200, 400, 3, 3}, {300, 300, 3, 3}, {400, 200, 3, 3}, {400, 400, 3, 3}};
  *xShift = *yShift = 4;
  for (const Row& r : kRows)
    if (r.cx == cx && r.cy == cy) {
      *xShift = r.xs;
      *yShift = r.ys;
    }
}

}  // namespace tvk
