// The span pool: blocks of sizeof(RowSpan) records on one XOR-linked free
// list, growth up to 64 extra blocks, and the chain operations, checked
// against a walk of the list from both ends.
#include <gtest/gtest.h>

#include <vector>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "recog/recog_services.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

// Drains, grows and refills the pool, checking the kept free count against a walk of the list
// itself. Each pool case starts an engine with a first block of 40 spans and a supply floor of 8,
// and calls SpanPoolAlloc before it takes or grows. The pool is freed before the base class takes
// the engine down. The last test, on merging fragment chains, uses neither engine nor pool.
class SpanPool : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    const PropRecord init[2] = {{kInitSpanBlock, 40, 0, nullptr}, {kInitSpanFloor, 8, 0, nullptr}};
    StartEngine(2, init);
  }
  void TearDown() override {
    SpanPoolFree();
    StartedEngineTest::TearDown();
  }
};

// The free list walked from its head: its length and its last span.
int32_t WalkFree(RowSpan** last) {
  // A link holds the XOR of both neighbours' addresses, so a step needs the span it came from;
  // null stands for the neighbour beyond the head.
  RowSpan *prev = nullptr, *at = RowSpanFreeHead();
  int32_t n = 0;
  while (at) {
    RowSpan* next = RowSpanStep(at, prev);
    prev = at, at = next, ++n;
  }
  *last = prev;
  return n;
}

TEST_F(SpanPool, FirstBlockIsTheWholeFreeList) {
  ASSERT_NE(SpanPoolAlloc(), nullptr);
  RowSpan* last = nullptr;
  EXPECT_EQ(WalkFree(&last), 40);
  EXPECT_EQ(RowSpanFreeCount(), 40);
  EXPECT_EQ(SpanPoolState().byteSize, static_cast<int64_t>(40 * sizeof(RowSpan)));
  // The tail's link is its predecessor XOR null, so entering from the far end with null gives the
  // span before it.
  EXPECT_EQ(RowSpanStep(last, nullptr) != nullptr, true) << "the tail links back";
}

TEST_F(SpanPool, GrowingPastSixtyFourExtraBlocksIsRefused) {
  ASSERT_NE(SpanPoolAlloc(), nullptr);
  for (int i = 0; i < kSpanPoolExtraBlocks; ++i) ASSERT_EQ(SpanPoolGrow(), 1) << i;
  const SpanPoolControl before = SpanPoolState();
  EXPECT_EQ(SpanPoolGrow(), 0) << "the 65th growth";
  EXPECT_EQ(SpanPoolState().spanCount, before.spanCount);
  // Each growth adds 10 spans, so the refused one must leave 40 + 640 = 680 free.
  EXPECT_EQ(RowSpanFreeCount(), 40 + 64 * 10);
  RowSpan* last = nullptr;
  EXPECT_EQ(WalkFree(&last), 40 + 64 * 10);
}

TEST_F(SpanPool, TakenSpansComeBackAsSpansAndAsChains) {
  ASSERT_NE(SpanPoolAlloc(), nullptr);
  std::vector<RowSpan*> taken;
  while (RowSpan* s = RowSpanTake()) taken.push_back(s);
  ASSERT_EQ(taken.size(), 40u);
  EXPECT_EQ(RowSpanFreeHead(), nullptr);
  EXPECT_EQ(RowSpanFreeCount(), 0);
  // A chain of 5 given back into an empty list becomes the whole list.
  RowSpan *head = nullptr, *tail = nullptr;
  for (int i = 0; i < 5; ++i) {
    taken[i]->link = 0;
    if (tail) {
      // Adding a span folds its address into the old tail's link: the first link goes from 0 to
      // the second's address, a middle one ends as previous XOR next.
      tail->link ^= RowSpanAddr(taken[i]);
      taken[i]->link = RowSpanAddr(tail);
    } else {
      head = taken[i];
    }
    tail = taken[i];
  }
  RowSpan* end = nullptr;
  EXPECT_EQ(RowSpanChainCount(head, &end), 5);
  EXPECT_EQ(end, tail);
  RowSpanReleaseChain(head, tail);
  EXPECT_EQ(RowSpanFreeHead(), head);
  EXPECT_EQ(RowSpanFreeCount(), 5);
  for (size_t i = 5; i < taken.size(); ++i) RowSpanRelease(taken[i]);
  RowSpan* last = nullptr;
  EXPECT_EQ(WalkFree(&last), 40);
  // Single spans join at the tail: the 35 given back follow the chain of 5, and the last one
  // released ends the walk.
  EXPECT_EQ(last, taken.back());
  EXPECT_EQ(RowSpanChainCount(nullptr, &end), 0);
  EXPECT_EQ(end, nullptr);
}

TEST_F(SpanPool, SupplyCheckGrowsBelowTheFloorAndStopsWhenItCannot) {
  ASSERT_NE(SpanPoolAlloc(), nullptr);
  int32_t status = 1;
  EXPECT_EQ(FragSupplyCheck(&status), 1);
  EXPECT_EQ(status, 0) << "enough spans";
  while (RowSpanFreeCount() >= 8) RowSpanTake();
  EXPECT_EQ(FragSupplyCheck(&status), 1);
  EXPECT_EQ(status, 0) << "grown";
  EXPECT_EQ(SpanPoolState().spanCount, 50);
  // The check has used one of the 64 growths; these 63 use up the rest.
  for (int i = 1; i < kSpanPoolExtraBlocks; ++i) ASSERT_EQ(SpanPoolGrow(), 1);
  while (RowSpanTake()) {
  }
  EXPECT_EQ(FragSupplyCheck(&status), 0) << "cannot grow";
  EXPECT_EQ(status, -1);
  EXPECT_NE(StateWord() & kStAbort, 0u);
  EXPECT_EQ(FragSupplyCheck(&status), 0) << "the abort bit stops every later check";
}

TEST(FragmentChains, MergeKeepsLeftOrderAndEveryFragment) {
  Fragment f[6]{};
  const int16_t lefts[6] = {1, 5, 9, 2, 5, 20};
  for (int i = 0; i < 6; ++i) f[i].box.left = lefts[i];
  for (int i : {0, 1, 3, 4}) f[i].next = &f[i + 1];
  f[2].next = f[5].next = nullptr;
  Fragment* m = FragListMerge(&f[0], &f[3]);
  std::vector<Fragment*> order;
  for (; m; m = m->next) order.push_back(m);
  EXPECT_EQ(order, (std::vector<Fragment*>{&f[0], &f[3], &f[1], &f[4], &f[2], &f[5]}))
      << "a first on equal lefts";
  EXPECT_EQ(FragListMerge(nullptr, &f[5]), &f[5]);
}

}  // namespace
}  // namespace tvk
