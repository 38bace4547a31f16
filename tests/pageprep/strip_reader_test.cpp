// The strip reader against a naive scan of the zones' rectangles: every
// black run (white in a zone read inverted) of every row, clipped to the
// zone, zone after zone in their order, type-18 zones never walked; an
// empty free list consumes nothing; no zone ends at once.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "core/regions.h"
#include "pageprep/strip_reader.h"
#include "records/span_pool.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int32_t kWidth = 301, kRows = 120, kStride = 40;

using testzones::AddZone;

using Span = std::tuple<int, int, int, int>;  // zone, row, first, last

class StripReader : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    std::mt19937 rng(3);
    std::bernoulli_distribution black(0.45);
    for (int32_t y = 0; y < kRows; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        if (black(rng))
          bits_[static_cast<size_t>(y) * kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    page_ = PrepPageImage{bits_.data(), kWidth, kRows, kStride, 300, 300, false, bits_.size(), 0};
    PageFrameSet(kWidth, kRows);
    ASSERT_NE(SpanPoolAlloc(), nullptr);
  }
  void TearDown() override {
    StripBufferFree();
    SpanPoolFree();
    StartedEngineTest::TearDown();
  }
  bool Bit(int32_t x, int32_t y) const {
    return (bits_[static_cast<size_t>(y) * kStride + x / 8] >> (7 - x % 8)) & 1;
  }
  // The runs of one colour of the zone's rectangle, row by row.
  void Naive(int zone, RectI16 r, bool colour, std::vector<Span>* out) const {
    for (int32_t y = r.top; y <= std::min<int32_t>(r.bottom, kRows - 1); ++y)
      for (int32_t x = r.left; x <= std::min<int32_t>(r.right, kWidth - 1); ++x) {
        if (Bit(x, y) != colour) continue;
        const int32_t start = x;
        while (x + 1 <= std::min<int32_t>(r.right, kWidth - 1) && Bit(x + 1, y) == colour) ++x;
        out->emplace_back(zone, y, start, x);
      }
  }
  std::vector<Span> ReadAll() {
    std::vector<Span> got;
    RowSpan* span = nullptr;
    int zone = 0, r = 0;
    while ((r = StripReadNext(&span, &zone)) == 0) {
      got.emplace_back(zone, span->row, span->first, span->last);
      RowSpanRelease(span);
    }
    EXPECT_EQ(r, -6);
    EXPECT_EQ(StripReadState(), 0);
    return got;
  }
  std::vector<uint8_t> bits_ = std::vector<uint8_t>(static_cast<size_t>(kRows) * kStride, 0);
  PrepPageImage page_{};
};

TEST_F(StripReader, ZonesYieldTheirRunsInOrderAndInvertedZonesTheirWhiteRuns) {
  const RectI16 a{10, 5, 140, 60}, b{150, 0, 320, 119}, hidden{0, 70, 100, 110}, c{20, 80, 90, 100};
  const int second = AddZone(b, 2, 0, 1);  // read inverted, reaching past the page's right edge
  const int first = AddZone(a, 1, 0, 0);
  AddZone(hidden, 3, kRegionTypeProtected, 0);
  const int third = AddZone(c, 4, 0, 0);
  std::vector<Span> want;
  Naive(first, a, true, &want);
  Naive(second, b, false, &want);
  Naive(third, c, true, &want);

  StripIter list{};
  StripIterList(1, &list);
  ASSERT_EQ(StripReadStart(&page_, &list), 0);
  EXPECT_EQ(StripReadState(), 2);
  EXPECT_EQ(ReadAll(), want);

  // One region once, through its own iterator.
  std::vector<Span> one;
  Naive(third, c, true, &one);
  StripIter only{};
  StripIterRegion(&only, third);
  ASSERT_EQ(StripReadStart(&page_, &only), 0);
  EXPECT_EQ(ReadAll(), one);
}

TEST_F(StripReader, EmptyFreeListConsumesNothingAndNoZoneEndsAtOnce) {
  const RectI16 a{0, 0, 50, 3};
  const int zone = AddZone(a, 1, 0, 0);
  std::vector<Span> want;
  Naive(zone, a, true, &want);
  StripIter list{};
  StripIterList(1, &list);
  ASSERT_EQ(StripReadStart(&page_, &list), 0);
  std::vector<RowSpan*> taken;
  for (RowSpan* s = RowSpanTake(); s; s = RowSpanTake()) taken.push_back(s);
  RowSpan* span = nullptr;
  int z = 0;
  EXPECT_EQ(StripReadNext(&span, &z), -1);
  EXPECT_EQ(StripReadNext(&span, &z), -1);
  for (RowSpan* s : taken) RowSpanRelease(s);
  EXPECT_EQ(ReadAll(), want) << "the first run is still delivered";

  StripIter none{};
  StripIterList(0, &none);
  ASSERT_EQ(StripReadStart(&page_, &none), 0);
  EXPECT_EQ(StripReadNext(&span, &z), -6);
  EXPECT_EQ(StripReadStart(nullptr, &none), -12);
}

}  // namespace
}  // namespace tvk
