// A synthetic 300-dpi letter page for the imaging benchmarks: lines of
// glyph-like blobs in the imaging library's word order with a 32-pixel white
// frame, the same pixels in byte-order rows, and as a Leptonica image.
#pragma once

#include <leptonica/allheaders.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tvk/ipslib.h"

namespace tvk::bench {

struct BenchPage {
  static constexpr int32_t kWidth = 2550, kHeight = 3300, kFrame = 32;
  int32_t stride = static_cast<int32_t>((kWidth + 2 * kFrame + 63) / 64 * 8);
  std::vector<uint64_t> store =
      std::vector<uint64_t>(static_cast<size_t>(stride / 8) * (kHeight + 2 * kFrame));

  uint8_t* Bits() { return reinterpret_cast<uint8_t*>(store.data()); }
  uint8_t* Row(int32_t y) { return Bits() + static_cast<size_t>(y + kFrame) * stride; }
  void Set(int32_t x, int32_t y) {
    const int32_t c = x + kFrame;
    uint32_t w;
    std::memcpy(&w, Row(y) + (c / 32) * 4, 4);
    w |= 0x80000000u >> (c % 32);
    std::memcpy(Row(y) + (c / 32) * 4, &w, 4);
  }
};

// Text-like content on a letter page at 300 dpi: 5 x 7 random glyph patterns
// scaled by 4, in words and lines; set(x, y) is called for every black pixel.
template <typename SetPixel>
void DrawTextLikePage(SetPixel&& set) {
  std::mt19937 rng(2024);
  for (int32_t base = 150; base + 40 < BenchPage::kHeight - 150; base += 50) {
    for (int32_t x = 150; x + 24 < BenchPage::kWidth - 150;) {
      const uint64_t glyph = (uint64_t{rng()} << 32 | rng()) & ((uint64_t{1} << 35) - 1);
      for (int gy = 0; gy < 7; ++gy)
        for (int gx = 0; gx < 5; ++gx)
          if ((glyph >> (gy * 5 + gx)) & 1)
            for (int sy = 0; sy < 4; ++sy)
              for (int sx = 0; sx < 4; ++sx) set(x + gx * 4 + sx, base + gy * 4 + sy);
      x += rng() % 6 == 0 ? 48 : 24;
    }
  }
}

// The same page in rows at rest in byte order (first pixel in the top bit).
inline std::vector<uint8_t> MakeByteOrderPage(int32_t stride) {
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * BenchPage::kHeight, 0);
  DrawTextLikePage([&](int32_t x, int32_t y) {
    bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  });
  return bits;
}

inline BenchPage MakeBenchPage() {
  BenchPage page;
  DrawTextLikePage([&](int32_t x, int32_t y) { page.Set(x, y); });
  return page;
}

// A context whose allocation entries are the C heap's (null entries).
inline IpsContext HeapContext() {
  IpsContext ctx;
  IpsContextInit(&ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, 0, 0, 0, nullptr, nullptr, sizeof ctx);
  return ctx;
}

// The inner page as a Leptonica 1-bit image (its rows use the same word layout).
inline PIX* ToLeptonica(BenchPage& page) {
  PIX* pix = pixCreate(BenchPage::kWidth, BenchPage::kHeight, 1);
  const l_int32 wpl = pixGetWpl(pix);
  l_uint32* data = pixGetData(pix);
  for (int32_t y = 0; y < BenchPage::kHeight; ++y)
    std::memcpy(data + static_cast<size_t>(y) * wpl, page.Row(y) + BenchPage::kFrame / 8, 4 * wpl);
  return pix;
}

}  // namespace tvk::bench
