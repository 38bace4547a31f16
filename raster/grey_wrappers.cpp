// Grey reduction, run-length map and map comparison wrappers (see
// grey_wrappers.h).
#include "raster/grey_wrappers.h"

#include <cstring>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/rast_status.h"
#include "tvk/ipsgrey.h"

namespace tvk {
namespace {

// A byte map the kernels can address at the corner of its 32-element frame.
bool IsFramedByteMap(const Pixmap* map) {
  return map && map->data && map->type == 1 && map->margin >= kIpsFrame &&
         map->stride >= map->width + 2 * map->margin;
}

uint8_t* FrameCorner(const Pixmap* map) {
  // Not negative once IsFramedByteMap has passed. Margin 40 and stride 200 give skip 8 and an
  // offset of 8 * 200 + 8 = 1608 bytes.
  const int32_t skip = map->margin - kIpsFrame;
  return static_cast<uint8_t*>(map->data) + static_cast<size_t>(skip) * map->stride + skip;
}

using RunMapKernel = decltype(&IpsRunMapH);

bool RunMapArgumentsOk(const RastImage* bitmap, const Pixmap* map) {
  return bitmap && RastHasFrame(bitmap) && IsFramedByteMap(map) && map->width == bitmap->width &&
         map->height == bitmap->height;
}

int RunMap(RastImage* bitmap, Pixmap* map, RunMapKernel kernel) {
  if (!RunMapArgumentsOk(bitmap, map)) return kIpsBadArgument;
  RastWordOrderScope order(bitmap);
  // The sizes passed include the frame on both sides, to match the corner pointers: a width of 100
  // becomes 164.
  return kernel(RastIpsContext(), RastFrameCorner(bitmap), bitmap->stride, map->width + 2 * kIpsFrame,
                map->height + 2 * kIpsFrame, FrameCorner(map), map->stride);
}

}  // namespace

int RastReduceToGrey(RastImage* bitmap, int32_t* pitch, uint8_t** block, uint8_t** origin, int32_t factor) {
  using Kernel = decltype(&IpsReduceToGrey2);
  const Kernel kernel = factor == 2   ? IpsReduceToGrey2
                        : factor == 4 ? IpsReduceToGrey4
                        : factor == 8 ? IpsReduceToGrey8
                                      : nullptr;
  if (!kernel || bitmap->marginTop < 32 || bitmap->marginLeft < 32 || bitmap->marginRight < 32 ||
      bitmap->marginBottom < 32)
    return kRastBadArgument;
  // Width 100 and factor 4 give 128 / 4 + 64 = 96 columns, 32 of them border on each side, and so
  // 48 bytes per row.
  const int32_t columns = ((bitmap->width + 31) & ~31) / factor + 64;
  const int32_t rows = bitmap->height / factor + 64;
  const int32_t bytesPerRow = (columns / 2 + 3) & ~3;
  auto* grey = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(bytesPerRow) * rows));
  if (!grey) return kRastNoMemory;
  // Whatever the kernel leaves unwritten reads as 15 in both pixels of a byte.
  std::memset(grey, 0xFF, static_cast<size_t>(bytesPerRow) * rows);
  // Factor 4 reads bytes as they lie; the others read words.
  const bool swap = RastCodePath() == 1 && factor != 4;
  const uint32_t was = bitmap->wordOrder;
  // converted records whether this call changed the order; only then is it changed back, before
  // the status is tested, so a failed kernel also leaves the bitmap as it came.
  const int converted = factor != 4 ? RastToAsmOrder(bitmap) : 0;
  const IpsStatus status =
      kernel(RastIpsContext(), grey, columns, rows, bytesPerRow,
             bitmap->bits + static_cast<size_t>(bitmap->marginTop - 32) * bitmap->stride +
                 (bitmap->marginLeft - 32) / 8,
             bitmap->stride, nullptr);
  if (converted) RastToCOrder(bitmap);
  bitmap->wordOrder = was;
  if (status != kIpsOk) {
    MemFree(grey);
    return kRastKernelFailed;
  }
  if (swap) IpsSwapRowBytes(RastIpsContext(), grey, bytesPerRow, rows);
  *pitch = bytesPerRow;
  *block = grey;
  *origin = grey + 32 * static_cast<size_t>(bytesPerRow) + 16;
  // The three results are set only on this path; 32 border columns at two pixels a byte make the
  // 16 bytes in origin.
  return 0;
}

int RastRunMapH(RastImage* bitmap, Pixmap* map) { return RunMap(bitmap, map, IpsRunMapH); }

// The arguments are checked here as well as in RunMap because the clearing already writes to the
// map.
int RastRunMapV(RastImage* bitmap, Pixmap* map) {
  // The vertical kernel counts on from the map row above the image: it must be 0.
  if (!RunMapArgumentsOk(bitmap, map)) return kIpsBadArgument;
  uint8_t* above =
      static_cast<uint8_t*>(map->data) + static_cast<size_t>(map->margin - 1) * map->stride + map->margin;
  // Rounded up to whole 4-byte words because elements lie at x XOR 3: with width 5, element 4 is
  // at byte 7, so 8 bytes are cleared.
  std::memset(above, 0, (map->width + 3) & ~3);
  return RunMap(bitmap, map, IpsRunMapV);
}

int GreyCompareToRast(const Pixmap* a, const Pixmap* b, int32_t factorA, int32_t factorB, RastImage* bitmap) {
  // Map b and the bitmap must match map a's size, since the one width and height passed to the
  // kernel serve all three.
  if (!bitmap || !RastHasFrame(bitmap) || !IsFramedByteMap(a) || !IsFramedByteMap(b) ||
      b->width != a->width || b->height != a->height || bitmap->width != a->width ||
      bitmap->height != a->height)
    return kIpsBadArgument;
  RastWordOrderScope order(bitmap);
  return IpsGreyCompare(RastIpsContext(), FrameCorner(a), a->stride, factorA, FrameCorner(b), b->stride,
                        factorB, a->width + 2 * kIpsFrame, a->height + 2 * kIpsFrame, 8,
                        RastFrameCorner(bitmap), bitmap->stride);
}

}  // namespace tvk
