// The fragment stream against a naive labelling of the same pixels (4- and
// 8-connected, random pages of several densities), and the cases the
// labelling does not decide: loops counted from their split, cut pieces of
// tall components, zone changes, minimum sizes and the pending top.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/prop_tables.h"
#include "core/steps/engine_steps.h"
#include "core/strip_iter.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/strip_reader.h"
#include "recog/span_suppliers.h"
#include "records/frag_status_bits.h"
#include "records/frag_stream.h"
#include "records/line_seg_limits.h"
#include "records/span_pool.h"
#include "tests/frags/frag_images.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using fragtest::BitImage;
using fragtest::SpanRun;

// One fragment as Read saw it. The record is copied before the fragment is freed, so its numbers
// stay valid, but its span pointers must not be followed afterwards; runs holds the values
// instead.
struct Got {
  std::vector<SpanRun> runs;  // in chain order
  Fragment record;
};

// Spans handed out in a fixed order with their zones (the packed and image
// suppliers know only one zone).
struct ListedSpans {
  std::vector<std::pair<uint16_t, SpanRun>> spans;
  size_t next = 0;
};
// The supplier's arguments have no room for a context, so the list is global. A test assigns a
// fresh one before reading, which also rewinds next.
ListedSpans g_listed;

// Delivers the next listed run in a span taken from the pool. The end is tested before a span is
// taken, so reaching it costs none, and an empty pool leaves next where it is, so the same run is
// tried again on the following call.
int SupplyListed(RowSpan** span, uint16_t* zone, SpanPart*) {
  if (g_listed.next == g_listed.spans.size()) return kSpanInputEnd;
  RowSpan* s = RowSpanTake();
  if (!s) return kSpanFreeEmpty;
  const auto& [z, run] = g_listed.spans[g_listed.next++];
  s->row = static_cast<int16_t>(std::get<0>(run));
  s->first = static_cast<int16_t>(std::get<1>(run));
  s->last = static_cast<int16_t>(std::get<2>(run));
  *span = s;
  *zone = z;
  return kSpanDelivered;
}

// Gives each test a started engine, a span pool and a four-connected stream. A test usually calls
// Start for its mode and limits, then ReadImage, or Read with a supplier of its own.
class FragStreamTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before the pool is touched.
    if (HasFatalFailure()) return;
    ASSERT_NE(SpanPoolAlloc(), nullptr);
    FragSetResolution(300, 300);
    FragStreamInit(&stream_, 0);
  }
  // Undoes SetUp backwards: spans still held by the stream or pending are released before the pool
  // they come from, and the engine goes last.
  void TearDown() override {
    StripBufferFree();
    FragStreamFreeFront(&stream_);
    SpanPendingFree();
    SpanPoolFree();
    StartedEngineTest::TearDown();
  }
  // Every fragment until a status other than a zone change; the statuses
  // in *codes.
  std::vector<Got> Read(SpanSupplier supplier, SpanPart* part, std::vector<int>* codes = nullptr) {
    std::vector<Got> got;
    for (;;) {
      Fragment* f = nullptr;
      const int16_t code = FragStreamNext(&f, stream_now_, supplier, part);
      if (code != 0) {
        EXPECT_EQ(f, nullptr);
        if (codes) codes->push_back(code);
        // A zone change is a status between fragments, not an end: the following calls bring the
        // new zone's fragments.
        if (code == kFragStreamZoneChange) continue;
        break;
      }
      Got g{{}, *f};
      const RowSpan* prev = nullptr;
      for (const RowSpan* s = f->firstSpan; s;) {
        g.runs.emplace_back(s->row, s->first, s->last);
        // The step needs the span before s as well as s itself, so next is fetched before prev
        // moves on, and prev trails by exactly one. After the loop prev is the last span visited,
        // which is why it can be checked against lastSpan.
        const RowSpan* next = RowSpanStep(s, prev);
        prev = s, s = next;
      }
      EXPECT_EQ(prev, f->lastSpan);
      got.push_back(g);
      FragmentFree(f);
    }
    return got;
  }
  // The part is kept in the fixture but points into the image, so the image must live until the
  // call returns. The source is selected before SpanSupplierChosen is asked for the supplier.
  std::vector<Got> ReadImage(const BitImage& image) {
    part_ = fragtest::ImagePart(image);
    EXPECT_EQ(FragSourceSelect(&part_, nullptr, nullptr), 0);
    return Read(SpanSupplierChosen(), &part_);
  }
  // Mode 1 joins diagonal neighbours, mode 0 does not. The zero defaults keep small fragments,
  // which the comparisons with whole pictures need. The limits are written after the init, so they
  // hold whatever it leaves there. This acts on stream_, not on stream_now_.
  void Start(uint32_t mode, int16_t minLength = 0, int32_t minSize = 0) {
    FragStreamInit(&stream_, mode);
    stream_.minLength = minLength;
    FragStreamSetMinSize(minSize, minSize, &stream_);
  }
  FragStream stream_{};
  FragStream* stream_now_ = &stream_;
  SpanPart part_{};
};

TEST_F(FragStreamTest, FragmentsAreTheConnectedComponentsOfANaiveLabelling) {
  for (const bool eight : {false, true})
    for (const double density : {0.15, 0.4, 0.55, 0.7}) {
      // A width of 157 ends each row inside a byte whose spare bits are set, so a supplier that
      // ignored the width would deliver runs that are too long and fail the comparison.
      const BitImage image = fragtest::RandomImage(157, 90, density, eight ? 11u : 5u);
      Start(eight ? 1 : 0);
      std::vector<std::vector<SpanRun>> got;
      for (const Got& g : ReadImage(image)) {
        const Fragment& f = g.record;
        std::vector<SpanRun> sorted = g.runs;
        std::sort(sorted.begin(), sorted.end(), [](const SpanRun& a, const SpanRun& b) {
          return std::tie(std::get<0>(a), std::get<2>(a)) < std::tie(std::get<0>(b), std::get<2>(b));
        });
        EXPECT_EQ(g.runs, sorted) << "the chain is ordered by row, then last column";
        uint32_t pixels = 0;
        // Both start outside the image's columns, so the first run replaces them.
        int left = 1 << 20, right = -1;
        for (const auto& [row, first, last] : g.runs) {
          pixels += static_cast<uint32_t>(last - first + 1);
          left = std::min(left, first), right = std::max(right, last);
        }
        EXPECT_EQ(f.pixelCount, pixels);
        EXPECT_EQ(f.box.top, std::get<0>(g.runs.front()));
        EXPECT_EQ(f.box.bottom, std::get<0>(g.runs.back()));
        EXPECT_EQ(f.box.left, left);
        EXPECT_EQ(f.box.right, right);
        EXPECT_EQ((f.status & kFragFourConnected) != 0, !eight);
        // A cut would turn one component into several entries and spoil the comparison below, so
        // no fragment of this 90-row page may be a piece.
        EXPECT_EQ(f.status & kFragCutPiece, 0);
        std::sort(sorted.begin(), sorted.end());
        got.push_back(sorted);
      }
      // The stream emits a fragment when it is complete, not in the order of the reference, so the
      // two lists are compared sorted.
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, fragtest::NaiveComponents(image, eight)) << "eight " << eight << " density " << density;
      EXPECT_EQ(stream_.pixelCount, 0);
    }
  EXPECT_EQ(RowSpanFreeCount(), SpanPoolState().spanCount) << "every span came back";
}

TEST_F(FragStreamTest, DiagonalTouchJoinsOnlyInEightConnectivity) {
  BitImage image(8, 2);
  image.Set(2, 0);
  image.Set(3, 1);
  for (const uint32_t mode : {0u, 1u}) {
    Start(mode);
    const std::vector<Got> got = ReadImage(image);
    ASSERT_EQ(got.size(), mode ? 1u : 2u);
    for (const Got& g : got) EXPECT_EQ((g.record.status & kFragFourConnected) != 0, mode == 0);
  }
}

TEST_F(FragStreamTest, ALoopCountsWhenItClosesThreeRowsBelowItsSplit) {
  // The top bar is row 0, the legs split from it in row 1 and the bottom bar closes them in row
  // legRows + 1. With 2 leg rows it closes in row 3, two below the split, and does not count; with
  // 3 it closes in row 4 and does.
  for (const int legRows : {1, 2, 3, 6}) {
    BitImage image(12, legRows + 2);
    image.Fill(0, 0, 9, 0);
    image.Fill(0, 1, 1, legRows);
    image.Fill(8, 1, 9, legRows);
    image.Fill(0, legRows + 1, 9, legRows + 1);
    Start(0);
    const std::vector<Got> got = ReadImage(image);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record.loops, legRows >= 3 ? 1 : 0) << legRows << " rows of legs";
  }
  // A "U" open at the top closes nothing.
  BitImage u(12, 6);
  // The two legs start as separate fragments and merge in row 5; joining them makes one component
  // without enclosing anything.
  u.Fill(0, 0, 1, 4);
  u.Fill(8, 0, 9, 4);
  u.Fill(0, 5, 9, 5);
  Start(0);
  const std::vector<Got> got = ReadImage(u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].record.loops, 0);
}

TEST_F(FragStreamTest, ATallComponentComesOutAsCutPiecesHoldingAllItsPixels) {
  // The height follows the engine's limit, so the test holds wherever it is set. A piece spans at
  // most limit + 2 rows, as box edges are inclusive, and two such pieces cannot cover 2 * limit +
  // 40 rows.
  const int32_t limit = RecogLimitsGet().fragHeightLimit;
  BitImage image(20, 2 * limit + 40);
  image.Fill(3, 0, 6, image.rows - 1);
  image.Fill(3, 10, 15, 10);  // a bar so that the component has two front elements at the cut
  image.Fill(12, 10, 15, image.rows - 1);
  image.Fill(3, image.rows - 1, 15, image.rows - 1);
  Start(0);
  const std::vector<Got> got = ReadImage(image);
  ASSERT_GE(got.size(), 2u);
  std::vector<SpanRun> all;
  for (const Got& g : got) {
    EXPECT_NE(g.record.status & kFragCutPiece, 0);
    EXPECT_LE(g.record.box.bottom - g.record.box.top, limit + 1);
    all.insert(all.end(), g.runs.begin(), g.runs.end());
  }
  std::sort(all.begin(), all.end());
  // Where the cuts fall is left open, so the pieces are pooled and compared with the page's runs.
  // The list keeps duplicates, so a run emitted twice fails as surely as a lost one.
  EXPECT_EQ(all, fragtest::NaiveRuns(image));
}

TEST_F(FragStreamTest, AZoneChangeEmitsWhatIsOpenBeforeTheNewZonesFragments) {
  g_listed = {};
  // Run {2, 0, 5} lies right under {1, 2, 3} and overlaps it, so only the change of zone keeps the
  // four runs from being one component.
  g_listed.spans = {{1, {0, 0, 5}}, {1, {1, 2, 3}}, {2, {2, 0, 5}}, {2, {3, 0, 0}}};
  // Start works on stream_, so the page stream gets its init and zero limits by hand, and Read is
  // pointed at it for this one reading.
  stream_now_ = LineSegPageStream();
  FragStreamInit(stream_now_, 0);
  stream_now_->minLength = 0;
  FragStreamSetMinSize(0, 0, stream_now_);
  std::vector<int> codes;
  const std::vector<Got> got = Read(SupplyListed, &part_, &codes);
  stream_now_ = &stream_;
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].record.zoneId, 1);
  EXPECT_NE(got[0].record.status & kFragFlushed, 0) << "emitted by the zone change";
  EXPECT_EQ(got[1].record.zoneId, 2);
  EXPECT_EQ(got[1].runs, (std::vector<SpanRun>{{2, 0, 5}, {3, 0, 0}}));
  EXPECT_EQ(codes, (std::vector<int>{kFragStreamZoneChange, kSpanInputEnd}));
}

TEST_F(FragStreamTest, SmallFragmentsAndLoneShortRunsAreDroppedAndTheirSpansReturn) {
  BitImage image(30, 10);
  image.Set(1, 1);           // a lone pixel: shorter than the minimum length
  image.Fill(5, 1, 6, 2);    // 2 by 2: below the minimum size 2 in both directions
  image.Fill(10, 1, 14, 1);  // wide enough
  image.Fill(20, 1, 21, 6);  // tall enough
  Start(0, 1, 2);
  // Read frees the fragments it receives, so the count can return to this value only if the stream
  // gave back the spans of the dropped ones too.
  const int32_t before = RowSpanFreeCount();
  std::vector<Box> boxes;
  for (const Got& g : ReadImage(image)) boxes.push_back(g.record.box);
  // Size in one direction is enough: the bar is kept though one row high. It ends in row 1 and the
  // column in row 6, which fixes their order.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].left, 10);
  EXPECT_EQ(boxes[1].left, 20);
  EXPECT_EQ(RowSpanFreeCount(), before);
}

// A supplier with nothing now is asked again, up to the attempt count; past
// it the stream stops with its status.
int g_tryAgain = 0;
// Refuses g_tryAgain times, leaving span and zone untouched, and from then on passes each call to
// SupplyListed.
int SupplyAfterRetries(RowSpan** span, uint16_t* zone, SpanPart* part) {
  if (g_tryAgain > 0) return --g_tryAgain, kSpanTryAgain;
  return SupplyListed(span, zone, part);
}

TEST_F(FragStreamTest, ASupplierThatHasNothingNowIsAskedAgain) {
  const int32_t attempts = RecogLimitsGet().supplierAttempts;
  // These are the two sides of the limit: with 3 attempts, 2 refusals still leave one that
  // succeeds, while 3 use them up before any run is delivered.
  for (const int retries : {attempts - 1, attempts}) {
    g_listed = {};
    g_listed.spans = {{1, {0, 0, 5}}, {1, {1, 2, 3}}};
    g_tryAgain = retries;
    Start(0);
    std::vector<int> codes;
    const std::vector<Got> got = Read(SupplyAfterRetries, &part_, &codes);
    if (retries < attempts) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].runs, (std::vector<SpanRun>{{0, 0, 5}, {1, 2, 3}}));
      EXPECT_EQ(codes, (std::vector<int>{kSpanInputEnd}));
    } else {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(codes, (std::vector<int>{kSpanTryAgain}));
    }
  }
}

TEST_F(FragStreamTest, PendingTopIsTheOldestOpenRowAndNoneOnAnEmptyStream) {
  Start(0);
  // 0xFFFF is the answer when no row is open.
  EXPECT_EQ(FragStreamMinPendingTop(&stream_), 0xFFFF);
  g_listed = {};
  g_listed.spans = {{1, {3, 0, 2}}, {1, {5, 8, 9}}, {1, {6, 8, 9}}};
  Fragment* f = nullptr;
  // The first fragment completes when row 5 starts; row 5's run stays open.
  ASSERT_EQ(FragStreamNext(&f, &stream_, SupplyListed, &part_), 0);
  EXPECT_EQ(f->box.top, 3);
  FragmentFree(f);
  // Reading stops here with a fragment still open; TearDown releases it through
  // FragStreamFreeFront.
  EXPECT_EQ(FragStreamMinPendingTop(&stream_), 5);
}

// The zones' runs through the strip reader: each zone's fragments are the
// components of its own rectangle of the page, zone after zone.
TEST_F(FragStreamTest, ZoneRunsGiveEachZonesOwnComponents) {
  const BitImage page = fragtest::RandomImage(240, 100, 0.45, 21);
  PageFrameSet(page.width, page.rows);
  // The zones share rows 10 to 60 but not columns, with columns 121 to 129 in neither, and the
  // second reaches the page's last row and column.
  const RectI16 a{5, 3, 120, 60}, b{130, 10, 239, 99};
  const int first = testzones::AddZone(a, 1, 0, 0);
  const int second = testzones::AddZone(b, 2, 0, 0);
  // Labels a copy of the rectangle instead of the page, because two parts joined only by pixels
  // outside the zone must count as separate. The corners are inclusive, so the first zone is 116
  // by 58. Adding the same offset to every run keeps the sorted order.
  auto clipped = [&](RectI16 r) {
    BitImage zone(r.right - r.left + 1, r.bottom - r.top + 1);
    for (int32_t y = r.top; y <= r.bottom; ++y)
      for (int32_t x = r.left; x <= r.right; ++x)
        if (page.Get(x, y)) zone.Set(x - r.left, y - r.top);
    std::vector<std::vector<SpanRun>> moved = fragtest::NaiveComponents(zone, false);
    for (auto& c : moved)
      for (auto& [row, f, l] : c) row += r.top, f += r.left, l += r.left;
    return moved;
  };
  const PrepPageImage image = fragtest::PageImageOf(page);
  StripIter list{};
  ASSERT_EQ(fragtest::ZoneReaderSelect(image, list, part_), 0);
  Start(0);
  std::vector<int> codes;
  std::vector<std::vector<SpanRun>> got[2];
  for (const Got& g : Read(SpanSupplierChosen(), &part_, &codes)) {
    ASSERT_TRUE(g.record.zoneId == first || g.record.zoneId == second);
    std::vector<SpanRun> runs = g.runs;
    std::sort(runs.begin(), runs.end());
    // The comparison serves as the index: 0 for the first zone, 1 for the second.
    got[g.record.zoneId == second].push_back(runs);
  }
  for (auto& z : got) std::sort(z.begin(), z.end());
  EXPECT_EQ(got[0], clipped(a));
  EXPECT_EQ(got[1], clipped(b));
  EXPECT_EQ(codes, (std::vector<int>{kFragStreamZoneChange, kSpanInputEnd}));
  EXPECT_EQ(part_.readerState, kSpanPartExhausted);
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

// With fewer spans than a component needs, the stream cuts the open
// fragment when the free list runs dry, and the consumer's release of the
// cut part lets it go on: every pixel still comes out once.
TEST(FragStreamSpans, AnEmptyFreeListCutsLongFragmentsAndReadingGoesOn) {
  // The span count is an init property, so this test starts the engine itself instead of using the
  // fixture, and has to free the pool and quit at its end. The component needs 1 + 4 * 319 = 1277
  // spans, more than the 1100 given.
  const PropRecord init[1] = {{kInitSpanBlock, 1100, 0, nullptr}};
  EngineQuit();
  ASSERT_EQ(EngineInit(1, init), 0);
  ASSERT_NE(SpanPoolAlloc(), nullptr);
  FragSetResolution(300, 300);
  BitImage image(40, 320);
  image.Fill(0, 0, 39, 0);
  for (int32_t x = 0; x < 40; x += 10) image.Fill(x, 1, x + 1, 319);  // 1277 spans in one component
  SpanPart part = fragtest::ImagePart(image);
  ASSERT_EQ(FragSourceSelect(&part, nullptr, nullptr), 0);
  FragStream stream{};
  FragStreamInit(&stream, 0);
  std::vector<SpanRun> all;
  int exhausted = 0, pieces = 0;
  for (int16_t code = 0; code != kSpanInputEnd;) {
    Fragment* f = nullptr;
    code = FragStreamNext(&f, &stream, SpanSupplierChosen(), &part);
    if (code == kSpanFreeEmpty) ++exhausted;
    ASSERT_TRUE(code == 0 || code == kSpanFreeEmpty || code == kSpanInputEnd) << code;
    // The fragment is tested, not the code, since an exhausted free list is a status that reading
    // goes on from.
    if (!f) continue;
    ++pieces;
    EXPECT_NE(f->status & kFragCutPiece, 0);
    const RowSpan* prev = nullptr;
    for (const RowSpan* s = f->firstSpan; s;) {
      all.emplace_back(s->row, s->first, s->last);
      const RowSpan* next = RowSpanStep(s, prev);
      prev = s, s = next;
    }
    // This refills the free list. Keeping the pieces until the end would leave the stream without
    // spans to go on with.
    FragmentFree(f);
    // Stops the loop if the stream keeps handing out pieces without reaching the end of the input.
    ASSERT_LT(pieces, 100);
  }
  EXPECT_GE(exhausted, 1);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, fragtest::NaiveRuns(image));
  SpanPendingFree();
  SpanPoolFree();
  EngineQuit();
}

}  // namespace
}  // namespace tvk
