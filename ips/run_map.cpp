// Run-length maps of 1-bit images: every pixel gets a byte, the length of the
// horizontal (IpsRunMapH) or vertical (IpsRunMapV) black run holding it,
// capped at 255, and 0 when white. The horizontal map finds runs word by
// word with leading-zero counts; the vertical one counts down the rows in
// groups of four pixels and then copies each run's total back up.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "ips/ips_words.h"
#include "tvk/ipsgrey.h"

namespace tvk {

using ips::Load32;
using ips::Store32;

namespace {

constexpr uint32_t kMaxRun = 255;

// Elements [from, to) of a map row set to v; element i lies at byte i ^ 3,
// so whole groups of four are contiguous bytes.
void FillElements(uint8_t* mapRow, int32_t from, int32_t to, uint8_t v) {
  int32_t i = from;
  for (; i < to && (i & 3) != 0; ++i) mapRow[i ^ 3] = v;
  const int32_t whole = (to - i) & ~3;
  if (whole > 0) {
    std::memset(mapRow + i, v, static_cast<size_t>(whole));
    i += whole;
  }
  for (; i < to; ++i) mapRow[i ^ 3] = v;
}

// First pixel at or after p (before end) whose bit equals `black`; end when none.
int32_t NextPixel(const uint8_t* row, int32_t p, int32_t end, bool black) {
  while (p < end) {
    uint32_t w = Load32(row + 4 * static_cast<size_t>(p / 32));
    if (!black) w = ~w;
    w &= ~0u >> (p % 32);
    if (w != 0) return std::min(end, p / 32 * 32 + std::countl_zero(w));
    p = (p / 32 + 1) * 32;
  }
  return end;
}

// The four elements of group g as a word, the first element in its top byte.
inline uint32_t LoadGroup(const uint8_t* mapRow, int32_t g) {
  return Load32(mapRow + 4 * static_cast<size_t>(g));
}
inline void StoreGroup(uint8_t* mapRow, int32_t g, uint32_t v) {
  Store32(mapRow + 4 * static_cast<size_t>(g), v);
}

// Nibble of four pixels -> four bytes of 0 or 255, the first pixel in the top byte.
constexpr uint32_t NibbleMask(uint32_t n) {
  return (n & 8 ? 0xFF000000u : 0u) | (n & 4 ? 0xFF0000u : 0u) | (n & 2 ? 0xFF00u : 0u) |
         (n & 1 ? 0xFFu : 0u);
}

// Adds 1 to each byte, keeping 255.
inline uint32_t IncrementBytes(uint32_t x) {
  const uint32_t full = x & (x << 1) & (x << 2) & (x << 3) & (x << 4) & (x << 5) & (x << 6) & (x << 7) &
                        0x80808080u;  // bytes equal to 255
  return x + 0x01010101u - (full >> 7);
}

// One row of the horizontal map, from the inner origins of source and map.
void IpsRunMapRowH(IpsContext*, const uint8_t* sourceRow, uint8_t* mapRow, int32_t width) {
  const int32_t end = (width + 31) / 32 * 32;
  int32_t written = 0;
  for (int32_t p = 0; p < end;) {
    const int32_t start = NextPixel(sourceRow, p, end, true);
    if (start == end) break;
    const int32_t stop = NextPixel(sourceRow, start, end, false);
    FillElements(mapRow, written, start, 0);
    FillElements(mapRow, start, stop, static_cast<uint8_t>(std::min<uint32_t>(stop - start, kMaxRun)));
    written = p = stop;
  }
  FillElements(mapRow, written, (width + 3) / 4 * 4, 0);
}

// Forward step of the vertical map: each black pixel gets the element above
// plus 1 (the row above the first inner row is the map frame, which holds 0).
void IpsRunMapRowDown(IpsContext*, const uint8_t* sourceRow, uint8_t* mapRow, int32_t mapPitch,
                      int32_t width) {
  static constexpr auto kMask = [] {
    std::array<uint32_t, 16> m{};
    for (uint32_t n = 0; n < 16; ++n) m[n] = NibbleMask(n);
    return m;
  }();
  const uint8_t* above = mapRow - mapPitch;
  const int32_t groups = (width + 3) / 4;
  for (int32_t g = 0; g < groups; ++g) {
    const uint32_t nibble = (Load32(sourceRow + 4 * static_cast<size_t>(g / 8)) >> (28 - 4 * (g % 8))) & 15;
    StoreGroup(mapRow, g, nibble == 0 ? 0u : IncrementBytes(LoadGroup(above, g)) & kMask[nibble]);
  }
}

// Backward step: where a pixel and the pixel below are black, the element
// takes the value of the element below.
void IpsRunMapRowUp(IpsContext*, const uint8_t* sourceRow, int32_t sourceStride, uint8_t* mapRow,
                    int32_t mapPitch, int32_t width) {
  const int32_t pixels = (width + 3) / 4 * 4;
  const uint8_t* below = mapRow + mapPitch;
  for (int32_t i = 0; 32 * i < pixels; ++i) {
    uint32_t both = Load32(sourceRow + 4 * static_cast<size_t>(i)) &
                    Load32(sourceRow + sourceStride + 4 * static_cast<size_t>(i));
    if (pixels - 32 * i < 32) both &= ips::HighBits(pixels - 32 * i);
    while (both != 0) {
      const int32_t e = 32 * i + std::countl_zero(both);
      mapRow[e ^ 3] = below[e ^ 3];
      both &= ~(0x80000000u >> (e % 32));
    }
  }
}

}  // namespace

IpsStatus IpsRunMapH(IpsContext* ctx, const void* source, int32_t sourceStride, int32_t width, int32_t height,
                     void* map, int32_t mapPitch) {
  const uint8_t* s =
      static_cast<const uint8_t*>(source) + static_cast<size_t>(kIpsFrame) * sourceStride + kIpsFrame / 8;
  uint8_t* m = static_cast<uint8_t*>(map) + static_cast<size_t>(kIpsFrame) * mapPitch + kIpsFrame;
  for (int32_t y = 0; y < height - 2 * kIpsFrame; ++y)
    IpsRunMapRowH(ctx, s + static_cast<ptrdiff_t>(y) * sourceStride, m + static_cast<ptrdiff_t>(y) * mapPitch,
                  width - 2 * kIpsFrame);
  return kIpsOk;
}

IpsStatus IpsRunMapV(IpsContext* ctx, const void* source, int32_t sourceStride, int32_t width, int32_t height,
                     void* map, int32_t mapPitch) {
  const uint8_t* s =
      static_cast<const uint8_t*>(source) + static_cast<size_t>(kIpsFrame) * sourceStride + kIpsFrame / 8;
  uint8_t* m = static_cast<uint8_t*>(map) + static_cast<size_t>(kIpsFrame) * mapPitch + kIpsFrame;
  const int32_t h = height - 2 * kIpsFrame, w = width - 2 * kIpsFrame;
  for (int32_t y = 0; y < h; ++y)
    IpsRunMapRowDown(ctx, s + static_cast<ptrdiff_t>(y) * sourceStride,
                     m + static_cast<ptrdiff_t>(y) * mapPitch, mapPitch, w);
  for (int32_t y = h - 2; y >= 0; --y)
    IpsRunMapRowUp(ctx, s + static_cast<ptrdiff_t>(y) * sourceStride, sourceStride,
                   m + static_cast<ptrdiff_t>(y) * mapPitch, mapPitch, w);
  return kIpsOk;
}

}  // namespace tvk
