// The library's seed-fill passes, repeated until idle, against a breadth-
// first reference; the single-direction passes against their definitions.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "tests/raster/raster_test_util.h"
#include "tests/support/testbench.h"
#include "tvk/ipsfill.h"

namespace tvk {
namespace {

using rtest::Grid;
using testbench::WordImage;

WordImage ToWord(const Grid& g) {
  WordImage image(g.w, g.h);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) image.Set(x, y, g.at(x, y));
  return image;
}

Grid FromWord(const WordImage& image) {
  Grid g(image.width, image.height);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) g.at(x, y) = static_cast<uint8_t>(image.Get(x, y));
  return g;
}

using PassFn = decltype(&IpsSeedFill4Pass);

// Passes until one reports no change; returns the number of passes.
int FillUntilIdle(PassFn pass, WordImage& dest, const WordImage& seed, const WordImage& mask) {
  IpsContext ctx = testbench::MallocContext();
  int32_t changed = 0;
  EXPECT_EQ(pass(&ctx, dest.Bits(), seed.Bits(), mask.Bits(), dest.stride, seed.stride, mask.stride,
                 dest.FullWidth(), dest.FullHeight(), 1, &changed),
            kIpsOk);
  int passes = 1;
  while (changed > 0) {
    pass(&ctx, dest.Bits(), dest.Bits(), mask.Bits(), dest.stride, dest.stride, mask.stride, dest.FullWidth(),
         dest.FullHeight(), 0, &changed);
    ++passes;
  }
  return passes;
}

void ExpectMatchesBfs(const Grid& seed, const Grid& mask) {
  for (bool eight : {false, true}) {
    SCOPED_TRACE(eight ? "8-connected" : "4-connected");
    const WordImage ws = ToWord(seed), wm = ToWord(mask);
    WordImage dest(mask.w, mask.h);
    FillUntilIdle(eight ? IpsSeedFill8Pass : IpsSeedFill4Pass, dest, ws, wm);
    EXPECT_TRUE(FromWord(dest) == rtest::BfsReconstruct(seed, mask, eight));
  }
}

TEST(SeedFill, RandomMasksAgreeWithBfs) {
  std::mt19937 rng(1);
  for (const auto& [w, h, density] :
       {std::tuple{37, 29, 0.55}, {130, 70, 0.6}, {64, 64, 0.45}, {1, 5, 0.8}, {97, 1, 0.7}}) {
    const Grid mask = rtest::RandomGrid(w, h, rng, density);
    const Grid seed = rtest::RandomGrid(w, h, rng, 0.01);
    ExpectMatchesBfs(seed, mask);
  }
}

TEST(SeedFill, RenderedPageAgreesWithBfs) {
  const Grid page = rtest::FromPbm(testbench::RenderTextPage(600, 400, 18, 7));
  Grid background(page.w, page.h), seed(page.w, page.h);
  for (size_t i = 0; i < page.p.size(); ++i) background.p[i] = !page.p[i];
  std::mt19937 rng(2);
  for (int i = 0; i < 40; ++i) seed.at(rng() % page.w, rng() % page.h) = 1;
  ExpectMatchesBfs(seed, page);
  ExpectMatchesBfs(seed, background);
}

TEST(SeedFill, SpiralNeedsManyPassesAndIsFilledCompletely) {
  const Grid walls = rtest::SpiralWalls(101);
  Grid corridor(walls.w, walls.h), seed(walls.w, walls.h);
  for (size_t i = 0; i < walls.p.size(); ++i) corridor.p[i] = !walls.p[i];
  seed.at(0, 0) = 1;
  const Grid expect = rtest::BfsReconstruct(seed, corridor, false);
  ASSERT_EQ(expect, corridor);  // the corridor reaches the centre
  WordImage dest(walls.w, walls.h);
  const int passes = FillUntilIdle(IpsSeedFill4Pass, dest, ToWord(seed), ToWord(corridor));
  EXPECT_GT(passes, 10);
  EXPECT_TRUE(FromWord(dest) == expect);
}

TEST(SeedFill, StatedEdgeCases) {
  IpsContext ctx = testbench::MallocContext();
  // One seed pixel at the end of a run spanning three words: one sweep fills it.
  Grid mask(96, 3), seed(96, 3);
  for (int32_t x = 0; x < 96; ++x) mask.at(x, 1) = 1;
  seed.at(95, 1) = 1;
  WordImage dest(96, 3);
  const WordImage wm = ToWord(mask), ws = ToWord(seed);
  int32_t changed = -1;
  IpsSeedFill4Pass(&ctx, dest.Bits(), ws.Bits(), wm.Bits(), dest.stride, ws.stride, wm.stride,
                   dest.FullWidth(), dest.FullHeight(), 1, &changed);
  EXPECT_TRUE(FromWord(dest) == mask);
  // A pass over the finished image reports no change.
  IpsSeedFill4Pass(&ctx, dest.Bits(), dest.Bits(), wm.Bits(), dest.stride, dest.stride, wm.stride,
                   dest.FullWidth(), dest.FullHeight(), 0, &changed);
  EXPECT_EQ(changed, 0);

  // U shape seeded at the top of the left arm: one 4-connected pass.
  Grid u(40, 20), useed(40, 20);
  for (int32_t y = 0; y < 20; ++y) u.at(2, y) = u.at(37, y) = 1;
  for (int32_t x = 2; x <= 37; ++x) u.at(x, 19) = 1;
  useed.at(2, 0) = 1;
  WordImage ud(40, 20);
  const WordImage uw = ToWord(u), us = ToWord(useed);
  IpsSeedFill4Pass(&ctx, ud.Bits(), us.Bits(), uw.Bits(), ud.stride, us.stride, uw.stride, ud.FullWidth(),
                   ud.FullHeight(), 1, &changed);
  EXPECT_TRUE(FromWord(ud) == u);

  // Pixels touching at a corner across a word boundary join only under 8-connectivity.
  Grid corner(64, 4), cseed(64, 4);
  corner.at(31, 1) = corner.at(32, 2) = 1;
  cseed.at(31, 1) = 1;
  for (bool eight : {false, true}) {
    WordImage cd(64, 4);
    const WordImage cw = ToWord(corner), cs = ToWord(cseed);
    (eight ? IpsSeedFill8Pass : IpsSeedFill4Pass)(&ctx, cd.Bits(), cs.Bits(), cw.Bits(), cd.stride, cs.stride,
                                                  cw.stride, cd.FullWidth(), cd.FullHeight(), 1, &changed);
    EXPECT_EQ(cd.Get(32, 2), eight ? 1u : 0u);
  }
  // An empty interior (frame only) fills nothing.
  WordImage frameOnly(0, 0);
  EXPECT_EQ(IpsSeedFill8Pass(&ctx, frameOnly.Bits(), frameOnly.Bits(), frameOnly.Bits(), frameOnly.stride,
                             frameOnly.stride, frameOnly.stride, 64, 64, 1, &changed),
            kIpsOk);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(IpsSeedFill4Pass(&ctx, nullptr, ws.Bits(), wm.Bits(), 8, 8, 8, 96, 96, 1, &changed),
            kIpsBadArgument);
  EXPECT_EQ(IpsSeedFill8Pass(&ctx, dest.Bits(), ws.Bits(), wm.Bits(), 8, 8, 8, 63, 96, 1, &changed),
            kIpsBadArgument);
}

// The image with every word byte-reversed: the same pixels in byte order.
WordImage Swapped(WordImage image) {
  for (uint64_t& unit : image.store)
    unit = (uint64_t{__builtin_bswap32(static_cast<uint32_t>(unit >> 32))} << 32) |
           __builtin_bswap32(static_cast<uint32_t>(unit));
  return image;
}

// The byte-order passes against the word-order ones on the same pixels,
// pass after pass until idle: the same rows and the same changed counts.
// The seed's frame and the bits right of the interior hold noise, which
// neither preparation may copy; the mask frame is white, as required.
void ExpectByteOrderMatches(const Grid& mask, const WordImage& seed, bool andFirst) {
  const WordImage wm = ToWord(mask), bm = Swapped(wm);
  for (bool eight : {false, true}) {
    SCOPED_TRACE(std::string(eight ? "8" : "4") + "-connected, width " + std::to_string(mask.w) +
                 (andFirst ? "" : ", in place"));
    IpsContext ctx = testbench::MallocContext();
    WordImage wd(mask.w, mask.h);
    if (!andFirst) {  // the destination is the seed, already inside the mask
      for (int32_t y = 0; y < mask.h; ++y)
        for (int32_t x = 0; x < mask.w; ++x) wd.Set(x, y, seed.Get(x, y) & mask.at(x, y));
    }
    WordImage bd = Swapped(wd);
    const WordImage ws = Swapped(Swapped(seed)), bs = Swapped(seed);
    const auto wordPass = eight ? IpsSeedFill8Pass : IpsSeedFill4Pass;
    const auto bytePass = eight ? IpsSeedFill8PassBytes : IpsSeedFill4PassBytes;
    int32_t wordChanged = 1, byteChanged = 1;
    for (int pass = 0; wordChanged > 0; ++pass) {
      const bool first = pass == 0 && andFirst;
      const uint8_t* wsrc = first ? ws.Bits() : wd.Bits();
      const uint8_t* bsrc = first ? bs.Bits() : bd.Bits();
      wordPass(&ctx, wd.Bits(), wsrc, wm.Bits(), wd.stride, ws.stride, wm.stride, wd.FullWidth(),
               wd.FullHeight(), first, &wordChanged);
      bytePass(&ctx, bd.Bits(), bsrc, bm.Bits(), bd.stride, bs.stride, bm.stride, bd.FullWidth(),
               bd.FullHeight(), first, &byteChanged);
      ASSERT_EQ(byteChanged, wordChanged) << "pass " << pass;
      ASSERT_TRUE(Swapped(bd).store == wd.store) << "pass " << pass;
    }
    EXPECT_TRUE(FromWord(wd) == rtest::BfsReconstruct(FromWord(seed), mask, eight));
  }
}

void ExpectByteOrderMatches(const Grid& mask, std::mt19937& rng, bool andFirst) {
  WordImage seed(mask.w, mask.h);
  testbench::FillRandom(seed, rng, 0.02);
  ExpectByteOrderMatches(mask, seed, andFirst);
}

TEST(SeedFill, ByteOrderPassesEqualTheWordOrderPasses) {
  // A run across every byte boundary of a row, in a row of its own, filled
  // from its own pixels up to the boundary: only the pair across the
  // boundary shows that the row is not idle.
  Grid runs(600, 150);
  WordImage boundarySeed(runs.w, runs.h);
  for (int32_t b = 8; b < runs.w; b += 8) {
    const int32_t y = b / 8 * 2 - 1;
    for (int32_t x = b - 5; x < b + 5; ++x) runs.at(x, y) = 1;
    for (int32_t x = b - 5; x < b; ++x) boundarySeed.Set(x, y, 1);
  }
  for (bool andFirst : {true, false}) ExpectByteOrderMatches(runs, boundarySeed, andFirst);
  // Diagonal steps across every byte boundary, down to the right and down to
  // the left, each seeded in its upper pixel: only the 8-connected seed from
  // the row above reaches the lower pixel, in a row after an idle one.
  Grid steps(600, 300);
  WordImage stepSeed(steps.w, steps.h);
  for (int32_t b = 8; b < steps.w; b += 8) {
    const int32_t y = b / 8 * 4 - 3;
    steps.at(b - 1, y) = steps.at(b, y + 1) = 1;
    steps.at(b, y + 2) = steps.at(b - 1, y + 3) = 1;
    stepSeed.Set(b - 1, y, 1);
    stepSeed.Set(b, y + 2, 1);
  }
  ExpectByteOrderMatches(steps, stepSeed, true);

  std::mt19937 rng(9);
  // Widths around whole groups of four words, partial last words, one word.
  for (const auto& [w, h, density] : {std::tuple{600, 50, 0.6},
                                      {161, 40, 0.55},
                                      {160, 33, 0.7},
                                      {129, 20, 0.5},
                                      {31, 17, 0.6},
                                      {1, 9, 0.9}})
    for (bool andFirst : {true, false})
      ExpectByteOrderMatches(rtest::RandomGrid(w, h, rng, density), rng, andFirst);
  const Grid page = rtest::FromPbm(testbench::RenderTextPage(600, 300, 18, 11));
  Grid background(page.w, page.h);
  for (size_t i = 0; i < page.p.size(); ++i) background.p[i] = !page.p[i];
  ExpectByteOrderMatches(background, rng, true);
  ExpectByteOrderMatches(rtest::SpiralWalls(101), rng, true);
}

// Row pass variants by definition: runs of the mask holding a black pixel
// of seed AND mask, extended right (1), left (2) or both ways (3).
Grid NaiveRowPass(const Grid& seed, const Grid& mask, int variant) {
  Grid out(mask.w, mask.h);
  for (int32_t y = 0; y < mask.h; ++y)
    for (int32_t x = 0; x < mask.w; ++x) {
      out.at(x, y) |= seed.at(x, y) & mask.at(x, y);
      if (!out.at(x, y)) continue;
      if (variant & 1)
        for (int32_t r = x + 1; r < mask.w && mask.at(r, y); ++r) out.at(r, y) = 1;
      if (variant & 2)
        for (int32_t l = x - 1; l >= 0 && mask.at(l, y); --l) out.at(l, y) = 1;
    }
  return out;
}

Grid NaiveColPass(const Grid& seed, const Grid& mask, int variant) {
  Grid out(mask.w, mask.h);
  for (size_t i = 0; i < out.p.size(); ++i) out.p[i] = seed.p[i] & mask.p[i];
  if (variant & 1)
    for (int32_t y = 1; y < mask.h; ++y)
      for (int32_t x = 0; x < mask.w; ++x) out.at(x, y) |= out.at(x, y - 1) & mask.at(x, y);
  if (variant & 2)
    for (int32_t y = mask.h - 2; y >= 0; --y)
      for (int32_t x = 0; x < mask.w; ++x) out.at(x, y) |= out.at(x, y + 1) & mask.at(x, y);
  return out;
}

TEST(SeedFill, SingleDirectionPassesFollowTheirDefinitions) {
  IpsContext ctx = testbench::MallocContext();
  std::mt19937 rng(4);
  const Grid mask = rtest::RandomGrid(150, 40, rng, 0.75), seed = rtest::RandomGrid(150, 40, rng, 0.05);
  const WordImage wm = ToWord(mask), ws = ToWord(seed);
  for (int variant : {1, 2, 3, 4}) {
    SCOPED_TRACE(variant);
    WordImage rows(150, 40), cols(150, 40);
    EXPECT_EQ(IpsSeedFillRowPass(&ctx, rows.Bits(), ws.Bits(), wm.Bits(), rows.stride, ws.stride, wm.stride,
                                 rows.FullWidth(), rows.FullHeight(), variant),
              kIpsOk);
    IpsSeedFillColPass(&ctx, cols.Bits(), ws.Bits(), wm.Bits(), cols.stride, ws.stride, wm.stride,
                       cols.FullWidth(), cols.FullHeight(), variant);
    const int v = variant == 4 ? 0 : variant;
    EXPECT_TRUE(FromWord(rows) == NaiveRowPass(seed, mask, v));
    EXPECT_TRUE(FromWord(cols) == NaiveColPass(seed, mask, v));
  }
}

}  // namespace
}  // namespace tvk
