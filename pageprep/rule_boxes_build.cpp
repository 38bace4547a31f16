// The ruling-line boxes of the page from its rule masks: one box per
// 8-connected component of a mask, placed and measured on the page ink
// under it. Only the thin pieces of that ink (five times longer than thick,
// in inches) measure the rule; a component without any keeps its mask
// position and a thickness of 1.
#include <algorithm>
#include <vector>

#include "pageprep/rule_boxes.h"
#include "pageprep/rule_masks.h"
#include "raster/ccr.h"
#include "raster/rast_status.h"

namespace tvk {
namespace {

constexpr int32_t kConnect8 = 1;
constexpr int32_t kThinAspect = 5;

struct RuleMeasure {
  int64_t pixels = 0, length = 0, centreSum = 0;  // of the thin pieces; length along the rule
};

struct MaskComponents {
  CcrSet* set = nullptr;
  std::vector<const CcrComponent*> items;
  std::vector<int32_t> cellOwner;  // per mask cell: index into items, -1 for none
  ~MaskComponents() { CcrFree(set); }
};

// The components of the mask and, for every cell of each box, its owner.
bool MaskComponentsFind(RastImage* mask, MaskComponents* m) {
  m->set = CcrExtract(mask, nullptr, kConnect8, 0, nullptr, 0);
  if (!m->set || m->set->status != kRastOk) return false;
  m->cellOwner.assign(static_cast<size_t>(mask->width) * mask->height, -1);
  for (const CcrComponent* c = m->set->first; c; c = c->next) {
    const auto index = static_cast<int32_t>(m->items.size());
    m->items.push_back(c);
    for (int32_t y = c->y - mask->marginTop; y < c->y - mask->marginTop + c->height; ++y)
      for (int32_t x = c->x - mask->marginLeft; x < c->x - mask->marginLeft + c->width; ++x)
        m->cellOwner[static_cast<size_t>(y) * mask->width + x] = index;
  }
  return true;
}

// The thin pieces of page ink under the mask, summed per mask component.
bool PiecesMeasure(RastImage* page, RastImage* mask, const MaskComponents& m, int32_t sx, int32_t sy,
                   int32_t xdpi, int32_t ydpi, bool vertical, std::vector<RuleMeasure>* out) {
  CcrSet* pieces = CcrExtractBitmapRuns(page, mask, sx, sy, 0, 0, kConnect8, 0, nullptr, 0, 1, 1, 0);
  if (!pieces) return false;
  out->assign(m.items.size(), RuleMeasure{});
  for (const CcrComponent* p = pieces->first; p; p = p->next) {
    const int64_t w = p->width, h = p->height;
    const bool thin = vertical ? h * xdpi > kThinAspect * w * ydpi : w * ydpi > kThinAspect * h * xdpi;
    if (!thin) continue;
    const int32_t left = p->x - page->marginLeft, top = p->y - page->marginTop;
    const int32_t cx = (left + left + p->width - 1) / 2, cy = (top + top + p->height - 1) / 2;
    const int32_t mx = cx >> sx, my = cy >> sy;
    if (mx < 0 || my < 0 || mx >= mask->width || my >= mask->height) continue;
    const int32_t owner = m.cellOwner[static_cast<size_t>(my) * mask->width + mx];
    if (owner < 0) continue;
    RuleMeasure& r = (*out)[static_cast<size_t>(owner)];
    r.pixels += p->pixels;
    r.length += vertical ? h : w;
    r.centreSum += int64_t{p->pixels} * (vertical ? cx : cy);
  }
  const bool complete = pieces->status == kRastOk;
  CcrFree(pieces);
  return complete;
}

// Allocates and fills one array; the number of components, -1 on failure.
int BoxesOfMask(RastImage* page, RastImage* mask, int32_t sx, int32_t sy, int32_t xdpi, int32_t ydpi,
                bool vertical) {
  MaskComponents m;
  std::vector<RuleMeasure> measures;
  if (!MaskComponentsFind(mask, &m) || !PiecesMeasure(page, mask, m, sx, sy, xdpi, ydpi, vertical, &measures))
    return -1;
  const int n = static_cast<int>(m.items.size());
  if ((vertical ? RuleBoxesAllocV(n) : RuleBoxesAllocH(n)) != 0) return -1;
  for (size_t i = 0; i < m.items.size(); ++i) {
    const CcrComponent* c = m.items[i];
    const RuleMeasure& r = measures[i];
    const int32_t left = c->x - mask->marginLeft, right = left + c->width - 1;
    const int32_t top = c->y - mask->marginTop, bottom = top + c->height - 1;
    int32_t thickness = 1, across = 0;
    if (r.length > 0) {
      thickness = static_cast<int32_t>((r.pixels + r.length / 2) / r.length);
      across = static_cast<int32_t>((2 * r.centreSum + r.pixels) / (2 * r.pixels));
    } else {
      across = vertical ? ((left + right) / 2) << sx : ((top + bottom) / 2) << sy;
    }
    if (vertical) {
      RuleBoxAddV(top << sy, (bottom << sy) + (1 << sy) / 2, across, thickness);
    } else if (thickness > 0) {
      RuleBoxAddH(left << sx, (right << sx) + (1 << sx) / 2, across, thickness);
    }
  }
  return n;
}

}  // namespace

int RuleBoxesBuild(RastImage* page, RastImage* vRules, RastImage* hRules, bool hasV, bool hasH, int32_t sx,
                   int32_t sy, int32_t xdpi, int32_t ydpi) {
  RuleBoxesFree();
  int n = 0;
  if (hasV) {
    const int v = BoxesOfMask(page, vRules, sx, sy, xdpi, ydpi, true);
    if (v < 0) return -1;
    n += v;
  }
  if (hasH) {
    const int h = BoxesOfMask(page, hRules, sx, sy, xdpi, ydpi, false);
    if (h < 0) return -1;
    n += h;
  }
  return n;
}

}  // namespace tvk
