// Whether the white parts of a dark area look like text: the white
// components of the page under the area, their chains (straight lines of
// similar heights and small gaps) or, for very many of them, the strip
// coverage measure, and the painted white text against the rejected white.
#include <algorithm>
#include <vector>

#include "pageprep/box_chains.h"
#include "pageprep/mask_steps.h"
#include "pageprep/owned_bitmap.h"
#include "pageprep/prep_state.h"
#include "pageprep/reverse_video.h"
#include "raster/ccr.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/rast_status.h"
#include "raster/resample.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr int kConvert = 1;
constexpr int kSquare6 = 4;
constexpr int kConnect8 = 1;
constexpr int kTallyBins = 10;
constexpr int32_t kMaxChained = 1000;
constexpr int kThinLineFill = 86;  // % of a thin line unchanged by closing

using Bmp = OwnedBitmap;

// Small white specks are marked in the speck bitmap and dropped, long thin
// white strokes dropped; the labeller's filter reads this while it runs.
struct SpeckFilter {
  int32_t maxW, maxH, minSize;
  RastImage* specks;
  int32_t x1, y1, sx1, sy1;
} g_speck;

int WhiteSpeckFilter(int32_t, int32_t, int32_t w, int32_t h, int64_t, int32_t, int32_t seedX, int32_t seedY,
                     IpsLabelRun*, uint32_t) {
  const SpeckFilter& f = g_speck;
  if (w < f.maxW && h < f.maxH) {
    const int32_t x = (seedX >> f.sx1) - f.x1 + f.specks->marginLeft;
    const int32_t y = (seedY >> f.sy1) - f.y1 + f.specks->marginTop;
    if (x >= 0 && y >= 0 && x < f.specks->width + f.specks->marginLeft &&
        y < f.specks->height + f.specks->marginTop)
      RastSetPixel(f.specks, x, y, 1);
    return 0;
  }
  const bool thinAcross = w > 15 * h && h<f.minSize, thinDown = h> 15 * w && w < f.minSize;
  return thinAcross || thinDown ? 0 : 1;
}

struct ChainTally {
  int32_t xdpi, ydpi;
  uint8_t bins[kTallyBins];
};

// A chain of white components is text when its heights agree, its gaps are
// small and its members are simple; lone members go to the rejected side.
void InverseChainJudge(const std::vector<uint16_t>& m, CcrComponent* const* comp,
                       const BoxNeighbourGraph& graph, double, int32_t hm, int32_t, double, double,
                       BoxGroupOut* out, void* argument) {
  auto* tally = static_cast<ChainTally*>(argument);
  if (m.empty() || 32 * hm < tally->ydpi) return;
  int64_t ss = 0;
  for (uint16_t i : m) ss += int64_t{comp[i]->height - hm} * (comp[i]->height - hm);
  const auto rejectAll = [&] { out->rejected.insert(out->rejected.end(), m.begin(), m.end()); };
  if (25 * ss > 9 * static_cast<int64_t>(m.size()) * hm * hm) return rejectAll();
  std::vector<int32_t> gaps;
  for (size_t k = 1; k < m.size(); ++k)
    gaps.push_back(comp[m[k]]->x - (comp[m[k - 1]]->x + comp[m[k - 1]]->width));
  std::sort(gaps.begin(), gaps.end());
  if (!gaps.empty() && 2 * int64_t{gaps[(m.size() - 1) / 2]} > 3 * static_cast<int64_t>(m.size()) * hm)
    return rejectAll();
  std::vector<uint16_t> accepted;
  for (uint16_t i : m) {
    bool simple = comp[i]->runCount < 8u * comp[i]->height;
    for (uint16_t j : graph.entries[i].overlaps)
      simple = simple && comp[j]->height <= tally->ydpi / 10 && comp[j]->width <= tally->xdpi / 10;
    (simple ? accepted : out->rejected).push_back(i);
  }
  if (accepted.size() == 1) out->rejected.push_back(accepted[0]), accepted.clear();
  out->accepted.insert(out->accepted.end(), accepted.begin(), accepted.end());
  ++tally->bins[std::min<size_t>(accepted.size(), kTallyBins - 1)];
}

// Share of a thin line's page pixels (holes filled) that stays when its
// horizontal gaps up to len are closed.
int32_t SolidFillRatio(int32_t len, RastImage* n, RastImage* page, int32_t x1, int32_t y1, int32_t w1,
                       int32_t h1, int32_t sx1, int32_t sy1) {
  Bmp x(PageUnderArea(page, n, x1, y1, w1, h1, sx1, sy1));
  Bmp y(x ? RastClone(x, false) : nullptr);
  if (!y || MorphFillHoles(x, y, kFill8) != 0) return 0;
  const int64_t a = RastCountBlack(y);
  if (RastRunFilterRangeH(y, y, std::max(1, len), 0) != 0) return 0;
  const int64_t b = RastCountBlack(y);
  return a == 0 || b == 0 ? 0 : static_cast<int32_t>(100 * a / b);
}

// Gaps of a painted class bridged along rows, then its short parts eroded.
int64_t PaintedCount(RastImage* image, int32_t lx) {
  Bmp t(RastClone(image, false));
  if (!t || RastRunFilterRangeH(image, image, std::max(1, lx / 8), 0) != 0 ||
      MorphErodeLine(image, t, 3) != 0)
    return -1;
  return RastCountBlack(t);
}

struct WhiteSet {
  CcrSet* set = nullptr;
  std::vector<CcrComponent*> list;
  ~WhiteSet() { CcrFree(set); }
};

}  // namespace

int ReverseVideoAreaTest(RastImage* n, int32_t x1, int32_t y1, int32_t w1, int32_t h1, RastImage* E,
                         RastImage* page, int32_t xdpi, int32_t ydpi, int32_t sx1, int32_t sy1) {
  const int32_t lx = xdpi >> sx1, ly = ydpi >> sy1;
  uint16_t box[4];
  RastBlackBox(n, box);
  const int64_t bw = box[2] >= box[0] ? box[2] - box[0] + 1 : 0,
                bh = box[3] >= box[1] ? box[3] - box[1] + 1 : 0;
  if (RastIsBlank(n) || bw == 0 || bh == 0) return 0;
  Bmp s(RastClone(n, false)), t(RastClone(n, false)), specks(RastClone(n, false));
  Bmp u(RastCreate(n->width / 2, n->height / 2, {32, 32, 32, 32}));
  Bmp v(u ? RastClone(u, false) : nullptr);
  if (!s || !t || !specks || !v || MorphErodeN(n, s, 5) != 0) return kRastNoMemory;
  RastCopyRect(E, x1, y1, w1, h1, t, 0, 0);
  RastOp(s, t, kRastOpAnd);
  if (RastReduce2(t, u, 1, kConvert) != 0 || MorphClose(u, v, StrelGetStd(kSquare6)) != 0)
    return kRastNoMemory;
  const int64_t white = (int64_t{RastCountBlack(v)} << (sx1 + sy1 + 2)) / (int64_t{xdpi} * ydpi);

  g_speck = {xdpi / 32, ydpi / 32, std::min(xdpi, ydpi) / 10, specks, x1, y1, sx1, sy1};
  WhiteSet w;
  w.set = CcrExtractBitmapRuns(page, s, sx1, sy1, x1, y1, kConnect8, 0, WhiteSpeckFilter, 0, 1, 1, 1);
  PipelineCheckpoint();
  if (!w.set || w.set->count == 0) return 0;
  w.list.resize(w.set->count);
  const int32_t count = static_cast<int32_t>(CcrCollect(w.set, w.list.data()));
  int64_t nSpecks = RastCountBlack(specks);

  BoxPartition part;
  int64_t weight = 100;
  if (count <= kMaxChained && (white < 11 || count <= 200 || count <= 40 * white)) {
    ChainTally tally{xdpi, ydpi, {}};
    if (!BoxGroupPartition(xdpi, ydpi, w.list.data(), count, &part, InverseChainJudge, &tally)) return 0;
    if (std::all_of(tally.bins + 4, tally.bins + kTallyBins, [](uint8_t b) { return b == 0; })) return 0;
  } else {
    int32_t value = 0, cover = 0;
    if (CcrStripCoverage(w.list.data(), count, x1 << sx1, (x1 + w1) << sx1, y1 << sy1, (y1 + h1) << sy1,
                         3276800 / ydpi, 2316697 / xdpi, 2316697 / ydpi, xdpi, &value, &cover) != 0)
      return 0;
    if (value < 35 && cover < 80) return 0;
    part.accepted = w.list;
    weight = cover, nSpecks = 0;
  }

  Bmp acceptedImage(RastClone(n, false)), rejectedImage(RastClone(n, false));
  if (!acceptedImage || !rejectedImage) return kRastNoMemory;
  if (CcrPaintGroups(part.accepted, part.rejected, sx1, t->marginLeft - x1, sy1, t->marginTop - y1, t,
                     nullptr, acceptedImage, rejectedImage) != 0)
    return kRastNoMemory;
  const int64_t cA = PaintedCount(acceptedImage, lx), cR = PaintedCount(rejectedImage, lx);
  if (cA < 0 || cR < 0) return kRastNoMemory;
  const int64_t k =
      std::min<int64_t>(5, 2 * bw * bh * (int64_t{1} << (sx1 + sy1)) /
                                   (bh * (int64_t{1} << sy1) * xdpi + bw * (int64_t{1} << sx1) * ydpi) +
                               2);
  if (cA * weight <= 100 * (k * cR + nSpecks / 8)) return 0;
  const bool thinLine =
      part.accepted.size() < 20 && bw < 3 * lx && ly > 2.7 * bh && xdpi < 1000 && ydpi < 1000;
  if (!thinLine) return 1;
  const int32_t len = std::min((2 * (w1 << sx1)) / 3, xdpi / 3);
  return SolidFillRatio(len, n, page, x1, y1, w1, h1, sx1, sy1) >= kThinLineFill ? 1 : 0;
}

}  // namespace tvk
