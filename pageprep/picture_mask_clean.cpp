// The picture mask grown over the ink joined to the pictures at half the
// label map's resolution: the page's ink that is neither near a picture nor
// in long rows or columns of it is closed into blocks, the blocks holding
// a picture within the large solid parts of the page are taken in.
#include "pageprep/picture_mask_clean.h"

#include <initializer_list>

#include "pageprep/owned_bitmap.h"
#include "pageprep/seed_fill.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/resample.h"
#include "raster/strel.h"

namespace tvk {

namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kConvert = 1;
// The predefined solid squares of 2, 3, 4 and 6 pixels.
constexpr int kSquare2 = 0, kSquare3 = 1, kSquare4 = 2, kSquare6 = 4;

bool Ok(int r) { return r == 0; }

}  // namespace

void PictureMaskClean(RastImage* pictureMask, RastImage* pageCopy) {
  if (!pictureMask || !pageCopy) return;
  const int32_t mw = pictureMask->width, mh = pictureMask->height;
  OwnedBitmap a(RastCreate(mw, mh, kFrame)), b(RastCreate(mw, mh, kFrame)), r(RastCreate(mw, mh, kFrame));
  OwnedBitmap d(RastCreate(mw / 2, mh / 2, kFrame)), e(RastClone(d, false)), i(RastClone(d, false)),
      g1(RastClone(d, false)), j(RastClone(d, false)), g(RastClone(d, false)), h1(RastClone(d, false)),
      f(RastClone(d, false)), k(RastCreate(mw, mh, kFrame)), l(RastCreate(2 * mw, 2 * mh, kFrame));
  for (RastImage* x : {a.p, b.p, r.p, d.p, e.p, i.p, g1.p, j.p, g.p, h1.p, f.p, k.p, l.p})
    if (!x) return;
  for (RastImage* x : {a.p, b.p, r.p, d.p, e.p, i.p, g1.p, j.p, g.p, h1.p, f.p, k.p, l.p}) RastClear(x);
  // The page at the mask's resolution and at half it; the pictures with
  // what survives an erosion of the page and the mask, rebuilt.
  if (!Ok(RastReduce2(pageCopy, a, 1, kConvert)) || !Ok(RastReduce2(a, d, 1, kConvert))) return;
  RastOp(pictureMask, a, kRastOpOr);
  if (!Ok(MorphErode(a, b, StrelGetStd(kSquare2))) || !Ok(SeedFill(b, a, r, kSeedFill8)) ||
      !Ok(RastReduce2(r, e, 1, kConvert)))
    return;
  // The ink away from the pictures, closed into blocks that run long both
  // across and down.
  if (!Ok(RastReduce2(pictureMask, i, 1, kConvert)) || !Ok(MorphDilate(i, g1, StrelGetStd(kSquare3)))) return;
  RastOp(d, j, kRastOpCopy);
  RastOp(g1, j, kRastOpAndNot);
  if (!Ok(MorphClose(j, g, StrelGetStd(kSquare4))) || !Ok(MorphCloseLine(g, h1, 20)) ||
      !Ok(MorphCloseN(g, j, 20)))
    return;
  RastOp(h1, j, kRastOpAnd);
  if (!Ok(MorphOpenN(j, h1, 9)) || !Ok(MorphDilate(h1, g, StrelGetStd(kSquare3)))) return;
  // The page without those blocks, with the pictures, closed; less the
  // blocks.
  RastOp(d, f, kRastOpCopy);
  if (!Ok(SeedFill(g, f, j, kSeedFill4))) return;
  RastOp(j, f, kRastOpAndNot);
  RastOp(i, f, kRastOpOr);
  if (!Ok(MorphClose(f, g, StrelGetStd(kSquare6)))) return;
  RastOp(j, g, kRastOpAndNot);
  // Kept where the solid parts run long both ways.
  if (!Ok(MorphCloseLine(e, f, 30)) || !Ok(MorphCloseN(e, j, 30))) return;
  RastOp(f, j, kRastOpAnd);
  RastOp(j, g, kRastOpAnd);
  // The parts of that holding a picture join the mask and leave the page.
  if (!Ok(SeedFill(i, g, j, kSeedFill4)) || !Ok(RastExpand2(j, k, kConvert))) return;
  RastOp(k, pictureMask, kRastOpOr);
  if (!Ok(RastExpand2(pictureMask, l, kConvert))) return;
  RastOp(l, pageCopy, kRastOpAndNot);
}

}  // namespace tvk
