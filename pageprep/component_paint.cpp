// Painting two classes of components back into bitmaps from their first
// pixels, limited to their boxes.
#include <algorithm>

#include "pageprep/box_chains.h"
#include "pageprep/seed_fill.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"

namespace tvk {
namespace {

// Frees whichever scratch bitmaps were made, so PaintOne can return early at any point.
struct Pair {
  RastImage* seeds = nullptr;
  RastImage* boxes = nullptr;
  ~Pair() {
    RastFree(&seeds);
    RastFree(&boxes);
  }
};

void SeedsAndBoxes(const std::vector<CcrComponent*>& list, int32_t xs, int32_t xo, int32_t ys, int32_t yo,
                   Pair* p) {
  // The limits count the margins, so the origins must place seeds and boxes in the whole bitmap,
  // margins included.
  const int32_t w = p->seeds->width + p->seeds->marginLeft + p->seeds->marginRight;
  const int32_t h = p->seeds->height + p->seeds->marginTop + p->seeds->marginBottom;
  for (const CcrComponent* c : list) {
    const int32_t sx = (c->seedX >> xs) + xo, sy = (c->seedY >> ys) + yo;
    if (sx >= 0 && sx < w && sy >= 0 && sy < h) RastSetPixel(p->seeds, sx, sy, 1);
    // The last column comes from the last pixel, not from a shifted width: x = 5, width = 4 and xs
    // = 1 give columns 2 to 4 before xo is added.
    const int32_t x0 = std::max(0, (c->x >> xs) + xo),
                  x1 = std::min(w - 1, ((c->x + c->width - 1) >> xs) + xo);
    const int32_t y0 = std::max(0, (c->y >> ys) + yo),
                  y1 = std::min(h - 1, ((c->y + c->height - 1) >> ys) + yo);
    for (int32_t y = y0; y <= y1; ++y) RastSetRowSpan(p->boxes, x0, x1, y);
  }
}

// out = the parts of image (seeds added) that hold a seed, within the boxes.
int PaintOne(const std::vector<CcrComponent*>& list, int32_t xs, int32_t xo, int32_t ys, int32_t yo,
             RastImage* image, RastImage* out) {
  Pair p;
  p.seeds = RastClone(image, false);
  p.boxes = RastClone(image, false);
  if (!p.seeds || !p.boxes) return kRastNoMemory;
  SeedsAndBoxes(list, xs, xo, ys, yo, &p);
  // A shifted seed can land on a white pixel, so the seeds are put into the image before the fill;
  // the caller's image keeps them.
  RastOp(p.seeds, image, kRastOpOr);
  if (int r = SeedFill(p.seeds, image, out, kSeedFill8); r != 0) return r;
  // The fill runs on through ink that touches a component, so its result is cut to the boxes.
  RastOp(p.boxes, out, kRastOpAnd);
  return 0;
}

}  // namespace

// Paints each class on its own and settles overlaps last; a failure returns before that, when
// acceptedImage may already be written.
int CcrPaintGroups(const std::vector<CcrComponent*>& accepted, const std::vector<CcrComponent*>& rejected,
                   int32_t xShift, int32_t xOrigin, int32_t yShift, int32_t yOrigin, RastImage* image,
                   const RastImage* exclusion, RastImage* acceptedImage, RastImage* rejectedImage) {
  int r = PaintOne(accepted, xShift, xOrigin, yShift, yOrigin, image, acceptedImage);
  if (r == 0) r = PaintOne(rejected, xShift, xOrigin, yShift, yOrigin, image, rejectedImage);
  if (r != 0) return r;
  if (exclusion) RastOp(exclusion, rejectedImage, kRastOpAndNot);
  // Ink reached from both lists stays with the accepted class alone.
  RastOp(acceptedImage, rejectedImage, kRastOpAndNot);
  return 0;
}

}  // namespace tvk
