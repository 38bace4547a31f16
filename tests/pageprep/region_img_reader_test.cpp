// A region's zone-image reader against a naive drawing of the region: the
// rows of its box carry the page's pixels inside its rectangles and are
// blank elsewhere, through the fill and through the raw-bits coder.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/regions.h"
#include "core/streams.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/region_img_reader.h"
#include "raster/img_encode.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

// A row of 203 pixels needs 26 bytes; the stride of 28 leaves padding after it, so a reader that
// confuses row bytes with stride fails the comparison.
constexpr int32_t kWidth = 203, kRows = 90, kStride = 28;

class RegionImgReaderTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    // The fixed seed repeats the same page on each run, and random pixels make a shift of even one
    // bit show up in the comparison.
    std::mt19937 rng(5);
    std::bernoulli_distribution black(0.5);
    for (int32_t y = 0; y < kRows; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        if (black(rng))
          bits_[static_cast<size_t>(y) * kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    PagePrepPageStart(PrepPageImage{bits_.data(), kWidth, kRows, kStride, 300, 300, false, bits_.size(), 0});
    PageFrameSet(kWidth, kRows);
  }
  // A rectangle-list region with the given rectangles and properties.
  int AddRegion(const std::vector<RectI16>& rects, std::vector<PropRecord> props) {
    // Each rectangle becomes two points, its top-left and bottom-right corners, both inclusive,
    // and box grows to their union: {13, 5, 120, 30} and {13, 31, 57, 70} give four points and the
    // box {13, 5, 120, 70}. rects must not be empty, since rects[0] seeds the box.
    std::vector<PointI16> points;
    RectI16 box = rects[0];
    for (const RectI16& r : rects) {
      points.push_back({r.left, r.top});
      points.push_back({r.right, r.bottom});
      box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
             std::max(box.bottom, r.bottom)};
    }
    PointList outline{static_cast<int32_t>(points.size()), box, points.data()};
    props.push_back({kRpKind, kRegionKindUserZone, 0, nullptr});
    props.push_back({kRpShapeKind, 2, 0, nullptr});
    return RegionPropsSet(kRegionNew, static_cast<int>(props.size()), props.data(), &outline);
  }
  bool PageBit(int32_t x, int32_t y) const {
    return (bits_[static_cast<size_t>(y) * kStride + x / 8] >> (7 - x % 8)) & 1;
  }
  // The region's box rows drawn naively, row bytes (box width + 7) / 8.
  std::vector<uint8_t> Naive(const std::vector<RectI16>& rects, RectI16 box) const {
    // Both box edges are inclusive, hence the + 1: 13 .. 120 is 108 pixels, or 14 bytes a row.
    const int32_t w = box.right - box.left + 1, rowBytes = (w + 7) / 8;
    std::vector<uint8_t> out(static_cast<size_t>(rowBytes) * (box.bottom - box.top + 1), 0);
    for (int32_t y = box.top; y <= box.bottom; ++y)
      for (int32_t x = box.left; x <= box.right; ++x) {
        bool in = false;
        // A pixel covered by two rectangles is still drawn once. Output bits count from the box's
        // left edge, so page pixel 13 becomes the top bit of byte 0.
        for (const RectI16& r : rects) in |= x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
        if (in && PageBit(x, y))
          out[static_cast<size_t>(y - box.top) * rowBytes + (x - box.left) / 8] |=
              static_cast<uint8_t>(0x80 >> ((x - box.left) % 8));
      }
    return out;
  }
  std::vector<uint8_t> bits_ = std::vector<uint8_t>(static_cast<size_t>(kStride) * kRows, 0);
};

// An L-shaped region at odd bit offsets, the box running past the page's
// right edge; filled in strips of 7 rows.
TEST_F(RegionImgReaderTest, FillDeliversThePagePixelsInsideTheRegion) {
  const std::vector<RectI16> rects = {{13, 5, 120, 30}, {13, 31, 57, 70}};
  const int region = AddRegion(rects, {{kRpRowsPerStrip, 7, 0, nullptr}});
  ASSERT_GT(region, 0);
  ASSERT_EQ(ZoneImgReaderAttach(region), 0);
  ZoneImgReader* reader = RegionImgReaderGet(region);
  ASSERT_NE(reader, nullptr);
  const RectI16 box{13, 5, 120, 70};
  ASSERT_EQ(reader->srcWidth, 108);
  ASSERT_EQ(reader->srcHeight, 66);
  const std::vector<uint8_t> want = Naive(rects, box);
  std::vector<uint8_t> got;
  reader->fillRow = 0;
  // 66 rows take ten strips, nine of 7 rows and one of 3. The limit of 20 ends the loop if fillRow
  // stops advancing.
  for (int strips = 0; strips < 20 && reader->fillRow < reader->srcHeight; ++strips) {
    reader->fillRows = 7;
    ZoneImgReaderFill(reader);
    got.insert(got.end(), reader->stripStart, reader->stripEnd);
  }
  // Vector equality also compares length, so the last strip has to end after 3 rows: 66 rows of 14
  // bytes are 924 bytes.
  EXPECT_EQ(got, want);
  RegionDeleteTree(region);  // the reader goes with the region
}

TEST_F(RegionImgReaderTest, RawBitsCoderReadsTheRegion) {
  // The lower rectangle starts at x = 100, in the middle of a byte, so rows 11 to 89 mix blank
  // bits and page bits within one byte.
  const std::vector<RectI16> rects = {{0, 0, 202, 10}, {100, 11, 202, 89}};
  const int region = AddRegion(rects, {{kRpScaleA, kCmprsRawBytes, 0, nullptr}});
  ASSERT_EQ(ZoneImgReaderAttach(region), 0);
  ZoneImgReader* reader = RegionImgReaderGet(region);
  MemoryStream sink;
  sink.Setup(nullptr, 0, 0, 1 << 12);
  // Writing and draining alternate until the coder reports nothing waiting. A negative result also
  // ends the loop and is left to the comparison below, which sees the missing bytes.
  for (int32_t waiting = CmprsWriteImage(reader); waiting > 0; waiting = CmprsWriteImage(reader))
    ASSERT_EQ(CmprsDrain(reader, waiting, &sink.Callbacks()), waiting);
  const std::vector<uint8_t> want = Naive(rects, {0, 0, 202, 89});
  EXPECT_EQ(std::vector<uint8_t>(sink.ReadPosition(), sink.DataEnd()), want);
}

TEST_F(RegionImgReaderTest, RefusedRegions) {
  EXPECT_EQ(ZoneImgReaderAttach(2400), -1000) << "no such region";
  // The page is 203 by 90, so a box starting at (300, 200) misses it entirely.
  const int outside = AddRegion({{300, 200, 340, 260}}, {});
  EXPECT_EQ(ZoneImgReaderAttach(outside), -1000) << "no box on the page";
  const int refused =
      AddRegion({{0, 0, 50, 50}}, {{kRpScaleA, kCmprsT6, 0, nullptr}, {kRpScale, 8, 0, nullptr}});
  EXPECT_EQ(ZoneImgReaderAttach(refused), -130) << "the coder has no 8-bit T.6";
  EXPECT_EQ(RegionImgReaderGet(refused), nullptr);
}

}  // namespace
}  // namespace tvk
