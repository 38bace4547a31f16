// The quarter turn copies the page into a framed bitmap, turns it with the
// raster layer's kernel into a second one and writes the turned rows back
// into the page buffer at their new stride; the half turn works in place.
#include "pageprep/page_turn.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "core/progress.h"
#include "core/state_vars.h"
#include "pageprep/ink_count.h"
#include "pageprep/prep_flags.h"
#include "raster/rast_image.h"
#include "raster/rast_stats.h"

namespace tvk {
namespace {

constexpr RastMargins kTurnFrame{32, 32, 32, 32};
constexpr int32_t kRowGranule = 32;
// Leaves room for the 32-pixel frame on both sides, so a framed bitmap side stays within 65535.
constexpr int32_t kMaxSide = 65535 - 64;

// Rounding up to 32 rows makes the height a valid row width after a quarter turn: 3301 rows become
// 3328, which gives a stride of 416 bytes, a multiple of 4.
int32_t RoundedRows(const PrepPageImage& page) {
  return (page.rows + kRowGranule - 1) / kRowGranule * kRowGranule;
}

size_t Bytes(int32_t stride, int32_t rows) { return static_cast<size_t>(stride) * static_cast<size_t>(rows); }

// Each byte value with its bit order mirrored, so 0x01 maps to 0x80 and 0x03 to 0xC0.
constexpr std::array<uint8_t, 256> kBitReversed = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    int r = 0;
    for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
    t[v] = static_cast<uint8_t>(r);
  }
  return t;
}();

// The page's rows and record are written only once the turned bitmap exists, so running out of
// memory in either bitmap leaves the image as it was. The height must already be a multiple of 32.
int QuarterTurn(PrepPageImage& page, bool clockwise, int32_t height) {
  const int32_t width = page.bytesPerRow * 8;
  RastImage* source = RastCreate(width, height, kTurnFrame);
  if (!source) return kPrepNoMemory;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(RastImageStart(source, y), page.bits + Bytes(page.bytesPerRow, y), page.bytesPerRow);
  ProgressEvent(kEvWorkTick);
  RastImage* turned = clockwise ? RastRotate90Cw(source, nullptr) : RastRotate90Ccw(source, nullptr);
  RastFree(&source);
  if (!turned) return kPrepNoMemory;
  const int32_t stride = height / 8;
  for (int32_t y = 0; y < width; ++y)
    std::memcpy(page.bits + Bytes(stride, y), RastImageStart(turned, y), static_cast<size_t>(stride));
  RastFree(&turned);
  ProgressEvent(kEvWorkTick);
  page.rows = width;
  page.width = height;
  page.bytesPerRow = stride;
  std::swap(page.xResolution, page.yResolution);
  return kPrepOk;
}

}  // namespace

int PageRotateOrtho(PrepPageImage& page, uint32_t flags) {
  const uint32_t turn = flags & kPrepTurnBits;
  if (page.inParts) return kPrepPageUnfit;
  if (!std::has_single_bit(turn)) return kPrepUnsupported;
  const int32_t height = RoundedRows(page);
  const bool quarter = turn != kPrepTurnHalf;
  // This one check also covers the quarter turn: width and height trade places, so the turned
  // image fills the same number of bytes.
  if (Bytes(page.bytesPerRow, height) > page.capacity) return kPrepPageUnfit;
  if (quarter && (height / 8 > page.marginStride || height > kMaxSide || page.bytesPerRow * 8 > kMaxSide))
    return kPrepPageUnfit;
  // The rows added by rounding become part of the image, so they are cleared first. After a
  // clockwise turn of 3301 rows they are the 27 leftmost columns.
  std::memset(page.bits + Bytes(page.bytesPerRow, page.rows), 0, Bytes(page.bytesPerRow, height - page.rows));
  if (!quarter) {
    // The turn runs on a copy of the record with the rounded height; the caller's record changes
    // only after success.
    PrepPageImage whole = page;
    whole.rows = height;
    if (int r = PageRotate180(whole); r != kPrepOk) return r;
    page.rows = height;
    page.width = page.bytesPerRow * 8;
    return kPrepOk;
  }
  return QuarterTurn(page, turn == kPrepTurnQuarterA, height);
}

int PageRotate180(const PrepPageImage& page) {
  ProgressEvent(kEvWorkTick);
  std::vector<uint8_t> row(static_cast<size_t>(page.bytesPerRow));
  auto reverse = [&](uint8_t* r) {
    std::reverse(r, r + page.bytesPerRow);
    for (int32_t i = 0; i < page.bytesPerRow; ++i) r[i] = kBitReversed[r[i]];
  };
  // Rows are swapped from both ends inwards. With an odd row count the two pointers meet on the
  // middle row, which is mirrored once and not swapped.
  for (int32_t top = 0, bottom = page.rows - 1; top <= bottom; ++top, --bottom) {
    uint8_t* a = page.bits + Bytes(page.bytesPerRow, top);
    uint8_t* b = page.bits + Bytes(page.bytesPerRow, bottom);
    std::memcpy(row.data(), a, row.size());
    reverse(row.data());
    if (a != b) {
      std::memcpy(a, b, row.size());
      reverse(a);
      std::memcpy(b, row.data(), row.size());
    } else {
      std::memcpy(a, row.data(), row.size());
    }
  }
  ProgressEvent(kEvWorkTick);
  return kPrepOk;
}

// Doubling the count avoids rounding and makes the test strict: of 25 pixels, 13 black ones are
// dark and 12 are not. Exactly half, or an empty page, is not dark.
int PageDarkTest(const PrepPageImage& page, bool* dark) {
  const uint64_t black = InkCount(page.bits, Bytes(page.bytesPerRow, page.rows));
  *dark = 2 * black > static_cast<uint64_t>(page.width) * static_cast<uint64_t>(page.rows);
  StateVarSet(kStateDarkPage, *dark ? 1 : 0);
  return kPrepOk;
}

}  // namespace tvk
