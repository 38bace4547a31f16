// The span suppliers: the image extractor against a naive scan of each row
// (widths off the byte grid, runs across whole bytes, several runs in one
// byte, origins, more runs than one fill), the statuses at the part's end
// and with an empty free list, and the packed triples.
#include <gtest/gtest.h>

#include <vector>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "recog/span_suppliers.h"
#include "records/span_pool.h"
#include "tests/frags/frag_images.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using fragtest::BitImage;
using fragtest::SpanRun;

// Draws spans from whichever supplier FragSourceSelect picked for a SpanPart and compares their
// rows and pixel ranges with an expected list. A test builds the part, selects its source and then
// usually calls Drain, which asks the chosen supplier for spans until a status other than
// kSpanDelivered comes back. Selection therefore has to precede Drain. The span pool is shared
// state: its free count shows whether a supplier still holds spans of an unfinished part.
class SpanSuppliers : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
    // asked for here before the pool is allocated.
    if (HasFatalFailure()) return;
    ASSERT_NE(SpanPoolAlloc(), nullptr);
  }
  void TearDown() override {
    // Spans still waiting in a supplier belong to the pool, so they are given up while the pool
    // exists.
    SpanPendingFree();
    SpanPoolFree();
    StartedEngineTest::TearDown();
  }
  // Every span the chosen supplier gives (each released at once) and the
  // status that ended them.
  static std::vector<SpanRun> Drain(SpanPart* part, int* end) {
    std::vector<SpanRun> got;
    RowSpan* span = nullptr;
    uint16_t zone = 0;
    // The loop condition also stores the status, so the one that ends the loop reaches the caller
    // through end.
    while ((*end = SpanSupplierChosen()(&span, &zone, part)) == kSpanDelivered) {
      got.emplace_back(span->row, span->first, span->last);
      // A span's link combines its two neighbours by exclusive or; 0 here means the span was
      // detached from its chain before delivery.
      EXPECT_EQ(span->link, 0u);
      EXPECT_EQ(zone, 1);
      RowSpanRelease(span);
    }
    return got;
  }
};

TEST_F(SpanSuppliers, ImageRunsEqualANaiveScanOfEveryRow) {
  struct Case {
    int32_t width, rows;
    double density;
    int32_t x, y;
  };
  // Widths 8 and 64 fill their last byte, the others leave it partly used: 203 is 25 whole bytes
  // and 3 pixels. The width also seeds the random image, which keeps a failure repeatable.
  for (const Case& c :
       {Case{1, 5, 0.5, 0, 0}, Case{7, 9, 0.6, 3, 2}, Case{8, 9, 0.7, 0, 0}, Case{9, 12, 0.5, 0, 0},
        Case{61, 40, 0.45, 100, 7}, Case{64, 30, 0.9, 0, 0}, Case{203, 120, 0.5, 5, 5}}) {
    const BitImage image = fragtest::RandomImage(c.width, c.rows, c.density, static_cast<unsigned>(c.width));
    SpanPart part = fragtest::ImagePart(image, c.x, c.y);
    ASSERT_EQ(FragSourceSelect(&part, nullptr, nullptr), 0);
    int end = 0;
    EXPECT_EQ(Drain(&part, &end), fragtest::NaiveRuns(image, c.x, c.y)) << "width " << c.width;
    EXPECT_EQ(end, kSpanInputEnd);
    EXPECT_EQ(part.readerState, kSpanPartExhausted);
  }
  EXPECT_EQ(RowSpanFreeCount(), SpanPoolState().spanCount) << "every span came back";
}

TEST_F(SpanSuppliers, HandPlacedRunsEndAtTheWidthAndSplitInsideOneByte) {
  BitImage image(21, 3);
  image.Fill(2, 0, 20, 0);                // across whole bytes to the last pixel of a width off the byte grid
  image.bits[image.Index(0, 1)] = 0xA9;   // 1010 1001: three runs in one byte
  image.bits[image.Index(20, 2)] = 0x0F;  // pixels 20 to 23: only 20 lies inside the width
  SpanPart part = fragtest::ImagePart(image);
  ASSERT_EQ(FragSourceSelect(&part, nullptr, nullptr), 0);
  int end = 0;
  // The highest bit is the leftmost pixel, so 0xA9 sets pixels 0, 2, 4 and 7. No two of them
  // touch, and each becomes a run of its own.
  EXPECT_EQ(Drain(&part, &end),
            (std::vector<SpanRun>{{0, 2, 20}, {1, 0, 0}, {1, 2, 2}, {1, 4, 4}, {1, 7, 7}, {2, 20, 20}}));
}

TEST_F(SpanSuppliers, MoreRunsThanOneFillComeInOrder) {
  // With N for kSpanExtractBatch the row is 4N + 5 pixels wide, and setting every second pixel
  // gives 2N + 3 runs of one pixel, more than two batches.
  BitImage image(4 * kSpanExtractBatch + 5, 2);
  for (int32_t x = 0; x < image.width; x += 2) image.Set(x, 1);
  SpanPart part = fragtest::ImagePart(image);
  ASSERT_EQ(FragSourceSelect(&part, nullptr, nullptr), 0);
  int end = 0;
  EXPECT_EQ(Drain(&part, &end), fragtest::NaiveRuns(image));
}

TEST_F(SpanSuppliers, AnEmptyPartEndsAtOnceAndMorePartsOnlyWhileAcquiring) {
  BitImage image(16, 0);
  for (const bool acquired : {false, true}) {
    SpanPart part = fragtest::ImagePart(image);
    part.moreParts = 1;
    // Both rounds keep moreParts at 1, so the sign of the state word alone decides between the end
    // of the part and the end of the input.
    StateVarSet(kStateWordVar,
                acquired ? static_cast<int32_t>(kStImageAcquired) : -static_cast<int32_t>(kStImageAcquired));
    ASSERT_EQ(FragSourceSelect(&part, nullptr, nullptr), 0);
    int end = 0;
    EXPECT_TRUE(Drain(&part, &end).empty());
    EXPECT_EQ(end, acquired ? kSpanInputEnd : kSpanPartEnd);
  }
}

TEST_F(SpanSuppliers, AnEmptyFreeListIsReportedAndConsumesNothing) {
  BitImage image(16, 1);
  image.Fill(1, 0, 3, 0);
  SpanPart part = fragtest::ImagePart(image);
  ASSERT_EQ(FragSourceSelect(&part, nullptr, nullptr), 0);
  RowSpan* tail = nullptr;
  // The whole free list is taken away by hand. Counting it also finds its tail, which is needed to
  // give the chain back in one piece, and the free count is lowered by the same number so that it
  // agrees with the empty list.
  RowSpan* head = RowSpanFreeHead();
  const int32_t n = RowSpanChainCount(head, &tail);
  RowSpanSetFreeHead(nullptr);
  RowSpanFreeCountSub(n);
  RowSpan* span = nullptr;
  uint16_t zone = 0;
  EXPECT_EQ(SpanSupplyBitmap(&span, &zone, &part), kSpanFreeEmpty);
  RowSpanReleaseChain(head, tail);
  int end = 0;
  // The run from 1 to 3 still arrives, which shows that the failed call did not move past it.
  EXPECT_EQ(Drain(&part, &end), (std::vector<SpanRun>{{0, 1, 3}}));
}

TEST_F(SpanSuppliers, PackedTriplesAreReadUpToTheirEnd) {
  const uint8_t bytes[] = {4, 10, 200, 5, 0, 255, 9, 9};  // the last two bytes are no whole triple
  for (const int32_t more : {0, 1}) {
    SpanPart part{};
    part.kind = kSpanPartPacked;
    // Reading starts at cursor, so it has to be set along with data. Each triple is row, first
    // pixel, last pixel: 4, 10, 200 is row 4 from 10 to 200.
    part.data = part.cursor = bytes;
    part.dataEnd = bytes + sizeof(bytes);
    part.moreParts = more;
    ASSERT_EQ(FragSourceSelect(&part, nullptr, nullptr), 0);
    int end = 0;
    EXPECT_EQ(Drain(&part, &end), (std::vector<SpanRun>{{4, 10, 200}, {5, 0, 255}}));
    EXPECT_EQ(end, more ? kSpanPartEnd : kSpanInputEnd);
  }
  SpanPart refused{};
  refused.kind = kSpanPartPacked;
  refused.altSource = 1;
  EXPECT_EQ(FragSourceSelect(&refused, nullptr, nullptr), kErrNoSpanSource);
  // Only the kind changes here; altSource is still 1 from the refusal before.
  refused.kind = 5;
  EXPECT_EQ(FragSourceSelect(&refused, nullptr, nullptr), kErrNoSpanSource);
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

TEST_F(SpanSuppliers, APartLeftMidwayGivesItsPendingSpansBackToTheNext) {
  const BitImage image = fragtest::RandomImage(200, 50, 0.5, 9);
  SpanPart first = fragtest::ImagePart(image);
  ASSERT_EQ(FragSourceSelect(&first, nullptr, nullptr), 0);
  RowSpan* span = nullptr;
  uint16_t zone = 0;
  ASSERT_EQ(SpanSupplyBitmap(&span, &zone, &first), kSpanDelivered);
  RowSpanRelease(span);
  // The delivered span is already back, so a count below the total can only come from spans the
  // supplier keeps for later calls.
  EXPECT_LT(RowSpanFreeCount(), SpanPoolState().spanCount) << "the rest of the fill waits";
  // The second part starts at row 100 while the first ends at row 49, so a span left over from the
  // first would show up as a wrong row.
  SpanPart second = fragtest::ImagePart(image, 0, 100);
  ASSERT_EQ(FragSourceSelect(&second, nullptr, nullptr), 0);
  EXPECT_EQ(RowSpanFreeCount(), SpanPoolState().spanCount);
  int end = 0;
  EXPECT_EQ(Drain(&second, &end), fragtest::NaiveRuns(image, 0, 100)) << "the new part from its start";
}

}  // namespace
}  // namespace tvk
