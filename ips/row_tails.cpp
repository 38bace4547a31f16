// Clearing the bits after the last pixel of each row, so that kernels which
// work on whole words see white beyond the image's width.
#include "ips/ips_words.h"
#include "tvk/ipslib.h"

namespace tvk {

IpsStatus IpsClearRowTails(IpsContext*, void* bits, int32_t width, int32_t rows, int32_t stride,
                           int32_t depth) {
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return kIpsBadArgument;
  if (width < 1 || rows < 1) return kIpsOk;
  if (!bits) return kIpsBadArgument;
  const int perWord = 32 / depth;
  const int64_t word = (int64_t{width} - 1) / perWord;
  const int used = ((width - 1) % perWord + 1) * depth;
  if (used == 32) return kIpsOk;
  const uint32_t mask = ips::HighBits(used);
  auto* row = static_cast<uint8_t*>(bits) + word * 4;
  for (int32_t r = 0; r < rows; ++r, row += stride) {
    const uint32_t w = ips::Load32(row);
    if (w & ~mask) ips::Store32(row, w & mask);
  }
  return kIpsOk;
}

}  // namespace tvk
