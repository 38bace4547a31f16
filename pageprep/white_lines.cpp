/*
 * Shrinks the page to a quarter along one axis, inverts it so that set bits mean white, opens
 * along that axis to drop short runs, and doubles the result to half size. The other axis keeps
 * full resolution until the last step halves it into the caller's out.
 */
#include "pageprep/white_lines.h"

#include <algorithm>

#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kOr = kRastOpOr;
constexpr int kHalveOr = 2, kHalveAnd = 3;

struct Three {
  RastImage* p[3] = {};
  ~Three() {
    for (RastImage*& b : p) RastFree(&b);
  }
  bool Made() const { return p[0] && p[1] && p[2]; }
};

int VerticalWhite(const RastImage* level0, RastImage* out, int32_t n, bool orHalves) {
  Three t;
  t.p[0] = RastCreate(level0->width, level0->height / 2, kFrame);
  t.p[1] = RastCreate(level0->width, level0->height / 4, kFrame);
  t.p[2] = RastCreate(level0->width, level0->height / 4, kFrame);
  if (!t.Made()) return kRastNoMemory;
  int r = RastReduceRowPairs(level0, t.p[0], kOr);
  // After two OR halvings a pixel stays clear only when all four rows under it are clear, so one
  // black row breaks a white run.
  if (r == 0) r = RastReduceRowPairs(t.p[0], t.p[1], kOr);
  if (r != 0) return r;
  RastOp(t.p[1], t.p[2], kRastOpNot);
  // The length never falls below 1: n = 9 opens with 4, n = 1 with 1.
  r = MorphOpenLine(t.p[2], t.p[1], std::max(1, n / 2));
  if (r == 0) r = RastDoubleRows(t.p[1], t.p[0]);
  return r == 0 ? RastHalveWidthByTable(t.p[0], out, orHalves ? kHalveOr : kHalveAnd) : r;
}

int HorizontalWhite(const RastImage* level0, RastImage* out, int32_t n, bool orHalves) {
  Three t;
  t.p[0] = RastCreate(level0->width / 2, level0->height, kFrame);
  t.p[1] = RastCreate(level0->width / 4, level0->height, kFrame);
  t.p[2] = RastCreate(level0->width / 4, level0->height, kFrame);
  if (!t.Made()) return kRastNoMemory;
  int r = RastHalveWidthByTable(level0, t.p[0], kHalveOr);
  if (r == 0) r = RastHalveWidthByTable(t.p[0], t.p[1], kHalveOr);
  if (r != 0) return r;
  RastOp(t.p[1], t.p[2], kRastOpNot);
  r = MorphOpenN(t.p[2], t.p[1], std::max(1, n / 2));
  // The first reduction is no longer needed, and its half width fits the doubled result.
  if (r == 0) r = RastDoubleWidthByTable(t.p[1], t.p[0]);
  // With AND both rows of a pair must lie in kept white; with OR one is enough.
  return r == 0 ? RastReduceRowPairs(t.p[0], out, orHalves ? kOr : kRastOpAnd) : r;
}

}  // namespace

int VerticalWhiteLinesOr(const RastImage* level0, RastImage* out, int32_t n) {
  return VerticalWhite(level0, out, n, true);
}
int HorizontalWhiteLinesOr(const RastImage* level0, RastImage* out, int32_t n) {
  return HorizontalWhite(level0, out, n, true);
}
int VerticalWhiteLines(const RastImage* level0, RastImage* out, int32_t n) {
  return VerticalWhite(level0, out, n, false);
}
int HorizontalWhiteLines(const RastImage* level0, RastImage* out, int32_t n) {
  return HorizontalWhite(level0, out, n, false);
}

}  // namespace tvk
