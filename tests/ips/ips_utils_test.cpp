// Fixed-point sine and arctangent against the standard library, and
// clearing the bits after the last pixel of each row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tvk/ipslib.h"

namespace tvk {
namespace {

// Angles are counted in units of 16384 to the half turn, so 8192 is a quarter turn and 32768 a
// full one. Both sweeps below use this factor to convert to and from radians.
constexpr double kUnitsPerRadian = 16384.0 / M_PI;

TEST(IpsSinFx, StatedValues) {
  // Sines are scaled so that 1.0 is 32768. The peaks miss it by one, and 24576 and -8192, the same
  // direction, differ by two, so callers can't assume equal results for equivalent angles.
  struct Case {
    int32_t angle, want;
  } cases[] = {{0, 0}, {8192, 32769}, {24576, -32767}, {-8192, -32769}, {16384, 0}};
  for (const auto& c : cases) {
    int32_t r = 12345;
    ASSERT_EQ(IpsSinFx(nullptr, c.angle, &r), kIpsOk);
    EXPECT_EQ(r, c.want) << "angle " << c.angle;
  }
  int32_t r = 77;
  EXPECT_EQ(IpsSinFx(nullptr, 32769, &r), kIpsBadArgument);
  EXPECT_EQ(IpsSinFx(nullptr, -32769, &r), kIpsBadArgument);
  EXPECT_EQ(r, 77) << "result untouched on error";
}

TEST(IpsSinFx, WithinTwoUnitsOfTheSineEverywhere) {
  // Both ends are accepted input, so the range spans two full turns.
  for (int32_t a = -32768; a <= 32768; ++a) {
    int32_t r = 0;
    ASSERT_EQ(IpsSinFx(nullptr, a, &r), kIpsOk);
    ASSERT_LE(std::fabs(r - 32768.0 * std::sin(a / kUnitsPerRadian)), 2.0) << "angle " << a;
  }
}

TEST(IpsAtan2Fx, StatedValuesAndErrors) {
  struct Case {
    int32_t x, y, want;
  } cases[] = {{1000, 0, 0}, {0, 1000, 8192}, {-1000, 0, 16384}, {1000, 1000, 4096}};
  for (const auto& c : cases) {
    int32_t r = 0;
    ASSERT_EQ(IpsAtan2Fx(nullptr, c.x, c.y, &r), kIpsOk);
    EXPECT_EQ(r, c.want) << c.x << "," << c.y;
  }
  int32_t r = 5;
  EXPECT_EQ(IpsAtan2Fx(nullptr, 0, 0, &r), kIpsBadArgument);
  EXPECT_EQ(r, 0);
  // An out-of-range coordinate stores 32769, an angle IpsSinFx refuses, whereas the undefined
  // direction 0,0 stores 0.
  EXPECT_EQ(IpsAtan2Fx(nullptr, 32768, 1, &r), kIpsBadArgument);
  EXPECT_EQ(r, 32769);
  EXPECT_EQ(IpsAtan2Fx(nullptr, 1, -40000, &r), kIpsBadArgument);
  EXPECT_EQ(r, 32769);
}

TEST(IpsAtan2Fx, WithinTwoUnitsOfTheAngleEverywhere) {
  // From -32767 these steps skip zero on both axes (x goes from -70 to 103, y from -6 to 175), so
  // the refused 0,0 never comes up.
  for (int32_t x = -32767; x <= 32767; x += 173) {
    for (int32_t y = -32767; y <= 32767; y += 181) {
      int32_t r = 0;
      ASSERT_EQ(IpsAtan2Fx(nullptr, x, y, &r), kIpsOk);
      double diff = r - std::atan2(y, x) * kUnitsPerRadian;
      // Near the negative x axis, r = 16383 against an exact -16383.5 differs by 32766.5, which
      // wraps to -1.5.
      if (diff > 16384) diff -= 32768;  // the half-turn seam
      if (diff < -16384) diff += 32768;
      ASSERT_LE(std::fabs(diff), 2.0) << x << "," << y;
    }
  }
}

TEST(IpsClearRowTails, KeepsOnlyPixelsOfEachRow) {
  struct Case {
    const char* why;
    int32_t width, depth;
    uint32_t word1;  // word 1 of each row afterwards; the last pixel lies in word 1
  } cases[] = {
      {"width 32 fills its word", 32, 1, 0xFFFFFFFF},
      {"width 33 keeps the top bit of word 1", 33, 1, 0x80000000},
      {"depth 2, 21 pixels keep 10 bits of word 1", 21, 2, 0xFFC00000},
      {"depth 8, 6 pixels keep 2 bytes of word 1", 6, 8, 0xFFFF0000},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> rows(3 * 3, 0xFFFFFFFF);  // three rows of three words
    // The stride of 12 is in bytes. At depth 2, 21 pixels take 42 bits, leaving 10 in word 1.
    ASSERT_EQ(IpsClearRowTails(nullptr, rows.data(), c.width, 3, 12, c.depth), kIpsOk);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(rows[r * 3], 0xFFFFFFFFu) << c.why;
      EXPECT_EQ(rows[r * 3 + 1], c.word1) << c.why;
      EXPECT_EQ(rows[r * 3 + 2], 0xFFFFFFFFu) << c.why << ": words after the last pixel's stay";
    }
  }
  std::vector<uint32_t> row(2, 0xFFFFFFFF);
  // Width 33 at depth 16 would overrun this 8-byte row, so the depth must be refused before
  // anything is written.
  EXPECT_EQ(IpsClearRowTails(nullptr, row.data(), 33, 1, 8, 16), kIpsBadArgument);
  EXPECT_EQ(row[1], 0xFFFFFFFF);
}

}  // namespace
}  // namespace tvk
