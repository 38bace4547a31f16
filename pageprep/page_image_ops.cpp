// The page doublings and the mask XOR.
#include "pageprep/page_image_ops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tvk {
namespace {

// Byte b with every bit doubled, most significant bit first.
constexpr std::array<uint16_t, 256> kBitDoubling = [] {
  std::array<uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      if (b & (0x80 >> i)) t[b] |= static_cast<uint16_t>(0xC000 >> (2 * i));
  return t;
}();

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

// row[0 .. n) ^= with[0 .. n), eight bytes at a time.
void RowXor(uint8_t* __restrict row, const uint8_t* __restrict with, int32_t n) {
  int32_t b = 0;
  for (; b + 8 <= n; b += 8) {
    uint64_t a, c;
    std::memcpy(&a, row + b, 8);
    std::memcpy(&c, with + b, 8);
    a ^= c;
    std::memcpy(row + b, &a, 8);
  }
  for (; b < n; ++b) row[b] ^= with[b];
}

bool MaskBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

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
    for (int32_t b = bytes - 1; b >= 0; --b) {
      const uint16_t d = kBitDoubling[row[b]];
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
  for (int32_t y = 0; y < rows; ++y) {
    if (y == 0 || (y >> ys) != ((y - 1) >> ys)) {
      std::fill(scaled.begin(), scaled.end(), 0);
      const uint8_t* m = RastImageStart(mask, y >> ys);
      for (int32_t mx = 0; mx < mask->width;) {
        if ((mx & 7) == 0 && m[mx >> 3] == 0) {
          mx += 8;
          continue;
        }
        if (!MaskBit(m, mx)) {
          ++mx;
          continue;
        }
        int32_t end = mx;
        while (end + 1 < mask->width && ((end + 1) & 7) == 0 && end + 8 < mask->width &&
               m[(end + 1) >> 3] == 0xFF)
          end += 8;
        while (end + 1 < mask->width && MaskBit(m, end + 1)) ++end;
        const int64_t x0 = static_cast<int64_t>(mx) << xs;
        const int64_t x1 = std::min<int64_t>((static_cast<int64_t>(end + 1) << xs) - 1, page.width - 1);
        if (x0 <= x1) XorSpan(scaled.data(), static_cast<int32_t>(x0), static_cast<int32_t>(x1));
        mx = end + 1;
      }
    }
    RowXor(RowOf(page, y), scaled.data(), bytes);
  }
}

}  // namespace tvk
