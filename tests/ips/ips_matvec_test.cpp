// Matrix-vector product on both paths against a 64-bit reference sum:
// identical within 16-bit vector entries for every column count around the
// 8- and 16-column steps (padding bytes filled with noise), saturation of
// larger entries on the MMX path only, and the misaligned and empty cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/testbench.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

struct Layer {
  int32_t rows, columns, stride;
  std::vector<int64_t> store;  // 8-byte aligned matrix
  std::vector<int64_t> vstore;
  Layer(int32_t r, int32_t c)
      : rows(r),
        columns(c),
        stride((c + 7) / 8 * 8),
        store(static_cast<size_t>(r) * stride / 8 + 1),
        vstore(static_cast<size_t>(c) / 2 + 2) {}
  int8_t* M() { return reinterpret_cast<int8_t*>(store.data()); }
  int32_t* V() { return reinterpret_cast<int32_t*>(vstore.data()); }
};

// The reference: each product exact, the sum taken mod 2^32; `clamp` narrows
// the vector entries to 16 bits first, as the MMX path does.
std::vector<int32_t> Reference(Layer& l, bool clamp) {
  std::vector<int32_t> out(l.rows);
  for (int32_t r = 0; r < l.rows; ++r) {
    int64_t sum = 0;
    for (int32_t c = 0; c < l.columns; ++c) {
      int64_t v = l.V()[c];
      if (clamp) v = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
      sum += int64_t{l.M()[r * l.stride + c]} * v;
    }
    out[r] = static_cast<int32_t>(static_cast<uint32_t>(sum));
  }
  return out;
}

std::vector<int32_t> Product(IpsContext* ctx, Layer& l, bool mmx, int32_t* out) {
  IpsSetMmx(ctx, mmx);
  EXPECT_EQ(IpsMatVecS8(ctx, l.M(), l.V(), out, l.rows, l.columns), kIpsOk);
  return {out, out + l.rows};
}

TEST(IpsMatVec, BothPathsAgreeWithinSixteenBitInputs) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(9);
  std::vector<int64_t> outStore(40);
  int32_t* out = reinterpret_cast<int32_t*>(outStore.data());
  for (int32_t columns : {1, 5, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 91, 100, 257}) {
    Layer l(1 + static_cast<int32_t>(rng() % 70), columns);
    for (int32_t i = 0; i < l.rows * l.stride; ++i) l.M()[i] = static_cast<int8_t>(rng());  // padding too
    for (int32_t c = 0; c < columns; ++c) l.V()[c] = static_cast<int32_t>(rng() % 65536) - 32768;
    const auto want = Reference(l, false);
    EXPECT_EQ(Product(&ctx, l, true, out), want) << "mmx, columns " << columns;
    EXPECT_EQ(Product(&ctx, l, false, out), want) << "plain, columns " << columns;
  }
}

TEST(IpsMatVec, LargeEntriesExactOnPlainSaturatedOnMmx) {
  IpsContext ctx = testbench::MallocContext();
  std::vector<int64_t> outStore(4);
  int32_t* out = reinterpret_cast<int32_t*>(outStore.data());
  Layer l(2, 16);
  for (int32_t c = 0; c < 16; ++c) {
    l.M()[c] = 127;
    l.M()[16 + c] = -128;
    l.V()[c] = c % 2 ? 40000 : -100000;
  }
  EXPECT_EQ(Product(&ctx, l, false, out), Reference(l, false));
  EXPECT_EQ(Product(&ctx, l, true, out), Reference(l, true));
  EXPECT_EQ(out[0], 127 * 8 * (32767 - 32768));
  // A misaligned output forces the exact plain path even with MMX on.
  IpsSetMmx(&ctx, 1);
  ASSERT_EQ(IpsMatVecS8(&ctx, l.M(), l.V(), out + 1, 2, 16), kIpsOk);
  EXPECT_EQ(out[1], Reference(l, false)[0]);
}

TEST(IpsMatVec, EmptyShapesWriteNothing) {
  IpsContext ctx = testbench::MallocContext();
  Layer l(1, 8);
  int32_t out[2] = {77, 77};
  EXPECT_EQ(IpsMatVecS8(&ctx, l.M(), l.V(), out, 0, 8), kIpsOk);
  EXPECT_EQ(IpsMatVecS8(&ctx, l.M(), l.V(), out, 1, 0), kIpsOk);
  EXPECT_EQ(out[0], 77);
}

}  // namespace
}  // namespace tvk
