// Byte queue: writes that fit, compact, fill a fixed buffer or grow it, and
// reads of whole items.
#include "core/byte_queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Tests ByteQueue through an allocator that counts live blocks and can be told to fail. The
// fixture resets both globals before a test and expects no live block after it, so a test has to
// destroy each queue it creates. The tests write and read items, look at the read, write and base
// pointers to see where the bytes lie, and use Drain to compare what is left unread.
int g_live = 0;
bool g_refuse = false;
void* CountingAlloc(size_t n) {
  // Refusal comes before the count, so a failed allocation does not upset the balance checked in
  // TearDown.
  if (g_refuse) return nullptr;
  ++g_live;
  return std::malloc(n);
}
void CountingFree(void* p) {
  // Freeing null is legal and releases nothing, so it must not lower the count.
  if (p != nullptr) --g_live;
  std::free(p);
}

struct QueueTest : ::testing::Test {
  void SetUp() override {
    g_live = 0;
    g_refuse = false;
  }
  void TearDown() override { EXPECT_EQ(g_live, 0); }
  tvk::ByteQueue* Make(int32_t capacity, int32_t growth) {
    return tvk::ByteQueueCreate(capacity, growth, CountingAlloc, CountingFree);
  }
  std::vector<uint8_t> Drain(tvk::ByteQueue* q) {
    // The distance from read to write is the unread byte count; reading that many one-byte items
    // leaves the queue empty.
    std::vector<uint8_t> out(static_cast<size_t>(q->write - q->read));
    EXPECT_EQ(tvk::ByteQueueRead(q, out.data(), 1, static_cast<int32_t>(out.size())),
              static_cast<int32_t>(out.size()));
    return out;
  }
};

TEST_F(QueueTest, CreateRefusesBadArguments) {
  EXPECT_EQ(Make(0, 10), nullptr);
  EXPECT_EQ(tvk::ByteQueueCreate(4, 0, nullptr, CountingFree), nullptr);
  EXPECT_EQ(tvk::ByteQueueCreate(4, 0, CountingAlloc, nullptr), nullptr);
  EXPECT_EQ(tvk::ByteQueueWrite(nullptr, "a", 1, 1), -1);
  EXPECT_EQ(tvk::ByteQueueRead(nullptr, nullptr, 1, 1), -1);
  tvk::ByteQueueDestroy(nullptr);
}

TEST_F(QueueTest, GrowsToMultipleOfStepKeepingUnreadBytes) {
  auto* q = Make(4, 10);
  const uint8_t head[3] = {1, 2, 3};
  ASSERT_EQ(tvk::ByteQueueWrite(q, head, 1, 3), 3);
  const uint8_t tail[9] = {4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(tvk::ByteQueueWrite(q, tail, 1, 9), 9);
  // 3 unread plus 9 new bytes need 12, and the next multiple of the step 10 is 20.
  EXPECT_EQ(q->capacity, 20);
  EXPECT_EQ(Drain(q), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  tvk::ByteQueueDestroy(q);
}

TEST_F(QueueTest, FailedGrowthFlagsErrorAndKeepsQueue) {
  auto* q = Make(4, 10);
  ASSERT_EQ(tvk::ByteQueueWrite(q, "abc", 1, 3), 3);
  g_refuse = true;
  // 3 + 5 bytes exceed the capacity of 4. When growth fails the write stores nothing, not even the
  // one byte that would still fit.
  EXPECT_EQ(tvk::ByteQueueWrite(q, "defgh", 1, 5), 0);
  EXPECT_NE(q->errorFlags, 0);
  EXPECT_EQ(q->capacity, 4);
  EXPECT_EQ(Drain(q), (std::vector<uint8_t>{'a', 'b', 'c'}));
  tvk::ByteQueueDestroy(q);
}

TEST_F(QueueTest, FixedQueueTakesOnlyWholeItemsThatFit) {
  auto* q = Make(8, 0);
  ASSERT_EQ(tvk::ByteQueueWrite(q, "0123456", 1, 7), 7);
  uint8_t two[2];
  ASSERT_EQ(tvk::ByteQueueRead(q, two, 1, 2), 2);  // 5 unread, read position at 2
  // Of 8 bytes 5 are unread, leaving 3 free: one two-byte item fits and the odd byte stays unused.
  EXPECT_EQ(tvk::ByteQueueWrite(q, "aabbcc", 2, 3), 1);
  EXPECT_EQ(Drain(q), (std::vector<uint8_t>{'2', '3', '4', '5', '6', 'a', 'a'}));
  // 5 old and 2 new bytes end at base + 7, which shows that the unread bytes were moved to base
  // before the append.
  EXPECT_EQ(q->read, q->base + 7);
  tvk::ByteQueueDestroy(q);
}

TEST_F(QueueTest, CompactsWhenEndIsShortAndRestartsAtBaseWhenEmpty) {
  auto* q = Make(8, 0);
  ASSERT_EQ(tvk::ByteQueueWrite(q, "012345", 1, 6), 6);
  uint8_t buf[8];
  ASSERT_EQ(tvk::ByteQueueRead(q, buf, 1, 4), 4);
  EXPECT_EQ(tvk::ByteQueueWrite(q, "abcd", 1, 4), 4);  // 2 at end + 4 before read
  EXPECT_EQ(q->read, q->base);
  EXPECT_EQ(Drain(q), (std::vector<uint8_t>{'4', '5', 'a', 'b', 'c', 'd'}));
  // The read position stands at base + 6 with 2 bytes behind it, so 3 bytes fit because an empty
  // queue starts over at base.
  EXPECT_EQ(tvk::ByteQueueWrite(q, "xyz", 1, 3), 3);  // nothing unread
  EXPECT_EQ(q->read, q->base);
  EXPECT_EQ(Drain(q), (std::vector<uint8_t>{'x', 'y', 'z'}));
  tvk::ByteQueueDestroy(q);
}

TEST_F(QueueTest, ReadsWholeItemsOnlyAndPutByteTakesLowByte) {
  auto* q = Make(16, 0);
  ASSERT_EQ(tvk::ByteQueueWrite(q, "abcdefg", 1, 7), 7);
  uint8_t four[4];
  EXPECT_EQ(tvk::ByteQueueRead(q, four, 4, 5), 1);
  EXPECT_EQ(q->write - q->read, 3);
  EXPECT_EQ(tvk::ByteQueueRead(q, four, 4, 1), 0);
  // A zero item size takes no bytes yet reports the requested count on reading, whereas the write
  // below reports 0.
  EXPECT_EQ(tvk::ByteQueueRead(q, four, 0, 9), 9);
  EXPECT_EQ(tvk::ByteQueueWrite(q, "a", 0, 1), 0);
  EXPECT_EQ(tvk::ByteQueuePutByte(q, 0x1234), 0);
  EXPECT_EQ(Drain(q), (std::vector<uint8_t>{'e', 'f', 'g', 0x34}));
  tvk::ByteQueueDestroy(q);
}

}  // namespace
