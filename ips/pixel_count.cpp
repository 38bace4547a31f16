// Measuring kernels of the imaging library: set-bit counts of a rectangle
// and run-length histograms along rows and along columns.
//
// Counting looks whole bytes up in a 256-entry population table and skips
// white words. The histograms first copy the sampled pixels into work lines
// (a row, or a pixel column transposed eight rows at a time with an 8 x 8 bit
// transpose), then walk each line run by run, skipping whole 64-pixel words
// of one colour with a leading-zero count, so no pixel is visited singly.
#include <algorithm>
#include <array>
#include <cstring>

#include "ips/ips_words.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using ips::Load32;

constexpr std::array<uint8_t, 256> kPopTable = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(__builtin_popcount(v));
  return t;
}();

inline int64_t PopWord(uint32_t w) {
  return kPopTable[w & 0xFF] + kPopTable[(w >> 8) & 0xFF] + kPopTable[(w >> 16) & 0xFF] + kPopTable[w >> 24];
}

// Set bits of words [0, n) of a row: bytes looked up straight from memory,
// 64-bit white stretches skipped, two accumulators to overlap the lookups.
int64_t PopWords(const uint8_t* p, int64_t n) {
  int64_t a = 0, b = 0, k = 0;
  for (; k + 2 <= n; k += 2, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if (v == 0) continue;
    a += kPopTable[p[0]] + kPopTable[p[1]] + kPopTable[p[2]] + kPopTable[p[3]];
    b += kPopTable[p[4]] + kPopTable[p[5]] + kPopTable[p[6]] + kPopTable[p[7]];
  }
  if (k < n) a += PopWord(Load32(p));
  return a + b;
}

// Work lines: pixel i of a line in byte i / 8, bit 7 - i % 8; lines are whole
// 64-bit words, the pixels after the line's end clear.
inline uint64_t LoadLineWord(const uint8_t* line, int64_t index) {
  uint64_t v;
  std::memcpy(&v, line + 8 * index, 8);
  return __builtin_bswap64(v);
}

// First position in [pos, n) holding colour c, or n.
int64_t NextOfColour(const uint8_t* line, int64_t pos, int64_t n, bool c) {
  while (pos < n) {
    const int64_t k = pos >> 6;
    uint64_t v = LoadLineWord(line, k);
    if (!c) v = ~v;
    v &= ~uint64_t{0} >> (pos & 63);
    if (v != 0) return std::min(n, (k << 6) + __builtin_clzll(v));
    pos = (k + 1) << 6;
  }
  return n;
}

struct HistAdder {
  uint32_t* histogram;
  int64_t length;
  bool fold;
  bool weight;

  void Add(int64_t run) const {
    const uint32_t v = weight ? static_cast<uint32_t>(run) : 1u;
    if (run < length) histogram[run] += v;
    else if (fold) histogram[length - 1] += v;
  }
};

// Counts the runs of one line of n pixels into the histogram.
void ScanLine(const uint8_t* line, int64_t n, int mode, bool edge, const HistAdder& out) {
  if (mode == 2) {
    // Spacings between consecutive black-run starts; the pixel before the
    // line counts as black, so a run at position 0 starts nothing.
    int64_t previous = -1;
    for (int64_t pos = 0;;) {
      const int64_t s = NextOfColour(line, pos, n, true);
      if (s >= n) break;
      if (s > 0) {
        if (previous >= 0) out.Add(s - previous);
        previous = s;
      }
      pos = NextOfColour(line, s, n, false);
    }
    return;
  }
  const bool c = mode == 1;
  for (int64_t pos = 0;;) {
    const int64_t s = NextOfColour(line, pos, n, c);
    if (s >= n) break;
    const int64_t e = NextOfColour(line, s, n, !c);
    if (edge || (s > 0 && e < n)) out.Add(e - s);
    pos = e;
  }
}

// Copies bit columns [x, x + w) of a row into a work line.
void ExtractRow(const uint8_t* row, int64_t x, int64_t w, uint8_t* line) {
  const int64_t first = x >> 5, last = (x + w - 1) >> 5;
  const int phase = static_cast<int>(x & 31);
  const int64_t outWords = (w + 31) >> 5;
  for (int64_t i = 0; i < outWords; ++i) {
    const int64_t k = first + i;
    uint32_t v = Load32(row + 4 * k) << phase;
    if (phase != 0 && k + 1 <= last) v |= Load32(row + 4 * k + 4) >> (32 - phase);
    if (i == outWords - 1 && (w & 31) != 0) v &= ips::HighBits(static_cast<int>(w & 31));
    ips::Store32(line + 4 * i, __builtin_bswap32(v));
  }
}

// Transposes an 8 x 8 bit matrix held one row per byte, row 0 in the top byte.
inline uint64_t Transpose8(uint64_t v) {
  uint64_t t = (v ^ (v >> 7)) & 0x00AA00AA00AA00AAull;
  v ^= t ^ (t << 7);
  t = (v ^ (v >> 14)) & 0x0000CCCC0000CCCCull;
  v ^= t ^ (t << 14);
  t = (v ^ (v >> 28)) & 0x00000000F0F0F0F0ull;
  v ^= t ^ (t << 28);
  return v;
}

IpsStatus CheckHistArgs(IpsContext* ctx, const void* bits, const uint32_t* histogram, int32_t histLength,
                        int32_t step, int32_t mode, int32_t edge) {
  if (mode < 0 || mode > 2 || (mode == 2 && edge != 0)) return kIpsBadArgument;
  if (!ctx) return kIpsNoMemory;
  if (!bits || !histogram || histLength < 1 || step < 1) return kIpsBadArgument;
  return kIpsOk;
}

int64_t LineBytes(int64_t n) { return ((n + 63) >> 6) * 8; }

}  // namespace

IpsStatus IpsCountPixels(IpsContext*, const void* bits, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t bitsPerPixel, int32_t stride, int64_t* count) {
  if (!count || bitsPerPixel < 1) return kIpsBadArgument;
  *count = 0;
  if (w < 1 || h < 1) return kIpsOk;
  if (!bits) return kIpsBadArgument;
  const int64_t b0 = int64_t{x} * bitsPerPixel, b1 = (int64_t{x} + w) * bitsPerPixel - 1;
  const int64_t first = b0 >> 5, last = b1 >> 5;
  const uint32_t headMask = ~0u >> (b0 & 31);
  const uint32_t tailMask = ips::HighBits(static_cast<int>((b1 & 31) + 1));
  const auto* row = static_cast<const uint8_t*>(bits) + int64_t{y} * stride + first * 4;
  int64_t total = 0;
  for (int32_t j = 0; j < h; ++j, row += stride) {
    if (first == last) {
      total += PopWord(Load32(row) & headMask & tailMask);
      continue;
    }
    total += PopWord(Load32(row) & headMask);
    total += PopWords(row + 4, last - first - 1);
    total += PopWord(Load32(row + 4 * (last - first)) & tailMask);
  }
  *count = total;
  return kIpsOk;
}

IpsStatus IpsRunHistH(IpsContext* ctx, const void* bits, int32_t stride, int32_t x, int32_t y, int32_t w,
                      int32_t h, uint32_t* histogram, int32_t histLength, int32_t rowStep, int32_t colourMode,
                      int32_t edgeFlag, int32_t foldFlag, int32_t weightFlag) {
  if (IpsStatus s = CheckHistArgs(ctx, bits, histogram, histLength, rowStep, colourMode, edgeFlag);
      s != kIpsOk)
    return s;
  if (w < 1 || h < 1) return kIpsOk;
  auto* line = static_cast<uint8_t*>(ips::CtxCalloc(ctx, static_cast<size_t>(LineBytes(w)), 1));
  if (!line) return ips::Fail(ctx, "pixel_count", __LINE__, kIpsNoMemory);
  const HistAdder out{histogram, histLength, foldFlag != 0, weightFlag != 0};
  const auto* base = static_cast<const uint8_t*>(bits);
  for (int64_t j = y; j < int64_t{y} + h; j += rowStep) {
    ExtractRow(base + j * stride, x, w, line);
    ScanLine(line, w, colourMode, edgeFlag != 0, out);
  }
  ips::CtxFree(ctx, line);
  return kIpsOk;
}

IpsStatus IpsRunHistV(IpsContext* ctx, const void* bits, int32_t stride, int32_t x, int32_t y, int32_t w,
                      int32_t h, uint32_t* histogram, int32_t histLength, int32_t columnStep,
                      int32_t colourMode, int32_t edgeFlag, int32_t foldFlag, int32_t weightFlag) {
  if (IpsStatus s = CheckHistArgs(ctx, bits, histogram, histLength, columnStep, colourMode, edgeFlag);
      s != kIpsOk)
    return s;
  if (w < 1 || h < 1) return kIpsOk;
  // Sampled byte columns: every step-th from the one holding column x to the
  // one holding column x + w - 1; each keeps its pixel columns inside the rectangle.
  const int64_t firstByte = int64_t{x} >> 3, lastByte = (int64_t{x} + w - 1) >> 3;
  const int64_t sampled = (lastByte - firstByte) / columnStep + 1;
  const int64_t lineBytes = LineBytes(h);
  auto* lines = static_cast<uint8_t*>(ips::CtxCalloc(ctx, static_cast<size_t>(sampled * 8 * lineBytes), 1));
  if (!lines) return ips::Fail(ctx, "pixel_count", __LINE__, kIpsNoMemory);

  // Byte column b of a row is byte b ^ 3 in memory (little-endian words,
  // first pixel in the most significant byte).
  const auto* base = static_cast<const uint8_t*>(bits) + int64_t{y} * stride;
  for (int64_t g = 0; g * 8 < h; ++g) {
    const int rowsHere = static_cast<int>(std::min<int64_t>(8, h - g * 8));
    const uint8_t* rows = base + g * 8 * stride;
    for (int64_t i = 0; i < sampled; ++i) {
      const int64_t b = firstByte + i * columnStep;
      uint64_t m = 0;
      for (int r = 0; r < rowsHere; ++r) m |= uint64_t{rows[r * stride + (b ^ 3)]} << (56 - 8 * r);
      m = Transpose8(m);
      uint8_t* col = lines + i * 8 * lineBytes + g;
      for (int c = 0; c < 8; ++c) col[c * lineBytes] = static_cast<uint8_t>(m >> (56 - 8 * c));
    }
  }

  const HistAdder out{histogram, histLength, foldFlag != 0, weightFlag != 0};
  for (int64_t i = 0; i < sampled; ++i) {
    const int64_t b = firstByte + i * columnStep;
    for (int c = 0; c < 8; ++c) {
      const int64_t column = b * 8 + c;
      if (column < x || column >= int64_t{x} + w) continue;
      ScanLine(lines + (i * 8 + c) * lineBytes, h, colourMode, edgeFlag != 0, out);
    }
  }
  ips::CtxFree(ctx, lines);
  return kIpsOk;
}

}  // namespace tvk
