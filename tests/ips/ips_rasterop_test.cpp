// The raster-operation blitter against the naive per-pixel reference: all
// sixteen truth tables, both clipping modes, every depth, random phases,
// widths and rectangles, plus the stated edge cases. Source buffers are
// exactly as large as their rows, so a read past a rectangle's words at a
// buffer edge shows up under AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

using testbench::NaiveRasterOp;

// Runs each blit twice on equal copies of a destination, through IpsRasterOp and NaiveRasterOp,
// and requires the same status and bytes. Buffer holds packed pixels in rows of whole 32-bit
// words, and ExpectSameAsReference does the comparing for the random test and the table of edge
// cases. The remaining checks call the kernel directly and compare with literal results or a
// second blit. Coordinates count from an image origin that may lie inside its buffer, at (dox,
// doy) or (sox, soy). Bit 0 of the code picks clipping against both images (0) or only the cut
// before the destination buffer (1).
struct Buffer {
  int32_t width, height, depth, stride;
  std::vector<uint8_t> bytes;
  // Rows round up to whole words: w 41 at d 1 gives (41 + 31) / 32 * 4 = 8 bytes, or 12 with one
  // extra word. The bytes start as zero.
  Buffer(int32_t w, int32_t h, int32_t d, int32_t extraWords = 0)
      : width(w),
        height(h),
        depth(d),
        stride(static_cast<int32_t>((int64_t{w} * d + 31) / 32 * 4 + 4 * extraWords)),
        bytes(static_cast<size_t>(stride) * h) {}
  void Randomise(std::mt19937& rng) {
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  }
};

// Runs the kernel and the reference on copies of dest; both must agree.
void ExpectSameAsReference(const Buffer& dest, const Buffer* src, int32_t dw, int32_t dh, int32_t dox,
                           int32_t doy, int32_t x, int32_t y, int32_t w, int32_t h, int32_t code, int32_t sw,
                           int32_t sh, int32_t sx, int32_t sy, int32_t sox, int32_t soy,
                           const std::string& what) {
  // Whole buffers are compared, so a stray write into row padding or beside the rectangle fails
  // too.
  Buffer a = dest, b = dest;
  const uint8_t* s = src ? src->bytes.data() : nullptr;
  const int32_t ss = src ? src->stride : 0;
  // The source depth passed is the destination's, even without a source, so mismatched depths are
  // tested only by the direct calls in StatedEdgeCases.
  const IpsStatus got = IpsRasterOp(nullptr, a.bytes.data(), dw, dh, dox, doy, x, y, w, h, dest.depth,
                                    dest.stride, code, s, sw, sh, sx, sy, sox, soy, dest.depth, ss);
  const IpsStatus want = NaiveRasterOp(b.bytes.data(), dw, dh, dox, doy, x, y, w, h, dest.depth, dest.stride,
                                       code, s, sw, sh, sx, sy, sox, soy, ss);
  ASSERT_EQ(got, want) << what;
  ASSERT_EQ(a.bytes, b.bytes) << what;
}

// The fixed seed draws the same cases on every run, so the iteration number in a failure message
// is enough to find its case again. An added or removed rng call changes the cases after it.
TEST(IpsRasterOp, AllTablesAtRandomPhasesAgreeWithReference) {
  std::mt19937 rng(42);
  const int depths[] = {1, 1, 1, 2, 4, 8, 16};
  for (int iter = 0; iter < 3000; ++iter) {
    const int d = depths[rng() % 7];
    // Keeps rows near 200 bits at each depth: up to 202 pixels at depth 1, 14 at depth 16.
    const int32_t maxPix = 200 / d + 2;
    const bool clipBoth = rng() % 2 == 0;
    const int t = static_cast<int>(rng() % 16);
    const bool hasSource = rng() % 5 != 0;
    // The truth table sits in bits 1 to 4, so table 12 in cut mode is 12 << 1 | 1 = 25.
    int32_t code = t << 1 | (clipBoth ? 0 : 1);
    // Bits from 5 up are varied only when there is no source; codes 17 and 49 in StatedEdgeCases
    // show bit 5 changing the result there.
    if (!hasSource && rng() % 2) code |= 1 << (5 + rng() % 20);

    const int32_t dox = static_cast<int32_t>(rng() % 40 / d), doy = static_cast<int32_t>(rng() % 3);
    const int32_t sox = static_cast<int32_t>(rng() % 40 / d), soy = static_cast<int32_t>(rng() % 3);
    const int32_t dw = 1 + static_cast<int32_t>(rng() % maxPix), dh = 1 + static_cast<int32_t>(rng() % 7);
    const int32_t sw = 1 + static_cast<int32_t>(rng() % maxPix), sh = 1 + static_cast<int32_t>(rng() % 7);
    Buffer dest(dox + dw, doy + dh, d, static_cast<int32_t>(rng() % 2));
    Buffer src(sox + sw, soy + sh, d);
    dest.Randomise(rng);
    src.Randomise(rng);
    int32_t x, y, w, h, sx, sy;
    if (clipBoth) {
      // Anything goes: the blit clips against both images.
      x = static_cast<int32_t>(rng() % (dw + 20)) - 10;
      y = static_cast<int32_t>(rng() % (dh + 4)) - 2;
      sx = static_cast<int32_t>(rng() % (sw + 20)) - 10;
      sy = static_cast<int32_t>(rng() % (sh + 4)) - 2;
      w = static_cast<int32_t>(rng() % (maxPix + 10));
      h = static_cast<int32_t>(rng() % 9);
    } else {
      // Only the cut before the destination buffer is made: keep the rest
      // inside both buffers, often flush with their ends and starts.
      const int32_t cutX = rng() % 3 == 0 ? static_cast<int32_t>(rng() % 6) : 0;
      const int32_t cutY = rng() % 4 == 0 ? 1 : 0;
      // Room counts whole buffer rows, including the part before the origin. Since w ends up in
      // 1..room, the remainders taken below have a divisor of at least 1.
      const int32_t room = std::min(dox + dw, sox + sw);
      w = 1 + static_cast<int32_t>(rng() % room);
      h = 1 + static_cast<int32_t>(rng() % std::min(doy + dh, soy + sh));
      const bool flushEnd = rng() % 3 == 0, flushStart = rng() % 3 == 0;
      const int32_t dxBuf = flushEnd ? dox + dw - w : static_cast<int32_t>(rng() % (dox + dw - w + 1));
      int32_t sxBuf = flushEnd ? sox + sw - w : static_cast<int32_t>(rng() % (sox + sw - w + 1));
      // The start wins over the end for the source, so a rectangle may touch the destination's
      // right edge while reading from source column 0.
      if (flushStart) sxBuf = 0;
      const int32_t dyBuf = static_cast<int32_t>(rng() % (doy + dh - h + 1));
      const int32_t syBuf = flushStart ? 0 : static_cast<int32_t>(rng() % (soy + sh - h + 1));
      x = dxBuf - dox;
      y = dyBuf - doy;
      sx = sxBuf - sox;
      sy = syBuf - soy;
      // The rectangle grows left only from buffer column 0, where the cut takes off exactly what
      // was added. With dox 5, sox 2, sxBuf 4, w 10 and cutX 3, the call gets x -8, sx -1, w 13,
      // and the cut restores x -5, sx 2, w 10.
      if (cutX > 0 && dxBuf == 0) {
        x -= cutX;
        sx -= cutX;
        w += cutX;
      }
      if (cutY > 0 && dyBuf == 0) {
        y -= 1;
        sy -= 1;
        h += 1;
      }
    }
    ExpectSameAsReference(dest, hasSource ? &src : nullptr, dw, dh, dox, doy, x, y, w, h, code, sw, sh, sx,
                          sy, sox, soy,
                          "iter " + std::to_string(iter) + " depth " + std::to_string(d) + " table " +
                              std::to_string(t) + (clipBoth ? " clip" : " cut"));
  }
}

TEST(IpsRasterOp, StatedEdgeCases) {
  std::mt19937 rng(3);
  Buffer dest(96, 4, 1), src(96, 4, 1);
  dest.Randomise(rng);
  src.Randomise(rng);
  const auto* s = src.bytes.data();
  struct Case {
    const char* why;
    int32_t x, w, code;
    bool source;
  } cases[] = {
      {"width 0 draws nothing", 5, 0, 25, true},
      {"x -10 width 5 in clip mode 0: width -5", -10, 5, 24, true},
      {"wholly right of the destination", 100, 10, 24, true},
      {"table 10 leaves the destination", 3, 50, 21, true},
      {"table 10 without source", 3, 50, 21, false},
      {"AND without source clears", 3, 50, 17, false},
      {"AND with bit 5 keeps", 3, 50, 49, false},
      {"NOT S without source sets", 3, 50, 7, false},
      {"one pixel in mid-word", 45, 1, 25, true},
      {"cut mode: x -3 draws from column 0", -3, 40, 25, true},
  };
  // Each case covers rows 1 and 2 only, so rows 0 and 3 must stay as they were.
  for (const auto& c : cases)
    ExpectSameAsReference(dest, c.source ? &src : nullptr, 96, 4, 0, 0, c.x, 1, c.w, 2, c.code, 96, 4, 7, 1,
                          0, 0, c.why);

  // The status cases the reference sees the same way, spelled out.
  Buffer a = dest;
  EXPECT_EQ(IpsRasterOp(nullptr, a.bytes.data(), 96, 4, 0, 0, -10, 0, 5, 1, 1, a.stride, 24, s, 96, 4, 0, 0,
                        0, 0, 1, src.stride),
            kIpsBadArgument);
  EXPECT_EQ(IpsRasterOp(nullptr, a.bytes.data(), 96, 4, 0, 0, 0, 0, 0, 1, 4, a.stride, 24, s, 96, 4, 0, 0, 0,
                        0, 8, src.stride),
            kIpsBadDepth)
      << "depth mismatch is reported before anything else, even for width 0";
  EXPECT_EQ(IpsRasterOp(nullptr, a.bytes.data(), 96, 4, 0, 0, 0, 0, 5, 1, 3, a.stride, 1, nullptr, 0, 0, 0, 0,
                        0, 0, 0, 0),
            kIpsBadDepth);
  // None of the three refused calls may have touched the destination.
  EXPECT_EQ(a.bytes, dest.bytes);

  // A one-pixel rectangle changes exactly that bit.
  Buffer one(64, 1, 1);
  // Code 31 is table 15 in cut mode, so the image sizes of 0 do not clip the pixel away.
  ASSERT_EQ(IpsRasterOp(nullptr, one.bytes.data(), 0, 0, 0, 0, 45, 0, 1, 1, 1, one.stride, 31, nullptr, 0, 0,
                        0, 0, 0, 0, 0, 0),
            kIpsOk);
  uint32_t w1;
  std::memcpy(&w1, one.bytes.data() + 4, 4);
  // Column 45 is pixel 13 of the second word, hence the 4-byte offset. The leftmost pixel is the
  // top bit, so bit 31 - 13 = 18 is set.
  EXPECT_EQ(w1, 1u << (31 - 13));
}

// From column 0 the 150 columns fill 4 words and 22 bits; from column 31 they take 1 bit, 4 words
// and 21 bits, so five source words must feed six destination words.
TEST(IpsRasterOp, PhaseDifferenceOf31GivesTheSamePixelsAsEqualPhases) {
  std::mt19937 rng(9);
  Buffer src(200, 3, 1), equal(200, 3, 1);
  src.Randomise(rng);
  // Copy columns 0..149 to column 0 (same phase) and to column 31 (phase difference 31).
  ASSERT_EQ(IpsRasterOp(nullptr, equal.bytes.data(), 0, 0, 0, 0, 0, 0, 150, 3, 1, equal.stride, 25,
                        src.bytes.data(), 0, 0, 0, 0, 0, 0, 1, src.stride),
            kIpsOk);
  Buffer shifted(200, 3, 1);
  ASSERT_EQ(IpsRasterOp(nullptr, shifted.bytes.data(), 0, 0, 0, 0, 31, 0, 150, 3, 1, shifted.stride, 25,
                        src.bytes.data(), 0, 0, 0, 0, 0, 0, 1, src.stride),
            kIpsOk);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 150; ++x)
      ASSERT_EQ(testbench::GetBits(equal.bytes.data(), equal.stride, y, x, 1),
                testbench::GetBits(shifted.bytes.data(), shifted.stride, y, x + 31, 1));
}

}  // namespace
}  // namespace tvk
