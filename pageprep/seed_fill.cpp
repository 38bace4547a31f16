/*
 * Grows a seed through a clone of the mask, since the reconstruction alters its mask argument, and
 * frees the clone whatever the result.
 */
#include "pageprep/seed_fill.h"

#include "raster/rast_ops.h"
#include "raster/rast_status.h"

namespace tvk {
namespace {
constexpr int kPasses = 4;
}

int SeedFill(RastImage* seed, const RastImage* mask, RastImage* output, int code) {
  RastImage* copy = RastClone(mask, true);
  if (!copy) return kRastNoMemory;
  RastClear(output);
  const int r = MorphReconstruct(seed, copy, output, code, kPasses);
  RastFree(&copy);
  return r;
}

}  // namespace tvk
