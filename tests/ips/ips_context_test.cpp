// Imaging context, dispatch rule, processor family and the word byte swaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

// Checks the imaging context and the helpers that depend on the processor. Init builds a context
// from recognisable values, so the tests can see which field each argument reaches and what null
// entries become. The dispatch tests then switch the context's MMX flag and vary the stride to see
// the word size change between 8 and 4. The swap tests run without a context and hold two
// implementations against each other and against a byte formula.
int allocCalls = 0;
void* CountingAlloc(size_t size, int, void*) {
  ++allocCalls;
  return std::malloc(size);
}

// Passes a different value for each setting, so a mix-up of fields would show. The pointer 7 is
// just a tag that is compared and never followed, and the size stays a parameter so that a wrong
// one can be tried.
IpsStatus Init(IpsContext* ctx, size_t size) {
  return IpsContextInit(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, CountingAlloc, nullptr, nullptr,
                        nullptr, reinterpret_cast<void*>(7), 11, 12, 13, nullptr, nullptr, size);
}

TEST(IpsContext, InitChecksContextAndSize) {
  size_t size = 0;
  ASSERT_EQ(IpsContextSize(&size), kIpsOk);
  EXPECT_EQ(size, sizeof(IpsContext));
  IpsContext ctx{};
  EXPECT_EQ(Init(nullptr, size), kIpsNoContext);
  // One byte short is refused, so a caller built with another context layout gets an error instead
  // of a partly filled structure.
  EXPECT_EQ(Init(&ctx, size - 1), kIpsBadArgument);
  ASSERT_EQ(Init(&ctx, size), kIpsOk);
  EXPECT_EQ(ctx.mmx, 1);
  EXPECT_EQ(ctx.setting11, 11);
  EXPECT_EQ(ctx.setting13a, 13);
  // The single argument 13 fills two fields.
  EXPECT_EQ(ctx.setting13b, 13);
  EXPECT_EQ(ctx.user[0], reinterpret_cast<void*>(7));
  EXPECT_EQ(ctx.alloc[0], CountingAlloc);
  // Null entries fall back to the process heap, and they work.
  void* p = ctx.calloc[1](4, 8, 0, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(p)[31], 0);
  ctx.free[1](p, 0, nullptr);
}

TEST(IpsContext, SetAllocatorRefusesOtherClasses) {
  IpsContext ctx = testbench::MallocContext();
  const IpsContext before = ctx;
  EXPECT_EQ(IpsSetAllocator(&ctx, 2, CountingAlloc, nullptr, nullptr, nullptr, nullptr), kIpsBadArgument);
  // The byte compare shows that a refused call leaves the whole context as it was, not just the
  // allocator entries.
  EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
  EXPECT_EQ(IpsSetAllocator(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), kIpsNoContext);
  EXPECT_EQ(IpsSetMmx(nullptr, 0), kIpsNoContext);
  EXPECT_EQ(IpsSetProgress(nullptr, 0, nullptr, nullptr), kIpsNoContext);
  EXPECT_EQ(IpsSetWords11And12(nullptr, 0, 0), kIpsNoContext);
  EXPECT_EQ(IpsSetWord18(nullptr, 0), kIpsNoContext);
}

TEST(IpsDispatch, WordSizeFollowsFlagAndAlignment) {
  IpsContext ctx = testbench::MallocContext();
  int ws = 0;
  // x86-64 processors all have MMX, so the probe answers 8 with the flag on.
  EXPECT_EQ(IpsProbeWordSize(&ctx, &ws), 8);
  EXPECT_EQ(ws, 8);
  // Here 64, 128 and 320 are all multiples of 8, so the wide word is allowed. The answer comes
  // back both as the result and through ws, which may be null.
  EXPECT_EQ(IpsChooseWordSize(&ctx, 64, 128, 320, 8, &ws), 8);
  EXPECT_EQ(IpsChooseWordSize(&ctx, 64, 128, 12, 8, &ws), 4) << "stride 12 is not a multiple of 8";
  EXPECT_EQ(ws, 4);
  IpsSetMmx(&ctx, 0);
  EXPECT_EQ(IpsProbeWordSize(&ctx, nullptr), 4);
  EXPECT_EQ(IpsChooseWordSize(&ctx, 64, 128, 320, 8, nullptr), 4);
  // The flag is still 0 at this point, so these two answers do not follow it, unlike the word
  // size.
  EXPECT_EQ(IpsMmxAllowed(&ctx), 1);
  EXPECT_EQ(IpsMmxAllowed2(&ctx), 1);
}

// The family field against the kernel's own report (which adds the extended
// family when the field is 15).
TEST(IpsDispatch, CpuFamilyMatchesProcCpuinfo) {
  int family = 0;
  ASSERT_EQ(IpsCpuFamily(nullptr, &family), kIpsOk);
  std::ifstream in("/proc/cpuinfo");
  ASSERT_TRUE(in) << "/proc/cpuinfo is needed as the reference";
  std::string line;
  // Stays -1 if the kernel lists no family, and the assertion after the loop then stops the test.
  int reported = -1;
  while (std::getline(in, line))
    if (line.rfind("cpu family", 0) == 0) {
      reported = std::stoi(line.substr(line.find(':') + 1));
      break;
    }
  ASSERT_GE(reported, 0);
  // A reported 25, for instance, is field 15 plus an extended 10 and must compare as 15, while a
  // reported 6 stays 6.
  EXPECT_EQ(family, reported >= 15 ? 15 : reported);
  EXPECT_EQ(IpsCpuFamily(nullptr, nullptr), kIpsBadArgument);
}

TEST(IpsSwap, BothMethodsGiveTheSameWords) {
  std::mt19937 rng(5);
  // Covers no words at all and counts on both sides of 8.
  for (size_t count : {0u, 1u, 7u, 8u, 9u, 31u, 100u}) {
    // The extra byte in front lets the words start at offset 1.
    std::vector<uint8_t> src(count * 4 + 1);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    for (bool invert : {false, true}) {
      std::vector<uint8_t> a(count * 4 + 1, 0xEE), b(count * 4 + 1, 0xEE);
      // Unaligned source and destination on purpose.
      (invert ? IpsSwapWordsMoveInvert : IpsSwapWordsMove)(nullptr, src.data() + 1, a.data() + 1, count);
      (invert ? IpsSwapWordsBswapInvert : IpsSwapWordsBswap)(nullptr, src.data() + 1, b.data() + 1, count);
      EXPECT_EQ(a, b) << "count " << count << " invert " << invert;
      for (size_t i = 0; i < count * 4; ++i) {
        // Output byte i comes from the mirrored place in its own word: for i = 5, in word 1, that
        // is src[1 + 4 + 3 - 1] = src[7].
        const uint8_t want = src[1 + (i / 4) * 4 + 3 - i % 4];
        ASSERT_EQ(a[1 + i], invert ? static_cast<uint8_t>(~want) : want);
      }
      // In place equals out of place.
      std::vector<uint8_t> c = src;
      (invert ? IpsSwapWordsBswapInvert : IpsSwapWordsBswap)(nullptr, c.data() + 1, c.data() + 1, count);
      // Byte 0 is skipped because c keeps the source's first byte there while b holds the 0xEE
      // filler.
      EXPECT_TRUE(std::equal(c.begin() + 1, c.end(), b.begin() + 1));
    }
  }
}

TEST(IpsSwap, RowBytesAndRoutineChoice) {
  std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(IpsSwapRowBytes(nullptr, rows.data(), 8, 2), kIpsOk);
  // Each group of four bytes is reversed within itself; the order of the groups in a row stays.
  EXPECT_EQ(rows, (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13}));
  EXPECT_EQ(IpsSwapRowBytes(nullptr, rows.data(), 8, 0), kIpsOk);
  EXPECT_EQ(rows[0], 4) << "rows below 1 do nothing";

  IpsSwapRoutine o1 = nullptr, o2 = nullptr, o3 = nullptr;
  ASSERT_EQ(IpsGetSwapRoutine(nullptr, 1, 0, &o1, &o2, &o3), kIpsOk);
  EXPECT_EQ(o1, nullptr);
  EXPECT_EQ(o2, IpsSwapWordsBswapInvert) << "64-bit processors are not family 3";
  ASSERT_EQ(IpsGetSwapRoutine(nullptr, 0, 5, &o1, &o2, &o3), kIpsOk);
  EXPECT_EQ(o3, IpsSwapWordsBswap);
  EXPECT_EQ(IpsGetSwapRoutine(nullptr, 0, 1, nullptr, &o2, &o3), kIpsBadArgument);
}

}  // namespace
}  // namespace tvk
