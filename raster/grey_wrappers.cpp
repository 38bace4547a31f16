// Grey reduction wrapper (see grey_wrappers.h).
#include "raster/grey_wrappers.h"

#include <cstring>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "tvk/ipsgrey.h"

namespace tvk {

int RastReduceToGrey(RastImage* bitmap, int32_t* pitch, uint8_t** block, uint8_t** origin,
                     int32_t factor) {
  using Kernel = decltype(&IpsReduceToGrey2);
  const Kernel kernel = factor == 2   ? IpsReduceToGrey2
                        : factor == 4 ? IpsReduceToGrey4
                        : factor == 8 ? IpsReduceToGrey8
                                      : nullptr;
  if (!kernel || bitmap->marginTop < 32 || bitmap->marginLeft < 32 || bitmap->marginRight < 32 ||
      bitmap->marginBottom < 32)
    return -1;
  const int32_t columns = ((bitmap->width + 31) & ~31) / factor + 64;
  const int32_t rows = bitmap->height / factor + 64;
  const int32_t bytesPerRow = (columns / 2 + 3) & ~3;
  auto* grey = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(bytesPerRow) * rows));
  if (!grey) return -2;
  std::memset(grey, 0xFF, static_cast<size_t>(bytesPerRow) * rows);
  // Factor 4 reads bytes as they lie; the others read words.
  const bool swap = RastCodePath() == 1 && factor != 4;
  const uint32_t was = bitmap->wordOrder;
  const int converted = factor != 4 ? RastToAsmOrder(bitmap) : 0;
  const IpsStatus status = kernel(RastIpsContext(), grey, columns, rows, bytesPerRow,
                                  bitmap->bits + static_cast<size_t>(bitmap->marginTop - 32) * bitmap->stride +
                                      (bitmap->marginLeft - 32) / 8,
                                  bitmap->stride, nullptr);
  if (converted) RastToCOrder(bitmap);
  bitmap->wordOrder = was;
  if (status != kIpsOk) {
    MemFree(grey);
    return -8;
  }
  if (swap) IpsSwapRowBytes(RastIpsContext(), grey, bytesPerRow, rows);
  *pitch = bytesPerRow;
  *block = grey;
  *origin = grey + 32 * static_cast<size_t>(bytesPerRow) + 16;
  return 0;
}

}  // namespace tvk
