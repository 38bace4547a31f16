// The page doublings and the mask XOR.
#include "pageprep/page_image_ops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tvk {
namespace {

// Byte b with every bit repeated 2^k times (k = 1 .. 3), most significant
// bit first, as 2^k bytes in a word's low end.
uint64_t BitsRepeated(uint8_t b, int k) {
  const int n = 1 << k;
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << n) | ((b >> (7 - i)) & 1 ? (uint64_t{1} << n) - 1 : 0);
  return v;
}
using RepeatTable = std::array<uint64_t, 256>;
const RepeatTable& RepeatTableFor(int k) {
  static const std::array<RepeatTable, 3> tables = [] {
    std::array<RepeatTable, 3> t{};
    for (int kk = 1; kk <= 3; ++kk)
      for (int b = 0; b < 256; ++b) t[kk - 1][b] = BitsRepeated(static_cast<uint8_t>(b), kk);
    return t;
  }();
  return tables[k - 1];
}

uint8_t* RowOf(const PrepPageImage& page, int32_t y) {
  return page.bits + static_cast<size_t>(y) * page.bytesPerRow;
}

// XORs pixels x0 .. x1 of the row.
void XorSpan(uint8_t* row, int32_t x0, int32_t x1) {
  const int32_t b0 = x0 >> 3, b1 = x1 >> 3;
  const auto head = static_cast<uint8_t>(0xFF >> (x0 & 7));
  const auto tail = static_cast<uint8_t>(0xFF << (7 - (x1 & 7)));
  if (b0 == b1) {
    row[b0] ^= head & tail;
    return;
  }
  row[b0] ^= head;
  for (int32_t b = b0 + 1; b < b1; ++b) row[b] ^= 0xFF;
  row[b1] ^= tail;
}

// row[0 .. n) ^= with[0 .. n), 32 bytes at a time.
void RowXor(uint8_t* __restrict row, const uint8_t* __restrict with, int32_t n) {
  int32_t b = 0;
  for (; b + 32 <= n; b += 32) {
    uint64_t a[4], c[4];
    std::memcpy(a, row + b, 32);
    std::memcpy(c, with + b, 32);
    for (int k = 0; k < 4; ++k) a[k] ^= c[k];
    std::memcpy(row + b, a, 32);
  }
  for (; b < n; ++b) row[b] ^= with[b];
}

bool MaskBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// True when none of the row's first width pixels is set.
bool RowIsBlank(const uint8_t* m, int32_t width) {
  const int32_t whole = width / 8;
  for (int32_t i = 0; i < whole; ++i)
    if (m[i]) return false;
  return !(width & 7) || !(m[whole] & static_cast<uint8_t>(0xFF << (8 - (width & 7))));
}

// The mask row's pixels (width of them) scaled up by 2^xs (1 .. 3) into
// out's bytes by table, a mask byte at a time.
void RowRepeated(const uint8_t* m, int32_t width, int32_t xs, uint8_t* out, int32_t bytes) {
  const RepeatTable& table = RepeatTableFor(xs);
  const int32_t n = 1 << xs;  // output bytes a mask byte
  const int32_t maskBytes = (width + 7) / 8;
  for (int32_t i = 0; i < maskBytes && i * n < bytes; ++i) {
    uint8_t b = m[i];
    if (i == maskBytes - 1 && (width & 7)) b &= static_cast<uint8_t>(0xFF << (8 - (width & 7)));
    if (!b) continue;
    const uint64_t v = table[b];
    if ((i + 1) * n <= bytes) {
      const uint64_t high = __builtin_bswap64(v << (64 - 8 * n));  // the n bytes, first byte first
      std::memcpy(out + i * n, &high, static_cast<size_t>(n));
      continue;
    }
    for (int32_t k = 0; i * n + k < bytes; ++k) out[i * n + k] = static_cast<uint8_t>(v >> (8 * (n - 1 - k)));
  }
}

// The mask row's runs scaled up by 2^xs into out (pixels past pageWidth
// dropped).
void RowScaled(const uint8_t* m, int32_t width, int32_t xs, int32_t pageWidth, uint8_t* out) {
  for (int32_t mx = 0; mx < width;) {
    if ((mx & 7) == 0 && m[mx >> 3] == 0) {
      mx += 8;
      continue;
    }
    if (!MaskBit(m, mx)) {
      ++mx;
      continue;
    }
    int32_t end = mx;
    while (end + 1 < width && ((end + 1) & 7) == 0 && end + 8 < width && m[(end + 1) >> 3] == 0xFF) end += 8;
    while (end + 1 < width && MaskBit(m, end + 1)) ++end;
    const int64_t x0 = static_cast<int64_t>(mx) << xs;
    const int64_t x1 = std::min<int64_t>((static_cast<int64_t>(end + 1) << xs) - 1, pageWidth - 1);
    if (x0 <= x1) XorSpan(out, static_cast<int32_t>(x0), static_cast<int32_t>(x1));
    mx = end + 1;
  }
}

}  // namespace

int PageDoubleHeight(PrepPageImage& page) {
  const size_t rowBytes = static_cast<size_t>(page.bytesPerRow);
  if (!page.bits || page.rows < 1 || 2 * static_cast<size_t>(page.rows) * rowBytes > page.capacity) return 0;
  for (int32_t y = page.rows - 1; y >= 0; --y) {
    std::memmove(RowOf(page, 2 * y + 1), RowOf(page, y), rowBytes);
    std::memmove(RowOf(page, 2 * y), RowOf(page, y), rowBytes);
  }
  page.rows *= 2;
  return 1;
}

int PageDoubleWidth(PrepPageImage& page) {
  if (!page.bits || page.width < 1 || 2 * static_cast<int64_t>(page.width) > 8 * int64_t{page.bytesPerRow})
    return 0;
  const int32_t bytes = (page.width + 7) / 8;
  const auto last = static_cast<uint8_t>(0xFF << ((8 - page.width % 8) % 8));
  for (int32_t y = 0; y < page.rows; ++y) {
    uint8_t* row = RowOf(page, y);
    row[bytes - 1] &= last;  // nothing beyond the width is doubled in
    const RepeatTable& doubled = RepeatTableFor(1);
    for (int32_t b = bytes - 1; b >= 0; --b) {
      const auto d = static_cast<uint16_t>(doubled[row[b]]);
      if (2 * b + 1 < page.bytesPerRow) row[2 * b + 1] = static_cast<uint8_t>(d);
      row[2 * b] = static_cast<uint8_t>(d >> 8);
    }
  }
  page.width *= 2;
  return 1;
}

void PageXorMask(const PrepPageImage& page, const RastImage* mask, int32_t xs, int32_t ys) {
  if (!page.bits || !mask || xs < 0 || ys < 0 || page.width < 1) return;
  const int32_t rows = std::min<int64_t>(page.rows, static_cast<int64_t>(mask->height) << ys);
  const int32_t bytes = (page.width + 7) / 8;
  // One mask row scaled to page width, XORed into its 2^ys page rows.
  std::vector<uint8_t> scaled(static_cast<size_t>(bytes));
  bool blank = true;  // the scaled row has no pixel: its page rows stay
  for (int32_t y = 0; y < rows; ++y) {
    if (y == 0 || (y >> ys) != ((y - 1) >> ys)) {
      std::fill(scaled.begin(), scaled.end(), 0);
      const uint8_t* m = RastImageStart(mask, y >> ys);
      if (xs >= 1 && xs <= 3) RowRepeated(m, mask->width, xs, scaled.data(), bytes);
      else RowScaled(m, mask->width, xs, page.width, scaled.data());
      // Nothing beyond the page's width is XORed in.
      if (page.width & 7) scaled[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - (page.width & 7)));
      blank = RowIsBlank(m, mask->width);
    }
    if (!blank) RowXor(RowOf(page, y), scaled.data(), bytes);
  }
}

}  // namespace tvk
