// Component extraction held against a breadth-first labeller on rendered
// pages, run lists that redraw the page, and the reported failures: a
// component too large for a run list, allocation failures of the set and
// during labelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "raster/ccr.h"
#include "raster/rast_stats.h"
#include "tests/components/reference.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using reference::Component;
using rtest::Grid;
using CcrTest = rtest::RasterTest;

// The margins are not all alike, so taking one for another would shift boxes and redrawn pixels
// and fail the comparisons.
constexpr RastMargins kMargins{32, 16, 64, 32};

// Besides converting the boxes to image coordinates with inclusive edges, this checks the chain
// itself: each record's index is its position, and the chain is as long as the set's count. The
// sort comes last because the index check needs the chain's own order.
std::vector<Component> FromSet(const CcrSet* set, const RastImage* r) {
  std::vector<Component> out;
  uint32_t index = 0;
  for (const CcrComponent* c = set->first; c; c = c->next, ++index) {
    EXPECT_EQ(c->index, index) << "records indexed in chain order";
    const int32_t x = c->x - r->marginLeft, y = c->y - r->marginTop;
    out.push_back({x, y, x + c->width - 1, y + c->height - 1, c->pixels});
  }
  EXPECT_EQ(index, set->count);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(CcrTest, RenderedPagesAgreeWithBreadthFirstAndRunsRedrawThePage) {
  for (int dpi : {200, 300, 400}) {
    // The page is 8.5 by 2 inches with 10 point text, in whole pixels: at 200 dpi 1,700 by 400,
    // and 10 * 200 / 72 rounds down to 27.
    const PbmImage pbm = testbench::RenderTextPage(17 * dpi / 2, 2 * dpi, 10 * dpi / 72, dpi);
    const Grid page = rtest::FromPbm(pbm);
    RastImage* r = rtest::ToRast(page, kMargins);
    for (int32_t connectivity : {0, 1}) {
      // One reference serves both run settings, since keeping runs must not change which
      // components are found.
      const auto expect = reference::BreadthFirst(testbench::FromPbm(pbm, 32), connectivity == 1);
      for (int32_t keepRuns : {0, 1}) {
        const std::string why = std::to_string(dpi) + " dpi, connectivity " + std::to_string(connectivity) +
                                ", runs " + std::to_string(keepRuns);
        CcrSet* set = CcrExtract(r, nullptr, connectivity, keepRuns, nullptr, 0);
        ASSERT_NE(set, nullptr) << why;
        EXPECT_EQ(set->status, kRastOk) << why;
        EXPECT_EQ(FromSet(set, r), expect) << why;
        EXPECT_EQ(r->wordOrder, 0u) << why;
        EXPECT_EQ(rtest::FromRast(r), page) << why << ": bitmap handed back in byte order";
        if (keepRuns) {
          // Each black pixel belongs to a component, so drawing all of them at their own places
          // (mode 0) has to give the whole page back. A run that is missing, misplaced or too long
          // shows up as a difference.
          RastImage* redraw = RastCreate(page.w, page.h, kMargins);
          for (const CcrComponent* c = set->first; c; c = c->next)
            ASSERT_EQ(CcrDrawComponent(c, redraw, 0), 0) << why;
          EXPECT_EQ(rtest::FromRast(redraw), page) << why << ": runs redraw the page";
          RastFree(&redraw);
        }
        CcrFree(set);
      }
    }
    RastFree(&r);
  }
}

TEST_F(CcrTest, SmallCases) {
  Grid diagonal(4, 3);
  diagonal.at(1, 0) = diagonal.at(2, 1) = 1;
  RastImage* r = rtest::ToRast(diagonal, kMargins);
  struct Case {
    const char* why;
    int32_t connectivity;
    uint32_t count;
  } cases[] = {{"diagonal neighbours apart under 4-connectivity", 0, 2},
               {"diagonal neighbours joined under 8-connectivity", 1, 1}};
  for (const Case& c : cases) {
    CcrSet* set = CcrExtract(r, nullptr, c.connectivity, 0, nullptr, 0);
    EXPECT_EQ(set->count, c.count) << c.why;
    CcrFree(set);
  }
  // Mode 1 puts the component's corner at the first image pixel.
  CcrSet* set = CcrExtract(r, nullptr, 1, 1, nullptr, 0);
  // The component's box starts at (1, 0), so its pixels (1, 0) and (2, 1) move to (0, 0) and (1,
  // 1).
  RastImage* at = RastCreate(4, 3, kMargins);
  ASSERT_EQ(CcrDrawComponent(set->first, at, 1), 0);
  Grid moved(4, 3);
  moved.at(0, 0) = moved.at(1, 1) = 1;
  EXPECT_EQ(rtest::FromRast(at), moved);
  CcrFree(set);

  // A blank image gives a set with no components, not null; null is the answer to refused
  // arguments, as the two calls further down show.
  RastImage* blank = RastCreate(10, 10, kMargins);
  set = CcrExtract(blank, nullptr, 0, 0, nullptr, 0);
  EXPECT_EQ(set->count, 0u);
  EXPECT_EQ(set->first, nullptr);
  CcrFree(set);
  // A box that reaches far below the three-row image is refused outright, not cut down to the
  // buffer.
  const uint16_t outside[4] = {0, 0, 10, 9999};
  EXPECT_EQ(CcrExtract(r, outside, 0, 0, nullptr, 0), nullptr) << "box past the buffer";
  EXPECT_EQ(CcrExtract(r, nullptr, 2, 0, nullptr, 0), nullptr) << "no such connectivity";
  RastFree(&r), RastFree(&at), RastFree(&blank);
}

// A filter's return value decides a component's fate: 0 drops it from the set, 1 keeps it.
int RejectAll(int32_t, int32_t, int32_t, int32_t, int64_t, int32_t, int32_t, int32_t, IpsLabelRun*,
              uint32_t) {
  return 0;
}

TEST_F(CcrTest, FilterThatRejectsAllLeavesPoolsThatFreeDestroys) {
  Grid g(8, 8);
  g.at(3, 3) = 1;
  RastImage* r = rtest::ToRast(g, kMargins);
  CcrSet* set = CcrExtract(r, nullptr, 0, 1, RejectAll, 0);
  EXPECT_EQ(set->count, 0u);
  // The handles are copied first because the set cannot be read once it is freed. The pools exist
  // even though no component was kept, and CcrFree has to destroy all three.
  const int pools[] = {set->componentPool, set->runInfoPool, set->variablePool};
  for (int p : pools) EXPECT_NE(PoolDescriptorOf(p), nullptr);
  CcrFree(set);
  for (int p : pools) EXPECT_EQ(PoolDescriptorOf(p), nullptr);
  RastFree(&r);
}

// A filter that draws each component's run chain into drawTarget at its own
// place and keeps nothing, as page preparation's filters do.
RastImage* drawTarget = nullptr;
// The filter is a plain function pointer, so the bitmap to draw into and the results travel
// through globals. A test sets both before it extracts.
std::vector<int> drawResults;
// Passes the chain on to CcrDrawRunInfo with the component's top row, height and run count, and
// notes the result, 0 when it was drawn. Returning 0 then drops the component, so the set stays
// empty while the page builds up in drawTarget.
int DrawChain(int32_t, int32_t y, int32_t, int32_t height, int64_t, int32_t runs, int32_t, int32_t,
              IpsLabelRun* chain, uint32_t) {
  drawResults.push_back(CcrDrawRunInfo(chain, drawTarget, height, runs, y, drawTarget->marginLeft,
                                       drawTarget->marginTop, 0, 0));
  return 0;
}

TEST_F(CcrTest, RunChainsHandedToTheFilterRedrawThePage) {
  const PbmImage pbm = testbench::RenderTextPage(1700, 400, 28, 200);
  const Grid page = rtest::FromPbm(pbm);
  RastImage* r = rtest::ToRast(page, kMargins);
  for (int32_t connectivity : {0, 1}) {
    // Each connectivity gets a fresh target; pixels left by the first pass would hide what the
    // second one failed to draw.
    drawTarget = RastCreate(page.w, page.h, kMargins);
    drawResults.clear();
    CcrSet* set = CcrExtract(r, nullptr, connectivity, 1, DrawChain, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 0u);
    EXPECT_FALSE(drawResults.empty());
    EXPECT_EQ(std::count(drawResults.begin(), drawResults.end(), 0),
              static_cast<std::ptrdiff_t>(drawResults.size()));
    EXPECT_EQ(rtest::FromRast(drawTarget), page) << "connectivity " << connectivity;
    CcrFree(set);
    RastFree(&drawTarget);
  }
  RastFree(&r);
}

// The counter runs from 0 to 1000 inclusive, so 1000 is still handed out before 0 follows. The
// loop first brings it to 999, from wherever earlier extractions left it.
TEST_F(CcrTest, PoolNameCounterWrapsAfterThousand) {
  while (CcrPoolCounterGet() != 999) CcrPoolCounterNext();
  EXPECT_EQ(CcrPoolCounterNext(), 1000);
  EXPECT_EQ(CcrPoolCounterNext(), 0);
  EXPECT_EQ(CcrPoolCounterNext(), 1);
}

TEST_F(CcrTest, ComponentBeyondRunListLimitIsReportedNotEmptied) {
  // Full rows alternating with rows of 32 single pixels: one component of
  // 33 runs per two rows, 66,000 runs in all.
  Grid comb(64, 4000);
  for (int32_t y = 0; y < comb.h; ++y)
    for (int32_t x = 0; x < comb.w; ++x) comb.at(x, y) = (y % 2 == 0) || (x % 2 == 0);
  RastImage* r = rtest::ToRast(comb, kMargins);
  // A full row is one run and a comb row 32, and each comb pixel touches the full row above it, so
  // 4-connectivity joins everything: 2,000 row pairs of 33 runs make 66,000.
  CcrSet* set = CcrExtract(r, nullptr, 0, 1, nullptr, 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->status, kRastTooManyRuns);
  ASSERT_EQ(set->count, 1u);
  // The component stays in the set with its true run count and a null run list. Code that draws or
  // walks runs has to check for that null, since the count alone does not say that the runs are
  // there.
  EXPECT_EQ(set->first->runCount, 66000u);
  EXPECT_EQ(set->first->runs, nullptr);
  EXPECT_EQ(CcrDrawComponent(set->first, r, 0), -1) << "no run info to draw";
  CcrFree(set);
  drawTarget = RastCreate(comb.w, comb.h, kMargins);
  drawResults.clear();
  CcrFree(CcrExtract(r, nullptr, 0, 1, DrawChain, 0));
  // Exactly one result means the filter was still called for the oversized component, and the draw
  // refused the chain before it set a pixel.
  EXPECT_EQ(drawResults, std::vector<int>{kRastTooManyRuns}) << "the chain is too long to draw";
  EXPECT_EQ(RastCountBlack(drawTarget), 0u) << "nothing drawn";
  RastFree(&drawTarget);
  RastFree(&r);
}

TEST_F(CcrTest, SetThatCannotBeAllocatedIsNull) {
  Grid g(8, 8);
  g.at(1, 1) = 1;
  RastImage* r = rtest::ToRast(g, kMargins);
  // The current pool is saved and put back before the second half, which needs working allocations
  // to fail for its own reason.
  int previous = PPCurrent();
  PPSetCurrent(0);  // every lifetime allocation now fails
  EXPECT_EQ(CcrExtract(r, nullptr, 0, 0, nullptr, 0), nullptr);
  PPSetCurrent(previous);
  std::vector<int> taken;  // no pool handle left for the set's pools
  // PoolCreate returns 0 once the handles run out, which ends the loop, so 0 never enters the
  // list. The fillers are destroyed afterwards to give the handles back.
  for (int h; (h = PoolCreate("filler", 0, 0, 16, 4, nullptr)) != 0;) taken.push_back(h);
  EXPECT_EQ(CcrExtract(r, nullptr, 0, 1, nullptr, 0), nullptr);
  for (int h : taken) PoolDestroy(h);
  RastFree(&r);
}

void* RefuseBlock(size_t) { return nullptr; }
void ReleaseBlock(void*, size_t) {}
const BlockSource kRefusing{RefuseBlock, ReleaseBlock};
// Holds the handle that the set's component pool is going to get, so that the filter can reach
// this pool while the extraction is still running.
int componentPoolHandle = 0;

// Lets the first component through, then makes the component pool refuse.
int StarveAfterFirst(int32_t, int32_t, int32_t, int32_t, int64_t, int32_t, int32_t, int32_t, IpsLabelRun*,
                     uint32_t) {
  // The count is static and never reset, so the pool is starved just once, at the first component
  // this filter ever sees.
  static int calls = 0;
  if (++calls == 1) PoolSetBlockSource(componentPoolHandle, &kRefusing);
  return 1;
}

TEST_F(CcrTest, RunningOutOfMemoryWhileLabellingIsReported) {
  Grid g(20, 4);
  // Every second pixel of one row is set, which makes ten separate components.
  for (int32_t x = 0; x < 20; x += 2) g.at(x, 1) = 1;
  RastImage* r = rtest::ToRast(g, kMargins);
  // A pool made and destroyed at once shows which handle comes next. This holds only while the
  // component pool is the first one that CcrExtract creates, which the check on set->componentPool
  // confirms.
  componentPoolHandle = PoolCreate("probe", 0, 0, 16, 4, nullptr);  // the next handle free
  PoolDestroy(componentPoolHandle);
  CcrSet* set = CcrExtract(r, nullptr, 0, 0, StarveAfterFirst, 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->componentPool, componentPoolHandle);
  EXPECT_EQ(set->status, kRastNoMemory) << "a partial set says so";
  EXPECT_LT(set->count, 10u);
  EXPECT_EQ(rtest::FromRast(r), g) << "bitmap handed back in byte order after the stop";
  CcrFree(set);
  RastFree(&r);
}

}  // namespace
}  // namespace tvk
