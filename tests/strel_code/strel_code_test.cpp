// The compiled forms of structuring elements: generated machine code (one
// word column or four per call) and the portable plan against the per-cell path (itself held against the
// naive reference) for every predefined element and for templates at the limits, the limits that refuse a
// template, and the size bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/morph/strel_fixture.h"
#include "tests/strel_code/compiled_forms.h"

namespace tvk {
namespace {

using morphref::Template;
using strelcode::Generated;
using strelcode::Portable;
using testbench::WordImage;

// Both compiled forms give the per-cell buffer, frame included, and the
// per-cell result is the naive one.
void ExpectFormsAgree(const std::string& name, const Template& t, const WordImage& src) {
  for (bool erode : {true, false}) {
    const std::string what = name + (erode ? " erode" : " dilate");
    // Dilation needs at least one hit cell (1). Without this skip, a template made only of misses
    // and zeros would fail the status asserts below.
    if (!erode && std::count(t.cells.begin(), t.cells.end(), 1) == 0) continue;  // refused: 5
    // The three holders own their routines and release them when the iteration ends, so the runs
    // below must stay in this scope.
    const Generated generated(erode, t);
    const strelcode::Wide wide(erode, t);
    const Portable portable(erode, t);
    // A failed ASSERT leaves only this function; the calling loop goes on with its next template
    // or image.
    ASSERT_EQ(generated.status, kIpsOk) << what;
    ASSERT_EQ(wide.status, kIpsOk) << what;
    ASSERT_EQ(portable.status, kIpsOk) << what;
    ASSERT_NE(generated.routine, nullptr) << what;
    ASSERT_NE(wide.routine, nullptr) << what;
    // The null routine selects the per-cell path. Its result is checked against the naive
    // reference first, so the whole-buffer comparisons that follow rest on a proven answer.
    const WordImage perCell = strelcode::Run(erode, t, nullptr, src);
    ASSERT_TRUE(
        morphref::InnerEqual(perCell, erode ? morphref::NaiveErode(src, t) : morphref::NaiveDilate(src, t)))
        << what;
    EXPECT_EQ(strelcode::Run(erode, t, portable.routine, src).store, perCell.store) << what << " portable";
    EXPECT_EQ(strelcode::Run(erode, t, generated.routine, src).store, perCell.store) << what << " generated";
    // The one-word routine stays null, so this run differs from the per-cell one just in the wide
    // routine, for which Run also passes kIpsWideStep.
    EXPECT_EQ(strelcode::Run(erode, t, nullptr, src, wide.routine).store, perCell.store) << what << " wide";
  }
}

TEST_F(StrelTest, EveryPredefinedElementCompiledMatchesPerCell) {
  // Heights above 64 rows give a second, shorter strip; widths not a
  // multiple of 32 a partial last word.
  const WordImage random = strelcode::RandomImage(101, 75, 2108, 0.6);
  // Rendered text adds the long strokes and blank areas that random pixels lack.
  const WordImage page = strelcode::RenderedPage();
  for (const auto& [name, s] : AllPredefined()) {
    ASSERT_NE(s, nullptr) << name;
    if (s->columns * s->rows == 1) continue;  // the kernels copy 1 x 1 templates themselves
    ExpectFormsAgree(name + " random", TemplateOf(*s), random);
    ExpectFormsAgree(name + " page", TemplateOf(*s), page);
  }
}

// Fills a template with one cell value: 1 is a hit, 2 a miss, and 0 counts for neither. Cells are
// stored row by row, and the cast widens the count before the multiplication.
Template Solid(int32_t columns, int32_t rows, int32_t ax, int32_t ay, uint8_t cell = 1) {
  return {columns, rows, ax, ay, std::vector<uint8_t>(static_cast<size_t>(columns) * rows, cell)};
}

TEST(StrelCode, TemplatesAtTheEdgesMatchPerCell) {
  Template hitMissFirst{3, 3, 1, 1, {2, 0, 1, 0, 1, 0, 1, 0, 2}};
  Template emptyTopAndBottom{3, 5, 1, 2, {0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0}};
  // A cell's offset is its index minus the anchor: columns 0 and 1 lie at +3 and +4, rows 0 and 1
  // at -4 and -3.
  Template offOrigin{2, 2, -3, 4, {1, 0, 0, 1}};  // every cell right of and above the origin
  Template sparseFar{63, 63, 31, 31, std::vector<uint8_t>(63 * 63, 0)};
  // The index is row * 63 + column, so 0, 62, 3906 and 3968 are the corners and 1984 is the anchor
  // cell. From anchor 31 the corners lie 31 cells away in both directions, the farthest reach that
  // compiles. The top right corner and the centre are misses.
  sparseFar.cells[0] = 1, sparseFar.cells[62] = 2, sparseFar.cells[62 * 63] = 1,
  sparseFar.cells[63 * 63 - 1] = 1, sparseFar.cells[31 * 63 + 31] = 2;
  Template checker = Solid(9, 7, 4, 3);
  // The width is odd, so stepping by two shifts the pattern by one cell on each new row and gives
  // a true checkerboard: 32 misses and 31 hits among 63 cells.
  for (size_t i = 0; i < checker.cells.size(); i += 2) checker.cells[i] = 2;
  const struct {
    const char* name;
    Template t;
  } cases[] = {
      {"1 x 3 vertical line", Solid(1, 3, 0, 1)},
      {"3 x 1 run", Solid(3, 1, 1, 0)},
      {"32 wide, anchor at the left (reach 31)", Solid(32, 1, 0, 0)},
      {"32 tall, anchor at the bottom", Solid(1, 32, 0, 31)},
      {"miss cells first", hitMissFirst},
      {"hit-free top and bottom rows", emptyTopAndBottom},
      {"origin outside the template", offOrigin},
      {"63 x 63 corners", sparseFar},
      {"checker of hits and misses", checker},
      {"11 x 11 brick", Solid(11, 11, 5, 5)},
  };
  // Two densities keep the results from being nearly all black or all white. Dilating by three
  // hits sets about 88 percent of the pixels at density 0.5 (1 - 0.5^3), but only about 14 percent
  // at 0.05.
  const WordImage random = strelcode::RandomImage(200, 140, 7, 0.5);
  const WordImage sparse = strelcode::RandomImage(70, 40, 8, 0.05);
  for (const auto& c : cases) {
    ExpectFormsAgree(std::string(c.name) + " random", c.t, random);
    ExpectFormsAgree(std::string(c.name) + " sparse", c.t, sparse);
  }
}

TEST(StrelCode, LimitsRefuseWithStatus5) {
  // Index 4 is the centre of the 3 x 3 template, its one counted cell. Erosion can test a miss,
  // while dilation has no hit to work from.
  Template onlyMiss = Solid(3, 3, 1, 1, 0);
  onlyMiss.cells[4] = 2;
  // A cell may lie at most 31 columns or rows from the anchor. With anchor 0, 32 columns reach
  // offset 31 and compile, while 33 reach offset 32 and are refused; anchor 32 puts cell 0 at
  // offset -32, which is refused too.
  const struct {
    const char* name;
    Template t;
    IpsStatus erode, dilate;
  } cases[] = {
      {"anchor x 32", Solid(33, 1, 32, 0), kIpsStrelUnsupported, kIpsStrelUnsupported},
      {"anchor y 32", Solid(1, 33, 0, 32), kIpsStrelUnsupported, kIpsStrelUnsupported},
      {"33 columns from anchor 0", Solid(33, 1, 0, 0), kIpsStrelUnsupported, kIpsStrelUnsupported},
      {"33 rows from anchor 0", Solid(1, 33, 0, 0), kIpsStrelUnsupported, kIpsStrelUnsupported},
      {"32 columns from anchor 0", Solid(32, 1, 0, 0), kIpsOk, kIpsOk},
      {"no counted cell", Solid(3, 3, 1, 1, 0), kIpsStrelUnsupported, kIpsStrelUnsupported},
      {"a miss cell counts for erosion only", onlyMiss, kIpsOk, kIpsStrelUnsupported},
      {"no columns", Template{0, 3, 0, 1, {1, 1, 1}}, kIpsStrelUnsupported, kIpsStrelUnsupported},
  };
  // The generator and the portable plan must accept and refuse the same templates, so both are
  // held to one expected status per operation.
  for (const auto& c : cases) {
    EXPECT_EQ(Generated(true, c.t).status, c.erode) << c.name;
    EXPECT_EQ(Portable(true, c.t).status, c.erode) << c.name;
    EXPECT_EQ(Generated(false, c.t).status, c.dilate) << c.name;
    EXPECT_EQ(Portable(false, c.t).status, c.dilate) << c.name;
  }
}

TEST(StrelCode, WorstCaseTemplatesStayWithinTheBound) {
  Template mixed = Solid(63, 63, 31, 31);
  // Alternating cells make hits and misses nearly equal in number, 1984 and 1985 of 3969, so code
  // for both kinds is needed throughout the template.
  for (size_t i = 0; i < mixed.cells.size(); i += 2) mixed.cells[i] = 2;
  for (const Template& t : {Solid(63, 63, 31, 31), Solid(63, 63, 31, 31, 2), mixed, Solid(2, 2, 0, 0)})
    for (bool erode : {true, false}) {
      // The first two cells are enough to tell: the all-miss template starts 2, 2, while the mixed
      // one starts 2, 1 and does have hits.
      if (!erode && t.cells[0] == 2 && t.cells[1] == 2) continue;  // no hit cell to dilate by
      const Generated g(erode, t);
      ASSERT_EQ(g.status, kIpsOk);
      EXPECT_GT(g.length, 0);
      // The bound also sized the buffer that the code was written to, so a longer length would
      // mean a write past its end.
      EXPECT_LE(g.length, g.bound);
      // The wide compiler is given its bound as the capacity, so a bound that is too small shows
      // up as a failed status and needs no length comparison.
      const strelcode::Wide w(erode, t);
      ASSERT_EQ(w.status, kIpsOk) << "wide code within its bound";
      EXPECT_GT(w.length, 0);
    }
  // A bound too small for the code is refused with status 7.
  IpsContext ctx = testbench::MallocContext();
  const Template brick = Solid(3, 3, 1, 1);
  std::vector<uint8_t> small(16);
  int32_t length = 0;
  EXPECT_EQ(IpsStrelCompileWideErode(&ctx, 3, 3, 1, 1, brick.cells.data(), small.data(), 16, &length),
            kIpsRunArrayFull);
  // A template without columns needs no code, so its size is 0.
  EXPECT_EQ(IpsStrelWideCodeSize(0, 3), 0);
}

TEST(StrelCode, GeneratorAllocatesTheBufferWhenGivenNone) {
  IpsContext ctx = testbench::MallocContext();
  const Template t = Solid(3, 3, 1, 1);
  // A null pointer on entry asks the generator to allocate through the context; the caller then
  // owns the buffer.
  uint8_t* code = nullptr;
  int32_t wordSize = 0, length = 0, bound = 0;
  ASSERT_EQ(IpsStrelCompileErode(&ctx, 3, 3, 1, 1, t.cells.data(), &wordSize, &code, &length), kIpsOk);
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(IpsStrelCodeSizeErode(&ctx, 3, 3, 1, 1, &bound), kIpsOk);
  EXPECT_LE(length, bound);
  // The buffer came from the context, so it goes back through the context's own free function and
  // user pointer.
  ctx.free[0](code, 0, ctx.user[0]);
  // Cleared so that the next call again starts without a buffer, and so that the last check shows
  // that the failed call handed none out.
  code = nullptr;
  // Without a context there is no allocator to ask, which is reported as lack of memory.
  EXPECT_EQ(IpsStrelCompileErode(nullptr, 3, 3, 1, 1, t.cells.data(), &wordSize, &code, &length),
            kIpsNoMemory);
  EXPECT_EQ(code, nullptr);
}

}  // namespace
}  // namespace tvk
