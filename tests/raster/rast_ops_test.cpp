// Whole-buffer and shifted raster operations, reconstruction on both paths
// and hole filling, against per-pixel and breadth-first references.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "raster/rast_ops.h"
#include "tests/raster/raster_test_util.h"
#include "tests/support/testbench.h"

namespace tvk {
namespace {

using rtest::Grid;
using RastOpsTest = rtest::RasterTest;

// The tests build small images, run one raster operation on them and compare the result with a
// plain reference, down to the single pixel. Grids go in through rtest::ToRast and come back
// through rtest::FromRast, while the blit test reads the raw words itself because its shifts
// follow word order. The margins given at creation pick the path under test, so the reconstruction
// and hole filling checks run over both constants below. Images are created and freed by the test
// that uses them, and the fixture sets up the pools and the code path beforehand.
constexpr RastMargins kWide{32, 32, 32, 32};  // fast path
constexpr RastMargins kNone{0, 0, 0, 0};      // portable path

// Both pixels must be 0 or 1, because the inversions use logical not. An op outside 1 to 6 falls
// through to XOR, so callers must filter out codes that the tested function treats as no
// operation.
int Apply(int op, int d, int s) {
  switch (op) {
    case 1: return s;
    case 2: return d | s;
    case 3: return d & s;
    case 4: return !s;
    case 5: return d | !s;
    case 6: return d & !s;
    default: return d ^ s;
  }
}

// Buffer pixel in word order: bit 31 - X % 32 of the little-endian word X / 32.
int WordPixel(const RastImage* r, int32_t x, int32_t y) {
  // Reading through memcpy avoids any alignment or aliasing trouble on the byte buffer. For x = 33
  // the offset is 33 / 32 * 4 = 4, the second word, and the shift is 31 - 1 = 30.
  uint32_t w;
  std::memcpy(&w, r->bits + size_t(y) * r->stride + x / 32 * 4, 4);
  return (w >> (31 - x % 32)) & 1;
}

// Margins and row padding are filled too, so a comparison over the full stride also notices a
// stray write outside the image.
void FillRandom(RastImage* r, std::mt19937& rng) {
  for (size_t i = 0; i < size_t(r->rows) * r->stride; ++i) r->bits[i] = static_cast<uint8_t>(rng());
}

TEST_F(RastOpsTest, BlitShiftsInWordOrderAgainstPixels) {
  std::mt19937 rng(1);
  struct Case {
    int32_t dx, dy, w, h;
  };
  // The shifts reach 31 both ways, the largest that still move anything. With dy = 10 or -10 and h
  // = 10 no source row lands inside the area, so the op runs against white alone.
  for (const Case c : {Case{0, 0, 96, 10}, Case{5, 2, 90, 10}, Case{-31, -3, 96, 10}, Case{31, 10, 70, 10},
                       Case{-7, -10, 33, 10}, Case{1, 0, 1, 4}})
    for (int op = 1; op <= 7; ++op) {
      SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " op " + std::to_string(op));
      RastImage* s = RastCreate(64, 12, kNone);
      RastImage* d = RastCreate(64, 12, kNone);
      FillRandom(s, rng);
      FillRandom(d, rng);
      // The blit overwrites d, so the old pixels needed by the expectation are kept in a copy.
      RastImage* before = RastClone(d, true);
      RastBlit(s, 0, 0, d, c.dx, c.dy, c.w, c.h, op);
      // The blit works on whole words, so w is rounded up: 33 covers 64 pixels and 1 covers 32.
      // Pixels in that rounded part are changed as well and have to be expected.
      const int32_t limitX = std::min((c.w + 31) / 32 * 32, d->stride * 8);  // cut to the buffer
      for (int32_t y = 0; y < d->rows; ++y)
        for (int32_t x = 0; x < d->stride * 8; ++x) {
          const int old = WordPixel(before, x, y);
          int expect = old;
          if (x < limitX && y < c.h) {
            const int32_t sx = x - c.dx, sy = y - c.dy;
            const bool in = sx >= 0 && sx < limitX && sy >= 0 && sy < c.h;
            // A source position outside the area counts as white, yet the op still applies there:
            // op 1 clears the destination pixel and op 4 sets it.
            expect = Apply(op, old, in ? WordPixel(s, sx, sy) : 0);
          }
          ASSERT_EQ(WordPixel(d, x, y), expect) << x << "," << y;
        }
      RastFree(&s);
      RastFree(&d);
      RastFree(&before);
    }
}

TEST_F(RastOpsTest, WholeBufferOpsAndWordHelpers) {
  std::mt19937 rng(2);
  const Grid gs = rtest::RandomGrid(70, 9, rng, 0.5), gd = rtest::RandomGrid(70, 9, rng, 0.5);
  for (int op = 1; op <= 8; ++op) {
    SCOPED_TRACE(op);
    RastImage* s = rtest::ToRast(gs, kWide);
    RastImage* d = rtest::ToRast(gd, kWide);
    RastOp(s, d, op);
    Grid expect = gd;
    // For whole buffers, codes 5 and 8 are expected to leave the destination alone, although code
    // 5 means d | !s in a blit. The numbering is not the same for the two functions.
    if (op != 5 && op != 8)
      for (size_t i = 0; i < expect.p.size(); ++i)
        expect.p[i] = static_cast<uint8_t>(Apply(op, gd.p[i], gs.p[i]));
    EXPECT_EQ(rtest::FromRast(d), expect);
    // Margins and padding stay white (NOT and XOR clear them again).
    RastImage* check = RastClone(d, true);
    // Clearing the margins of a copy must change nothing. One black bit left in the margins of d
    // would make the two buffers differ in the comparison below.
    RastFillMargins(check, 0);
    EXPECT_EQ(std::memcmp(check->bits, d->bits, size_t(d->rows) * d->stride), 0);
    RastFree(&s);
    RastFree(&d);
    RastFree(&check);
  }
  // A blit shift of 32 or more does nothing.
  RastImage* s = rtest::ToRast(gs, kNone);
  RastImage* d = rtest::ToRast(gd, kNone);
  RastBlit(s, 0, 0, d, 32, 0, 64, 9, 1);
  EXPECT_EQ(rtest::FromRast(d), gd);
  // Word copies align the two images' origins whatever their margins.
  RastImage* wide = rtest::ToRast(Grid(70, 9), {3, 1, 64, 32});
  RastCopyWords(s, wide);
  EXPECT_EQ(rtest::FromRast(wide), gs);
  RastAndNotWords(d, wide);
  Grid expect = gs;
  // The first argument is the one inverted and the second is both operand and result, so black
  // stays where gs is black and gd is white. Swapping the arguments would give a different image.
  for (size_t i = 0; i < expect.p.size(); ++i) expect.p[i] &= !gd.p[i];
  EXPECT_EQ(rtest::FromRast(wide), expect);
  uint32_t a[3] = {1, 2, 3}, b[3] = {4, 4, 4};
  // Op 2 is OR into the second array, so b becomes {5, 6, 7}. The unknown op 9 below must leave
  // those values, which is why b[0] is still 1 | 4 = 5.
  RowWordsOp(a, b, 3, 2);
  EXPECT_EQ(b[2], 7u);
  RowWordsOp(a, b, 3, 9);
  EXPECT_EQ(b[0], 5u);
  RastImage* frame = RastCreate(10, 4, kWide);
  // The frame is the outermost ring of image pixels, not the margin around them, as the
  // coordinates checked below show.
  RastSetImageFrame(frame);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 10; ++x)
      EXPECT_EQ(RastGetImagePixel(frame, x, y), x == 0 || x == 9 || y == 0 || y == 3);
  RastFillMargins(frame, 0);
  EXPECT_EQ(rtest::FromRast(frame).p[9], 1);  // pixel width - 1 is inside the image
  for (RastImage* r : {s, d, wide, frame}) RastFree(&r);
}

// Reconstruction through MorphReconstruct on the given margins; returns the result code.
int Reconstruct(const Grid& seed, const Grid& mask, int code, const RastMargins& m, Grid* out,
                Grid* maskAfter) {
  RastImage* s = rtest::ToRast(seed, m);
  RastImage* k = rtest::ToRast(mask, m);
  // The output starts white and takes its size from the mask. It shares the margins of the other
  // two, since images laid out differently are refused.
  RastImage* o = rtest::ToRast(Grid(mask.w, mask.h), m);
  const int result = MorphReconstruct(s, k, o, code, 1);
  *out = rtest::FromRast(o);
  *maskAfter = rtest::FromRast(k);
  // FromRast reads byte order, so the mask has to be back in that order when the call returns.
  // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
  EXPECT_EQ(k->wordOrder, 0u);
  RastFree(&s);
  RastFree(&k);
  RastFree(&o);
  return result;
}

// A fatal assertion in here leaves this helper but not the calling test, so a caller goes on to
// its next image after a failure.
void ExpectReconstructionMatchesBfs(const Grid& seed, const Grid& mask) {
  for (const RastMargins& m : {kWide, kNone})
    for (int code : {3, 4}) {
      SCOPED_TRACE(std::string(m.left ? "fast path" : "portable path") + " code " + std::to_string(code));
      Grid out, maskAfter;
      ASSERT_EQ(Reconstruct(seed, mask, code, m, &out, &maskAfter), 0);
      // Code 4 joins pixels across corners and code 3 across edges alone, hence the flag passed to
      // the reference.
      const Grid expect = rtest::BfsReconstruct(seed, mask, code == 4);
      EXPECT_TRUE(out == expect);
      // The mask is an output too: it comes back holding the black pixels that were not reached. A
      // caller that still needs the original mask must copy it first.
      for (size_t i = 0; i < mask.p.size(); ++i) ASSERT_EQ(maskAfter.p[i], mask.p[i] & !expect.p[i]);
    }
}

TEST_F(RastOpsTest, ReconstructionAgreesWithBfsOnBothPaths) {
  std::mt19937 rng(3);
  // A width of 123 leaves 27 pixels in the last word, so its partial end is exercised. The seed
  // density gives about 47 seeds among the 9471 pixels.
  const Grid mask = rtest::RandomGrid(123, 77, rng, 0.58), seed = rtest::RandomGrid(123, 77, rng, 0.005);
  ExpectReconstructionMatchesBfs(seed, mask);
  const Grid page = rtest::FromPbm(testbench::RenderTextPage(500, 300, 16, 3));
  Grid pageSeed(page.w, page.h);
  // Seeds may repeat or fall on white. Those on white start nothing, because a seed counts only
  // where the mask is black too.
  for (int i = 0; i < 60; ++i) pageSeed.at(rng() % page.w, rng() % page.h) = 1;
  ExpectReconstructionMatchesBfs(pageSeed, page);
}

TEST_F(RastOpsTest, ReconstructionInPlaceOfTheSeed) {
  std::mt19937 rng(12);
  const Grid mask = rtest::RandomGrid(90, 40, rng, 0.6), seed = rtest::RandomGrid(90, 40, rng, 0.01);
  for (const RastMargins& m : {kWide, kNone}) {
    RastImage* s = rtest::ToRast(seed, m);
    RastImage* k = rtest::ToRast(mask, m);
    // The seed image doubles as the output here. The mask is used up by the call, so both images
    // are built afresh for the next margins.
    ASSERT_EQ(MorphReconstruct(s, k, s, 4, 1), 0);
    const Grid expect = rtest::BfsReconstruct(seed, mask, true);
    EXPECT_TRUE(rtest::FromRast(s) == expect) << (m.left ? "fast" : "portable");
    RastFree(&s);
    RastFree(&k);
  }
}

TEST_F(RastOpsTest, ReconstructionFollowsASpiralToTheEnd) {
  const Grid walls = rtest::SpiralWalls(121);
  Grid corridor(walls.w, walls.h), seed(walls.w, walls.h);
  for (size_t i = 0; i < walls.p.size(); ++i) corridor.p[i] = !walls.p[i];
  // The walls start at (1, 1), so (0, 0) is white in them and black in the corridor. A seed on a
  // wall would reconstruct nothing.
  seed.at(0, 0) = 1;
  ExpectReconstructionMatchesBfs(seed, corridor);
}

TEST_F(RastOpsTest, RunCodesAndCornerConnectivity) {
  // A vertical and a horizontal stroke crossing; the seed lies on the crossing.
  Grid mask(40, 30), seed(40, 30);
  for (int32_t y = 3; y < 25; ++y) mask.at(10, y) = 1;
  for (int32_t x = 2; x < 35; ++x) mask.at(x, 12) = 1;
  // Codes 5 and 6 must leave this pixel out: neither column 11 nor row 13 holds a seed, and these
  // codes do not turn from one direction into the other.
  mask.at(11, 13) = 1;  // corner neighbour of the crossing row
  seed.at(10, 12) = 1;
  seed.at(20, 12) = 1;
  for (int code : {5, 6}) {
    Grid out, after;
    ASSERT_EQ(Reconstruct(seed, mask, code, kWide, &out, &after), 0);
    Grid expect(40, 30);
    if (code == 5) {
      for (int32_t y = 3; y < 25; ++y) expect.at(10, y) = 1;
      // Code 5 follows vertical runs. The seed at (20, 12) has white above and below, so its run
      // is that single pixel, while the seed at (10, 12) brings back rows 3 to 24.
      expect.at(20, 12) = 1;
    } else {
      // Code 6 follows horizontal runs, and both seeds lie in the same one, x = 2 to 34.
      for (int32_t x = 2; x < 35; ++x) expect.at(x, 12) = 1;
    }
    EXPECT_TRUE(out == expect) << code;
  }
  Grid diagonal(8, 8), dseed(8, 8);
  // The two pixels touch at a corner only, so the second is reached with code 4 and not with code
  // 3.
  diagonal.at(2, 2) = diagonal.at(3, 3) = 1;
  dseed.at(2, 2) = 1;
  for (const RastMargins& m : {kWide, kNone})
    for (int code : {3, 4}) {
      Grid out, after;
      Reconstruct(dseed, diagonal, code, m, &out, &after);
      EXPECT_EQ(out.at(3, 3), code == 4 ? 1 : 0);
    }
}

TEST_F(RastOpsTest, ReconstructionChecksItsArguments) {
  RastImage* a = RastCreate(20, 10, kWide);
  RastImage* b = RastCreate(20, 10, kWide);
  RastImage* c = RastCreate(21, 10, kWide);
  RastImage* shifted = RastCreate(20, 10, {32, 32, 64, 32});
  EXPECT_EQ(MorphReconstruct(a, b, c, 3, 1), -3);
  // The sizes agree here and only the margins differ, which is refused with the same -3 as a wrong
  // width.
  EXPECT_EQ(MorphReconstruct(a, b, shifted, 3, 1), -3);
  EXPECT_EQ(MorphReconstruct(a, b, b, 7, 1), -1);
  EXPECT_EQ(MorphReconstruct(a, a, b, 3, 0), -1);
  // Mask and output may not be the same image, because both are written. Seed and output may be,
  // as the in-place test shows.
  EXPECT_EQ(MorphReconstruct(a, b, b, 3, 1), -1);
  EXPECT_EQ(MorphReconstructPortable(a, b, b, 3), -1);
  EXPECT_EQ(MorphReconstructPortable(a, a, c, 3), -3);
  RastImage* rowsDiffer = RastCreate(20, 10, {0, 0, 32, 32});
  // These are buffer coordinates: with margins of 32 they mean image pixel (8, 8). The start is
  // black in a, so the -3 below comes from the differing layout and not from a white start.
  RastSetPixel(a, 40, 40, 1);
  EXPECT_EQ(MorphSeedFillRuns(40, 40, a, rowsDiffer, 3), -3);
  // A start outside the buffer is no error; it gives 0, as nothing can be filled from there.
  EXPECT_EQ(MorphSeedFillRuns(-1, 40, a, b, 3), 0);
  EXPECT_EQ(MorphSeedFillRuns(40, 100000, a, b, 3), 0);
  // An unsupported code path gives -8. The fixture sets the path back to 1 before the next test.
  StateVarSet(kStateRasterCodePath, 5);
  EXPECT_EQ(MorphReconstruct(a, a, b, 3, 1), -8);
  for (RastImage* r : {a, b, c, shifted, rowsDiffer}) RastFree(&r);
}

TEST_F(RastOpsTest, FillStackGrowsPastItsFirstBlock) {
  // 6000 teeth standing on a bar: one fill pushes a segment for every tooth.
  const int32_t width = 12000;
  Grid comb(width, 4), seed(width, 4);
  for (int32_t x = 0; x < width; ++x) comb.at(x, 3) = 1;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < width; x += 2) comb.at(x, y) = 1;
  seed.at(0, 3) = 1;
  Grid out, after;
  ASSERT_EQ(Reconstruct(seed, comb, 3, kNone, &out, &after), 0);
  EXPECT_TRUE(out == comb);
  FillStack stack{};
  ASSERT_EQ(MorphFillStackAlloc(&stack), 0);
  // This capacity must stay below the 6000 teeth above, or the comb no longer makes the stack grow
  // and has to be widened.
  EXPECT_EQ(stack.capacity, 5000);
  MorphFillStackFree(&stack);
  EXPECT_EQ(stack.base, nullptr);
}

TEST_F(RastOpsTest, FillHolesAgreesWithBfsOnBothPaths) {
  const Grid page = rtest::FromPbm(testbench::RenderTextPage(500, 300, 20, 5));
  const Grid spiral = rtest::SpiralWalls(101);  // no hole: the corridor reaches the border
  Grid ring(30, 30);
  for (int32_t i = 5; i <= 20; ++i) ring.at(i, 5) = ring.at(i, 20) = ring.at(5, i) = ring.at(20, i) = 1;
  Grid open = ring;
  // The gap in column 5 joins the inside of the ring to the white strip that reaches x = 0, so
  // nothing in this image may be filled.
  for (int32_t x = 0; x <= 5; ++x) open.at(x, 12) = 0, open.at(x, 13) = 0;  // opened to the border
  for (int32_t x = 0; x < 5; ++x) open.at(x, 5) = open.at(x, 20) = 1;       // ... by a channel
  for (const Grid* g : std::initializer_list<const Grid*>{&page, &spiral, &ring, &open})
    for (const RastMargins& m : {kWide, kNone})
      for (int code : {3, 4}) {
        SCOPED_TRACE(std::to_string(g->w) + (m.left ? " fast" : " portable") + std::to_string(code));
        RastImage* source = rtest::ToRast(*g, m);
        RastImage* dest = rtest::ToRast(Grid(g->w, g->h), m);
        ASSERT_EQ(MorphFillHoles(source, dest, code), 0);
        // Code 3 means 4-connected holes, so the background passes through corner gaps and a
        // region touching it by a corner stays white. With code 4 the same region is filled.
        EXPECT_TRUE(rtest::FromRast(dest) == rtest::BfsFillHoles(*g, code == 3));
        // With a separate destination the source must stay intact, and the in-place call below
        // relies on that to start from the same image.
        EXPECT_EQ(rtest::FromRast(source), *g);
        // In place.
        ASSERT_EQ(MorphFillHoles(source, source, code), 0);
        EXPECT_TRUE(rtest::FromRast(source) == rtest::FromRast(dest));
        RastFree(&source);
        RastFree(&dest);
      }
  Grid filledRing = ring;
  for (int32_t y = 6; y < 20; ++y)
    for (int32_t x = 6; x < 20; ++x) filledRing.at(x, y) = 1;
  // The reference itself is held against answers known by hand: the ring gains its 14 x 14 inside
  // and the spiral gains nothing.
  EXPECT_EQ(rtest::BfsFillHoles(ring, true), filledRing);
  EXPECT_EQ(rtest::BfsFillHoles(spiral, true), spiral);
}

TEST_F(RastOpsTest, FillHolesRefusesBadArgumentsBeforeWriting) {
  std::mt19937 rng(8);
  const Grid g = rtest::RandomGrid(40, 20, rng, 0.5);
  RastImage* source = rtest::ToRast(g, kWide);
  RastImage* dest = rtest::ToRast(g, kWide);
  RastImage* other = rtest::ToRast(Grid(41, 20), kWide);
  EXPECT_EQ(MorphFillHoles(source, dest, 5), -1);
  EXPECT_EQ(MorphFillHoles(source, other, 3), -3);
  // Both refused calls must leave their destinations as they were, so a caller can go on using the
  // image after an error.
  EXPECT_EQ(rtest::FromRast(dest), g);
  EXPECT_EQ(rtest::FromRast(other), Grid(41, 20));
  for (RastImage* r : {source, dest, other}) RastFree(&r);
}

}  // namespace
}  // namespace tvk
