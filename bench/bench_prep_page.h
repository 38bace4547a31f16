// The 300-dpi benchmark page as page preparation takes it: byte-order rows
// with 32 blank rows above and below, and the page view over them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/bench_ips_page.h"
#include "pageprep/pageprep_services.h"
#include "records/span_part.h"

namespace tvk::bench {

struct PrepBenchPage {
  int32_t stride = (BenchPage::kWidth + 31) / 32 * 4;
  std::vector<uint8_t> store =
      std::vector<uint8_t>(static_cast<size_t>(stride) * (BenchPage::kHeight + 64), 0);
  PrepPageImage image{};
  PrepBenchPage() {
    const std::vector<uint8_t> page = MakeByteOrderPage(stride);
    std::copy(page.begin(), page.end(), store.begin() + 32 * stride);
    image = {store.data() + 32 * stride,
             BenchPage::kWidth,
             BenchPage::kHeight,
             stride,
             300,
             300,
             false,
             static_cast<size_t>(stride) * BenchPage::kHeight,
             stride};
  }
  // The page as the image span supplier reads it: one bitmap part.
  SpanPart BitmapPart() const {
    SpanPart part{};
    part.kind = kSpanPartBitmap;
    part.data = image.bits;
    part.dataEnd = image.bits + image.capacity;
    part.rows = image.rows;
    part.bytesPerRow = image.bytesPerRow;
    part.width = image.width;
    return part;
  }
};

}  // namespace tvk::bench
