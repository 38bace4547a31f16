// Persistent arena: unit counts, merges in both orders, growth, and random
// allocation and release against a byte map of the units in use.
#include <random>
#include <vector>

#include "core/arena.h"
#include "core/memory.h"
#include "core_fixture.h"

namespace tvk {
namespace {

// Each test starts from an empty arena (no chunk).
class ArenaTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ArenaRelease();
  }
};

TEST_F(ArenaTest, FirstChunkIsOneFreeBlockAndCounted) {
  const int64_t held = MemBytesHeld();
  ASSERT_EQ(ArenaInit(), 0);
  const ArenaStats s = ArenaStatsGet();
  EXPECT_EQ(s.chunks, 1);
  EXPECT_EQ(s.freeBlocks, 1);
  EXPECT_EQ(s.freeUnits, kArenaFirstUnits);
  EXPECT_EQ(s.chunkUnits * kArenaUnit, 0x155000u);
  EXPECT_GT(MemBytesHeld() - held, 0x155000);
  ArenaRelease();
  EXPECT_EQ(MemBytesHeld(), held);
  EXPECT_EQ(ArenaStatsGet().chunks, 0);
}

TEST_F(ArenaTest, UnitsTakenPerRequest) {
  ASSERT_EQ(ArenaInit(), 0);
  struct Case {
    size_t bytes;
    uint64_t units;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{16, 2}, Case{17, 3}, Case{1000, 64}}) {
    const uint64_t before = ArenaStatsGet().freeUnits;
    void* p = ArenaAlloc(c.bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kArenaUnit, 0u);
    EXPECT_EQ(before - ArenaStatsGet().freeUnits, c.units) << c.bytes;
    ArenaFree(p);
    EXPECT_EQ(ArenaStatsGet().freeUnits, before);
  }
}

TEST_F(ArenaTest, AdjacentBlocksMergeInEitherOrder) {
  ASSERT_EQ(ArenaInit(), 0);
  struct Case {
    const char* name;
    int order[3];  // which of a, b, c is freed first, second, third
    int blocksAfter[3];
  };
  // The blocks lie c < b < a, carved from the top of the one free block.
  const Case cases[] = {
      {"top down", {0, 1, 2}, {2, 2, 1}},    {"bottom up", {2, 1, 0}, {1, 1, 1}},
      {"outer first", {0, 2, 1}, {2, 2, 1}}, {"middle first", {1, 0, 2}, {2, 2, 1}},
      {"middle last", {2, 0, 1}, {1, 2, 1}},
  };
  for (const Case& c : cases) {
    void* blocks[3] = {ArenaAlloc(100), ArenaAlloc(200), ArenaAlloc(300)};
    for (int i = 0; i < 3; ++i) {
      ArenaFree(blocks[c.order[i]]);
      const ArenaStats s = ArenaStatsGet();
      EXPECT_EQ(s.freeBlocks, c.blocksAfter[i]) << c.name << " step " << i;
      EXPECT_EQ(s.touching, 0) << c.name;
      EXPECT_TRUE(s.ascending) << c.name;
    }
    EXPECT_EQ(ArenaStatsGet().freeUnits, kArenaFirstUnits) << c.name;
  }
}

TEST_F(ArenaTest, GrowsByTheRequestOrTheMinimumChunk) {
  struct Case {
    const char* name;
    size_t bytes;
    uint64_t chunkUnits;
  };
  const Case cases[] = {
      {"small request", 10, kArenaGrowMinUnits},
      {"request of the minimum", kArenaGrowMinUnits * kArenaUnit, kArenaGrowMinUnits + 1},
      {"large request", 1 << 20, (1 << 20) / kArenaUnit + 1},
  };
  for (const Case& c : cases) {
    ArenaRelease();
    const int64_t held = MemBytesHeld();
    void* p = ArenaAlloc(c.bytes);
    ASSERT_NE(p, nullptr) << c.name;
    const ArenaStats s = ArenaStatsGet();
    EXPECT_EQ(s.chunks, 1) << c.name;
    EXPECT_EQ(s.chunkUnits, c.chunkUnits) << c.name;
    EXPECT_GE(MemBytesHeld() - held, static_cast<int64_t>(c.chunkUnits * kArenaUnit));
    ArenaFree(p);
  }
  // A request that does not fit the free blocks adds a second chunk.
  void* big = ArenaAlloc(2 << 20);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(ArenaStatsGet().chunks, 2);
  ArenaFree(big);
  EXPECT_FALSE(ArenaGrow(1));
}

// Random churn inside one chunk against a byte map of its units.
TEST_F(ArenaTest, RandomChurnAgainstAUnitMap) {
  ASSERT_EQ(ArenaInit(), 0);
  const uint32_t total = kArenaFirstUnits;
  // The first allocation is carved from the top of the chunk.
  auto* probe = static_cast<char*>(ArenaAlloc(0));
  const auto base = reinterpret_cast<uintptr_t>(probe) - kArenaUnit - (total - 1) * kArenaUnit;
  ArenaFree(probe);

  std::vector<char> used(total, 0);
  struct Block {
    void* p;
    uint32_t first, units;
  };
  std::vector<Block> live;
  std::mt19937 rng(7);
  uint64_t usedUnits = 0;
  for (int step = 0; step < 5000; ++step) {
    if (live.empty() || rng() % 100 < (live.size() < 300 ? 55u : 30u)) {
      const size_t bytes = rng() % 3000;
      void* p = ArenaAlloc(bytes);
      ASSERT_NE(p, nullptr);
      const uint32_t units = static_cast<uint32_t>((bytes + kArenaUnit - 1) / kArenaUnit + 1);
      const auto first =
          static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) - kArenaUnit - base) / kArenaUnit);
      ASSERT_LE(first + units, total);
      for (uint32_t u = first; u < first + units; ++u) ASSERT_EQ(used[u], 0) << "overlap at unit " << u;
      for (uint32_t u = first; u < first + units; ++u) used[u] = 1;
      usedUnits += units;
      live.push_back({p, first, units});
    } else {
      const size_t i = rng() % live.size();
      for (uint32_t u = live[i].first; u < live[i].first + live[i].units; ++u) used[u] = 0;
      usedUnits -= live[i].units;
      ArenaFree(live[i].p);
      live[i] = live.back();
      live.pop_back();
    }
    const ArenaStats s = ArenaStatsGet();
    ASSERT_EQ(s.chunks, 1);
    ASSERT_EQ(s.freeUnits + usedUnits, total);
    ASSERT_EQ(s.touching, 0);
    ASSERT_TRUE(s.ascending);
  }
  for (const Block& b : live) ArenaFree(b.p);
  const ArenaStats s = ArenaStatsGet();
  EXPECT_EQ(s.freeBlocks, 1);
  EXPECT_EQ(s.freeUnits, total);
}

TEST_F(ArenaTest, ReleaseDropsThePersistentPoolsBlocks) {
  ASSERT_EQ(ArenaInit(), 0);
  void* p = MemAllocPersistent(500);
  ASSERT_EQ(MemPoolOf(p), kPoolPersistentVariable);
  ArenaRelease();
  EXPECT_FALSE(MemValidate(p));
  MemFree(p);  // its chunk is gone: ignored
  EXPECT_EQ(PoolDescriptorOf(kPoolPersistentVariable)->blocks, nullptr);
  void* q = MemAllocPersistent(500);  // grows a fresh chunk
  EXPECT_EQ(MemPoolOf(q), kPoolPersistentVariable);
  MemFree(q);
}

}  // namespace
}  // namespace tvk
