// Run finders and the run-based component labeller, held against naive row
// scans and a breadth-first labeller on random images and rendered pages,
// plus the stated small cases, stops and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/components/reference.h"
#include "tests/support/testbench.h"
#include "tvk/ipsruns.h"

namespace tvk {
namespace {

using reference::Component;
using testbench::WordImage;

// Builds a test image from text rows, where '#' is black and anything else is white. The width
// comes from rows[0], so the list must not be empty and no later row may be longer than the first.
WordImage FromStrings(const std::vector<std::string>& rows, int32_t frame = 0) {
  WordImage img(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 1, frame);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      img.Set(static_cast<int32_t>(x), static_cast<int32_t>(y), rows[y][x] == '#');
  return img;
}

// Columns count from 0 and the limit is inclusive. In the first row black covers columns 5 to 9,
// so a limit of 7 cuts that run to 5..7, and a start of 6 reports 6..7 although the run began
// earlier.
TEST(IpsNextRun, StatedCases) {
  WordImage row = FromStrings({".....#####......"});
  WordImage lead = FromStrings({"####............"});
  struct Case {
    const char* why;
    WordImage* img;
    int32_t start, limit, colour;
    IpsStatus status;
    int32_t first, last;
  } cases[] = {
      {"run cut at the limit", &row, 0, 7, 1, kIpsOk, 5, 7},
      {"run begun before start reported from start", &row, 6, 7, 1, kIpsOk, 6, 7},
      {"no run between start and limit", &row, 8, 7, 1, kIpsNoRun, 0, 0},
      {"start past the run", &row, 10, 15, 1, kIpsNoRun, 0, 0},
      {"white run after a black start", &lead, 0, 15, 0, kIpsOk, 4, 15},
      {"white run from column 0", &row, 0, 15, 0, kIpsOk, 0, 4},
  };
  // Note the argument order: limit comes before start. The outputs begin at -1, so the 0, 0
  // expected for kIpsNoRun shows that both are written even when no run is found.
  for (const Case& c : cases) {
    int32_t a = -1, b = -1;
    EXPECT_EQ(IpsNextRun(nullptr, c.img->Bits(), c.limit, c.start, c.colour, &a, &b), c.status) << c.why;
    EXPECT_EQ(a, c.first) << c.why;
    EXPECT_EQ(b, c.last) << c.why;
  }
}

// Black runs of one row by testing every pixel.
std::vector<IpsRunPair> NaiveRuns(const WordImage& img, int32_t y, int32_t start, int32_t limit) {
  std::vector<IpsRunPair> runs;
  for (int32_t x = start; x <= limit; ++x) {
    if (!img.Get(x, y)) continue;
    // A black pixel right after the last stored run extends it; otherwise it opens a new run. For
    // "#.##" pixel 0 gives {0,0}, pixel 2 opens {2,2} and pixel 3 stretches that to {2,3}.
    if (!runs.empty() && runs.back().last == x - 1) runs.back().last = x;
    else runs.push_back({x, x});
  }
  return runs;
}

TEST(IpsRowRuns, RandomRowsAgreeWithPixelScan) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 300; ++iter) {
    WordImage img(1 + static_cast<int32_t>(rng() % 200), 1, 1, 0);
    testbench::FillRandom(img, rng, (rng() % 10) / 10.0);
    const int32_t start = static_cast<int32_t>(rng() % img.width);
    // The remainder is below width - start, so start <= limit <= width - 1 holds for every row,
    // including rows one pixel wide.
    const int32_t limit = start + static_cast<int32_t>(rng() % (img.width - start));
    const auto want = NaiveRuns(img, 0, start, limit);
    // One slot more than needed keeps the capacity above zero when the row has no black pixel; a
    // capacity of 0 is a bad argument, not an empty result.
    std::vector<IpsRunPair> got(want.size() + 1);
    IpsRunPair* end = nullptr;
    ASSERT_EQ(
        IpsRowRuns(nullptr, img.Bits(), limit, start, got.data(), static_cast<int32_t>(got.size()), 32, &end),
        kIpsOk);
    // The end pointer is the only source of the run count, so it is compared first; the loop below
    // then reads only pairs that were filled.
    ASSERT_EQ(end - got.data(), static_cast<ptrdiff_t>(want.size())) << "iter " << iter;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].first, want[i].first + 32) << "offset added, iter " << iter;
      ASSERT_EQ(got[i].last, want[i].last + 32) << "offset added, iter " << iter;
    }
  }
}

TEST(IpsRowRuns, FullArrayAndBadArguments) {
  // Three runs, at columns 0, 2 and 4, meet an array of two: the first two pairs are stored and
  // the third run forces kIpsRunArrayFull.
  WordImage img = FromStrings({"#.#.#..........."});
  IpsRunPair pairs[2] = {};
  IpsRunPair* end = nullptr;
  EXPECT_EQ(IpsRowRuns(nullptr, img.Bits(), 15, 0, pairs, 2, 0, &end), kIpsRunArrayFull);
  EXPECT_EQ(end, nullptr) << "end not stored when the array is full";
  EXPECT_EQ(pairs[1].first, 2) << "the pairs that fit are written";
  EXPECT_EQ(IpsRowRuns(nullptr, img.Bits(), 15, 0, pairs, 0, 0, &end), kIpsBadArgument);
  EXPECT_EQ(IpsRowRuns(nullptr, nullptr, 15, 0, pairs, 2, 0, &end), kIpsBadArgument);
}

// Owns a context and a pool of run nodes for one test. Chains filled from the pool point into it,
// so they may be walked only while this object lives. The constructor uses EXPECT because gtest's
// ASSERT macros return from the function, which a constructor does not allow.
struct Pools {
  IpsContext ctx = testbench::MallocContext();
  IpsBlockPool* pool = nullptr;
  Pools() {
    EXPECT_EQ(
        IpsBlockPoolCreate(&ctx, &pool, sizeof(IpsLabelRun), 4, 0, IpsBlockAllocDefault, IpsBlockFreeDefault),
        kIpsOk);
  }
  ~Pools() { IpsBlockPoolDestroy(&ctx, &pool); }
};

// Lists the runs of one row, left to right. The walk ends at the node whose first is kIpsRunEnd or
// more, not at a null link, because spare nodes from an earlier, fuller row may still hang behind
// that end node.
std::vector<std::pair<int, int>> ChainRuns(const IpsLabelRun* node) {
  std::vector<std::pair<int, int>> runs;
  for (; node->first < kIpsRunEnd; node = node->link) {
    EXPECT_EQ(node->comp, nullptr);
    runs.push_back({node->first, node->last});
  }
  return runs;
}

TEST(IpsRowRunChain, EmptyRowAndGrowingChain) {
  Pools p;
  // The head node belongs to the caller, not to the pool. Its comp starts as an arbitrary non-null
  // pointer, so the check for nullptr below proves that the row reader resets it.
  IpsLabelRun first{nullptr, 0, 0, reinterpret_cast<IpsLabelComp*>(&p)};
  WordImage blank(40, 1, 1, 0);
  ASSERT_EQ(IpsRowRunChain(&p.ctx, blank.Bits(), 39, 0, &first, p.pool), kIpsOk);
  EXPECT_EQ(first.first, kIpsRunEnd) << "an empty row is the end node alone";
  EXPECT_EQ(first.comp, nullptr);
  // Ten single pixels at even columns 0 to 18 and a pair at 20..21 make 11 runs. With the end node
  // that is a chain of 12, of which only the head is supplied by the caller.
  WordImage many = FromStrings({"#.#.#.#.#.#.#.#.#.#.##"});
  ASSERT_EQ(IpsRowRunChain(&p.ctx, many.Bits(), 21, 0, &first, p.pool), kIpsOk);
  const auto runs = ChainRuns(&first);
  ASSERT_EQ(runs.size(), 11u) << "missing nodes come from the pool";
  EXPECT_EQ(runs.back(), std::make_pair(20, 21));
  // Refilled with fewer runs: the spare nodes stay chained after the end node.
  WordImage two = FromStrings({"##..##................"});
  ASSERT_EQ(IpsRowRunChain(&p.ctx, two.Bits(), 21, 0, &first, p.pool), kIpsOk);
  EXPECT_EQ(ChainRuns(&first), (std::vector<std::pair<int, int>>{{0, 1}, {4, 5}}));
  // The head holds 0..1, the next node 4..5 and the third is the end node. Its link still leads to
  // nodes of the previous chain, which a later row can reuse without asking the pool.
  EXPECT_NE(first.link->link->link, nullptr);
}

TEST(IpsRunIter, YieldsEachRowOnceTopToBottom) {
  Pools p;
  // Row y has its single black pixel in column y, so a skipped, repeated or misaligned row would
  // show up as the wrong run.
  WordImage img = FromStrings({"#.......", ".#......", "..#.....", "...#...."});
  size_t size = 0;
  ASSERT_EQ(IpsRunIterSize(nullptr, &size), kIpsOk);
  EXPECT_EQ(size, sizeof(IpsRunIter));
  IpsRunIter iter;
  ASSERT_EQ(IpsRunIterInit(nullptr, &iter, img.Bits(), 0, 7, img.stride), kIpsOk);
  IpsLabelRun first{nullptr, 0, 0, nullptr};
  // The same head node is refilled for each row, so a row's chain has to be read before the next
  // call overwrites it.
  for (int y = 0; y < 4; ++y) {
    ASSERT_EQ(IpsRunIterNext(&p.ctx, &iter, &first, p.pool), kIpsOk);
    EXPECT_EQ(ChainRuns(&first), (std::vector<std::pair<int, int>>{{y, y}})) << "row " << y;
  }
  EXPECT_EQ(IpsRunIterNext(&p.ctx, nullptr, &first, p.pool), kIpsBadArgument);
}

// ---- Labelling -----------------------------------------------------------------

struct Report {
  // Positions are in full image coordinates, frame included: inner pixel (4, 1) of an image with
  // frame 32 is reported as (36, 33).
  int32_t left, top, width, height;
  int64_t pixels;
  // The run-chain callback gets no seed and stores -1 for both coordinates.
  int32_t runs, seedX, seedY;
  std::vector<std::pair<int32_t, std::pair<int, int>>> chain;  // run-chain variants: (row, run)
};

struct Collector {
  std::vector<Report> reports;
  // With the default of -1 the comparison with the report count cannot match, so labelling runs to
  // its end.
  int stopAfter = -1;  // callback answer 99 after this many reports
};

int OnSeed(IpsContext*, void* user, int32_t left, int32_t top, int32_t width, int32_t height, int64_t pixels,
           int32_t runs, int32_t seedX, int32_t seedY) {
  auto* c = static_cast<Collector*>(user);
  c->reports.push_back({left, top, width, height, pixels, runs, seedX, seedY, {}});
  // The report is stored before the stop is decided, so the collector also holds the one that
  // caused it. Any other report answers 0, which lets labelling go on.
  return static_cast<int>(c->reports.size()) == c->stopAfter ? 99 : 0;
}

// Reads the chain by the boundary rule: bottom row first, each row right to left.
int OnRuns(IpsContext*, void* user, int32_t left, int32_t top, int32_t width, int32_t height, int64_t pixels,
           int32_t runs, IpsLabelRun* newest) {
  auto* c = static_cast<Collector*>(user);
  Report r{left, top, width, height, pixels, runs, -1, -1, {}};
  int32_t row = top + height - 1;
  for (const IpsLabelRun* n = newest; n; n = n->link) {
    // Nodes carry no row, so it is derived. Two runs of one row have a white pixel between them:
    // after a run starting at 5, one ending at 3 or less is on the same row, and one ending at 4
    // or more must be a row higher. No row change is missed, since rows whose runs lie further
    // apart would not touch even at a corner. The test for newest keeps back() off an empty chain.
    if (n != newest && n->last >= r.chain.back().second.first - 1) --row;
    r.chain.push_back({row, {n->first, n->last}});
  }
  c->reports.push_back(std::move(r));
  return static_cast<int>(c->reports.size()) == c->stopAfter ? 99 : 0;
}

// Turns reports into the reference's form: inner coordinates with inclusive corners. With frame
// 32, left 36 and width 3 become columns 4 to 6. Sorting removes the reporting order, which the
// caller checks separately.
std::vector<Component> Boxes(const std::vector<Report>& reports, int32_t frame) {
  std::vector<Component> out;
  for (const Report& r : reports)
    out.push_back({r.left - frame, r.top - frame, r.left + r.width - 1 - frame, r.top + r.height - 1 - frame,
                   r.pixels});
  std::sort(out.begin(), out.end());
  return out;
}

// Labels the inner area with a minimum size of 1 by 1, so no component is dropped. The status is
// checked with EXPECT because ASSERT cannot be used in a function that returns a value.
Collector LabelSeed(IpsContext* ctx, WordImage& img, int slack) {
  Collector c;
  EXPECT_EQ(IpsLabelComponents(ctx, img.Bits(), img.stride, img.frame, img.frame, img.width, img.height, 1, 1,
                               slack, &c, OnSeed, nullptr),
            kIpsOk);
  return c;
}

Collector LabelRuns(IpsContext* ctx, WordImage& img, int slack) {
  Collector c;
  EXPECT_EQ(IpsLabelComponentsRuns(ctx, img.Bits(), img.stride, img.frame, img.frame, img.width, img.height,
                                   1, 1, slack, &c, OnRuns, nullptr),
            kIpsOk);
  return c;
}

// Both variants agree with the breadth-first labeller, report in bottom-row
// order, and the run chains redraw the image exactly with each component's counts.
void CheckAgainstReference(WordImage& img, const std::string& what) {
  IpsContext ctx = testbench::MallocContext();
  // Slack 0 joins runs only where they share a column; slack 1 also joins them at corners, which
  // is why the reference is told to follow diagonals exactly when slack is 1.
  for (int slack : {0, 1}) {
    const auto want = reference::BreadthFirst(img, slack == 1);
    const Collector seed = LabelSeed(&ctx, img, slack);
    ASSERT_EQ(Boxes(seed.reports, img.frame), want) << what << " slack " << slack;
    for (size_t i = 1; i < seed.reports.size(); ++i) {
      const Report& a = seed.reports[i - 1];
      const Report& b = seed.reports[i];
      // A component is complete only once a later row fails to extend it, so the bottom edges may
      // repeat from report to report but must not move up.
      ASSERT_LE(a.top + a.height, b.top + b.height) << what << ": reported by bottom row";
    }
    for (const Report& r : seed.reports)
      ASSERT_TRUE(img.Get(r.seedX - img.frame, r.seedY - img.frame)) << what << ": seed is black";
    const Collector runs = LabelRuns(&ctx, img, slack);
    ASSERT_EQ(Boxes(runs.reports, img.frame), want) << what << " chains, slack " << slack;
    WordImage redraw(img.width, img.height, 1, img.frame);
    for (const Report& r : runs.reports) {
      int64_t pixels = 0;
      // The start values lie one row below the component, so its first run counts as a step up.
      int32_t prevRow = r.top + r.height, prevFirst = 1 << 20;
      for (const auto& [row, run] : r.chain) {
        ASSERT_TRUE(row < prevRow || run.second < prevFirst - 1) << what << ": row order";
        prevRow = row, prevFirst = run.first;
        for (int32_t x = run.first; x <= run.second; ++x) redraw.Set(x - img.frame, row - img.frame, 1);
        pixels += run.second - run.first + 1;
      }
      // OnRuns counts rows up from the bottom edge. Ending exactly on the top edge shows that
      // every row change in the chain was recognised and that no row is absent.
      ASSERT_EQ(r.chain.back().first, r.top) << what << ": oldest run on the top row";
      ASSERT_EQ(pixels, r.pixels) << what;
      ASSERT_EQ(static_cast<int32_t>(r.chain.size()), r.runs) << what;
    }
    // Comparing every pixel catches what the counts cannot: a run given to the wrong place, a run
    // left out, or black drawn where the image is white.
    for (int32_t y = 0; y < img.height; ++y)
      for (int32_t x = 0; x < img.width; ++x)
        ASSERT_EQ(redraw.Get(x, y), img.Get(x, y)) << what << ": redraw at " << x << "," << y;
  }
}

TEST(IpsLabelComponents, RandomImagesAgreeWithBreadthFirst) {
  std::mt19937 rng(11);
  // Frames of 0 and 32 take turns, so coordinates are checked both with and without an offset. The
  // fill value ranges from 0.15 to 0.75 in steps of 0.1.
  for (int iter = 0; iter < 60; ++iter) {
    WordImage img(1 + static_cast<int32_t>(rng() % 150), 1 + static_cast<int32_t>(rng() % 60), 1,
                  iter % 2 ? 32 : 0);
    testbench::FillRandom(img, rng, 0.15 + (rng() % 7) / 10.0);
    testbench::ClearFrame(img);
    CheckAgainstReference(img, "random " + std::to_string(iter));
  }
}

// The chain a single-component image must give: every run of the image,
// bottom row first, each row right to left (rows of the inner area + frame).
std::vector<std::pair<int32_t, std::pair<int, int>>> SortedRuns(const WordImage& img) {
  std::vector<std::pair<int32_t, std::pair<int, int>>> out;
  for (int32_t y = img.height - 1; y >= 0; --y) {
    const size_t rowStart = out.size();
    for (int32_t x = 0; x < img.width; ++x) {
      if (!img.Get(x, y)) continue;
      int32_t e = x;
      while (e + 1 < img.width && img.Get(e + 1, y)) ++e;
      out.push_back({y + img.frame, {x + img.frame, e + img.frame}});
      // Jumps to the last pixel of the run; the loop's own increment then moves on to the white
      // pixel behind it.
      x = e;
    }
    // Only the part added for this row is turned round. For "##.#" the scan stores 0..1 and then
    // 3..3, and the reversal puts 3..3 first, while the rows below keep their place.
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(rowStart), out.end());
  }
  return out;
}

// Combs whose teeth join only at the bottom merge thousands of components
// in one row; the chain must keep the run order exactly, and quickly. The
// interleaved pair (teeth from a top bar between teeth from the bottom bar)
// joins rows whose runs alternate.
TEST(IpsLabelComponents, CombsKeepTheRunOrder) {
  IpsContext ctx = testbench::MallocContext();
  struct Case {
    const char* what;
    int32_t teeth, height;
    bool interleaved;
  };
  // The comb's teeth join one by one in the bottom row; 2000 teeth of 30
  // rows stay under the chain limit, 2000 of 40 go past it.
  for (const Case& c : {Case{"comb", 2000, 32, false}, Case{"interleaved", 150, 60, true},
                        Case{"past the limit", 2000, 40, false}}) {
    // Pitch 2 leaves one white column between teeth. Pitch 4 leaves room for a second tooth in the
    // middle, with a white column on either side, so teeth do not touch even with slack 1.
    const int32_t pitch = c.interleaved ? 4 : 2;
    WordImage img(c.teeth * pitch, c.height, 1, 32);
    for (int32_t x = 0; x < img.width; ++x) img.Set(x, c.height - 1, 1);
    if (c.interleaved)
      for (int32_t x = 0; x < img.width; ++x) img.Set(x, 0, 1);
    for (int32_t t = 0; t < c.teeth; ++t)
      for (int32_t y = 1; y < c.height - 1; ++y) {
        img.Set(t * pitch, y, 1);
        // The second set of teeth starts at row 2. White row 1 parts it from the top bar, so these
        // teeth join the rest only in the bottom row, while the first set touches both bars.
        if (c.interleaved && y > 1) img.Set(t * pitch + 2, y, 1);
      }
    const auto want = SortedRuns(img);
    for (int slack : {0, 1}) {
      const Collector got = LabelRuns(&ctx, img, slack);
      ASSERT_EQ(got.reports.size(), 1u) << c.what;
      EXPECT_EQ(got.reports[0].runs, static_cast<int32_t>(want.size())) << c.what;
      // Above the limit the callback gets a null chain but still the full run count. The plain
      // comb has 30 rows of 2000 teeth plus the bar, 60001 runs; the taller one has 38 such rows,
      // 76001 runs. Both branches are covered only while kIpsChainMaxRuns lies between 60001 and
      // 76000.
      if (want.size() > static_cast<size_t>(kIpsChainMaxRuns)) EXPECT_TRUE(got.reports[0].chain.empty());
      else EXPECT_EQ(got.reports[0].chain, want) << c.what << " slack " << slack;
    }
  }
}

TEST(IpsLabelComponents, RenderedPagesAgreeWithBreadthFirst) {
  for (int dpi : {200, 300, 400}) {
    // The strip is 8.5 by 2 inches at each resolution, 1700 by 400 pixels at 200 dpi, and 10 * dpi
    // / 72 converts 10 points to 27 pixels there.
    WordImage page = testbench::FromPbm(
        testbench::RenderTextPage(17 * dpi / 2, 2 * dpi, 10 * dpi / 72, static_cast<uint32_t>(dpi)), 32);
    CheckAgainstReference(page, std::to_string(dpi) + " dpi");
  }
}

TEST(IpsLabelComponents, StatedShapes) {
  IpsContext ctx = testbench::MallocContext();
  WordImage dot = FromStrings({"......", "....#.", "......"});
  Collector c = LabelSeed(&ctx, dot, 1);
  ASSERT_EQ(c.reports.size(), 1u);
  const Report& r = c.reports[0];
  EXPECT_EQ(std::vector<int64_t>({r.left, r.top, r.width, r.height, r.pixels, r.runs, r.seedX, r.seedY}),
            std::vector<int64_t>({4, 1, 1, 1, 1, 1, 4, 1}))
      << "one pixel";
  WordImage corner = FromStrings({"#.", ".#"});
  EXPECT_EQ(LabelSeed(&ctx, corner, 1).reports.size(), 1u) << "corner joins with slack 1";
  EXPECT_EQ(LabelSeed(&ctx, corner, 0).reports.size(), 2u) << "corner splits with slack 0";
  // The arms begin as two components and merge in the third row. Pixels are 2 + 2 + 5 = 9 and runs
  // 2 + 2 + 1 = 5, so the merge must add up both sides. The shape touches the last row, with no
  // white row of its own below it.
  WordImage u = FromStrings({"#...#", "#...#", "#####"});
  c = LabelSeed(&ctx, u, 0);
  ASSERT_EQ(c.reports.size(), 1u) << "U joined at the bottom";
  EXPECT_EQ(c.reports[0].pixels, 9);
  EXPECT_EQ(c.reports[0].runs, 5);
  EXPECT_EQ(c.reports[0].height, 3) << "reported in the extra empty row";
  WordImage blank(20, 5, 1, 0);
  EXPECT_TRUE(LabelSeed(&ctx, blank, 1).reports.empty());
  Collector none;
  // A width of 0 is a valid empty job and returns kIpsOk, whereas a slack of 2 is refused; neither
  // may call the callback.
  EXPECT_EQ(IpsLabelComponents(&ctx, u.Bits(), u.stride, 0, 0, 0, 3, 1, 1, 0, &none, OnSeed, nullptr),
            kIpsOk);
  EXPECT_EQ(IpsLabelComponents(&ctx, u.Bits(), u.stride, 0, 0, 5, 3, 1, 1, 2, &none, OnSeed, nullptr),
            kIpsBadArgument)
      << "slack above 1";
  EXPECT_TRUE(none.reports.empty());
}

TEST(IpsLabelComponents, MinimumSizeDropsSmallComponents) {
  IpsContext ctx = testbench::MallocContext();
  // The single pixel falls short of the 2 by 2 minimum in both directions, and the 3 by 2 block
  // meets it in both, so only the block starting at column 3 is left.
  WordImage img = FromStrings({"#..###", "...###"});
  Collector c;
  ASSERT_EQ(IpsLabelComponents(&ctx, img.Bits(), img.stride, 0, 0, 6, 2, 2, 2, 0, &c, OnSeed, nullptr),
            kIpsOk);
  ASSERT_EQ(c.reports.size(), 1u);
  EXPECT_EQ(c.reports[0].left, 3);
}

// Feeding an image band by band: each band is labelled on its own.
TEST(IpsLabeler, BandsAgreeWithWholeImageLabelling) {
  IpsContext ctx = testbench::MallocContext();
  WordImage page = testbench::FromPbm(testbench::RenderTextPage(900, 300, 20, 5), 32);
  IpsLabeler* labeler = nullptr;
  // One labeler serves all four combinations of slack and callback kind, so each pass also checks
  // that nothing carries over from the one before.
  ASSERT_EQ(IpsLabelerCreate(&ctx, &labeler, IpsBlockAllocDefault, IpsBlockFreeDefault), kIpsOk);
  for (int slack : {0, 1}) {
    for (bool runs : {false, true}) {
      Collector whole = runs ? LabelRuns(&ctx, page, slack) : LabelSeed(&ctx, page, slack);
      Collector fed;
      IpsRunIter iter;
      // The iterator is set on the first inner row by skipping frame rows of stride bytes. The
      // feed call is given page.frame as its first row number, so the reported tops match those of
      // the whole-image call.
      IpsRunIterInit(&ctx, &iter, page.Bits() + static_cast<size_t>(page.frame) * page.stride, page.frame,
                     page.frame + page.width - 1, page.stride);
      const IpsStatus s = runs ? IpsLabelerFeedRowsRuns(&ctx, labeler, page.frame, page.height, 1, 1, slack,
                                                        &iter, IpsRunIterNext, nullptr, &fed, OnRuns, nullptr)
                               : IpsLabelerFeedRows(&ctx, labeler, page.frame, page.height, 1, 1, slack,
                                                    &iter, IpsRunIterNext, nullptr, &fed, OnSeed, nullptr);
      ASSERT_EQ(s, kIpsOk);
      ASSERT_EQ(fed.reports.size(), whole.reports.size());
      for (size_t i = 0; i < fed.reports.size(); ++i) {
        ASSERT_EQ(fed.reports[i].left, whole.reports[i].left) << "same order, " << i;
        ASSERT_EQ(fed.reports[i].top, whole.reports[i].top) << i;
        ASSERT_EQ(fed.reports[i].pixels, whole.reports[i].pixels) << i;
        ASSERT_EQ(fed.reports[i].chain, whole.reports[i].chain) << i;
      }
    }
  }
  // Two bands: a component crossing the cut is reported once per band.
  WordImage bar = FromStrings({"..#..", "..#..", "..#..", "..#.."});
  Collector halves;
  // One iterator feeds both bands: the first call consumes rows 0 and 1, and the second goes on
  // from row 2. The first row number passed to the call only sets the reported position, so the
  // two must be kept in step.
  IpsRunIter iter;
  IpsRunIterInit(&ctx, &iter, bar.Bits(), 0, 4, bar.stride);
  ASSERT_EQ(IpsLabelerFeedRows(&ctx, labeler, 0, 2, 1, 1, 0, &iter, IpsRunIterNext, nullptr, &halves, OnSeed,
                               nullptr),
            kIpsOk);
  ASSERT_EQ(IpsLabelerFeedRows(&ctx, labeler, 2, 2, 1, 1, 0, &iter, IpsRunIterNext, nullptr, &halves, OnSeed,
                               nullptr),
            kIpsOk);
  ASSERT_EQ(halves.reports.size(), 2u);
  EXPECT_EQ(halves.reports[1].top, 2);
  EXPECT_EQ(IpsLabelerFeedRows(&ctx, labeler, 0, 2, 1, 1, 2, &iter, IpsRunIterNext, nullptr, &halves, OnSeed,
                               nullptr),
            kIpsBadArgument);
  // A negative row count is treated as no rows. The iterator has already passed the fourth and
  // last row, so this call must not ask it for another.
  EXPECT_EQ(IpsLabelerFeedRows(&ctx, labeler, 0, -1, 1, 1, 0, &iter, IpsRunIterNext, nullptr, &halves, OnSeed,
                               nullptr),
            kIpsOk);
  IpsLabelerDestroy(&ctx, &labeler);
  EXPECT_EQ(labeler, nullptr);
}

// Counts live blocks; refuses every allocation after `budget` of them.
struct Budget {
  int budget = 0, live = 0;
};
// The allocator callbacks have no argument for test data, so they reach their counters through
// this global. It points at a Budget on the test's stack: set it before creating a labeler, and
// destroy the labeler before that Budget goes out of scope.
Budget* gBudget = nullptr;
void* BudgetAlloc(IpsContext*, size_t bytes, int) {
  // The count goes down on refusals too, so once it runs out each later request fails as well. A
  // budget of 2 grants two blocks and refuses from the third on.
  if (gBudget->budget-- <= 0) return nullptr;
  ++gBudget->live;
  return std::malloc(bytes);
}
void BudgetFree(IpsContext*, void* block, size_t) {
  --gBudget->live;
  std::free(block);
}

IpsStatus StopRow(IpsContext*, void* arg, IpsLabelRun* first, IpsBlockPool* pool) {
  auto* iter = static_cast<IpsRunIter*>(arg);
  // The test below sets start to 0, so the very first row request stops. The value 42 is arbitrary
  // and only has to be recognisable in rowResult.
  if (iter->start == 0) return static_cast<IpsStatus>(42);
  return IpsRunIterNext(nullptr, iter, first, pool);
}

TEST(IpsLabelComponents, CallbackStopsWithItsValue) {
  IpsContext ctx = testbench::MallocContext();
  WordImage page = testbench::FromPbm(testbench::RenderTextPage(600, 200, 20, 2), 32);
  for (bool runs : {false, true}) {
    Collector c;
    c.stopAfter = 1;
    int result = 0;
    const IpsStatus s = runs ? IpsLabelComponentsRuns(&ctx, page.Bits(), page.stride, 32, 32, page.width,
                                                      page.height, 1, 1, 1, &c, OnRuns, &result)
                             : IpsLabelComponents(&ctx, page.Bits(), page.stride, 32, 32, page.width,
                                                  page.height, 1, 1, 1, &c, OnSeed, &result);
    EXPECT_EQ(s, kIpsStopped);
    EXPECT_EQ(result, 99);
    EXPECT_EQ(c.reports.size(), 1u);  // the sanitizer build checks that nothing leaked
  }
  // This budget is far larger than needed; here the allocator serves only to count the blocks
  // still live after a stopped labelling.
  Budget b{1 << 20, 0};
  gBudget = &b;
  IpsLabeler* labeler = nullptr;
  ASSERT_EQ(IpsLabelerCreate(&ctx, &labeler, BudgetAlloc, BudgetFree), kIpsOk);
  IpsRunIter iter{page.Bits(), page.stride, 0, 100};
  Collector c;
  int rowResult = 0;
  EXPECT_EQ(
      IpsLabelerFeedRows(&ctx, labeler, 0, 10, 1, 1, 1, &iter, StopRow, &rowResult, &c, OnSeed, nullptr),
      kIpsStopped);
  EXPECT_EQ(rowResult, 42) << "a row callback's stop is told apart from a component's";
  IpsLabelerDestroy(&ctx, &labeler);
  EXPECT_EQ(b.live, 0);
}

struct RowsThenStop {
  IpsRunIter iter;
  int32_t rows;
};
IpsStatus ReadRowsThenStop(IpsContext* ctx, void* arg, IpsLabelRun* first, IpsBlockPool* pool) {
  auto* r = static_cast<RowsThenStop*>(arg);
  // Hands out exactly `rows` rows and stops on the request after them: with 3, the fourth call
  // returns 42.
  if (r->rows-- <= 0) return static_cast<IpsStatus>(42);
  return IpsRunIterNext(ctx, &r->iter, first, pool);
}

// A labelling stopped by a component or row callback leaves runs and
// components behind; the next labelling on the same labeller must not join
// its rows to them.
TEST(IpsLabeler, LabellingAfterAStopStartsClean) {
  IpsContext ctx = testbench::MallocContext();
  WordImage page = testbench::FromPbm(testbench::RenderTextPage(900, 300, 20, 5), 32);
  IpsLabeler* labeler = nullptr;
  ASSERT_EQ(IpsLabelerCreate(&ctx, &labeler, IpsBlockAllocDefault, IpsBlockFreeDefault), kIpsOk);
  const uint8_t* top = page.Bits() + static_cast<size_t>(page.frame) * page.stride;
  const int32_t left = page.frame, right = page.frame + page.width - 1;
  for (bool runs : {false, true})
    for (int stopAfter : {1, 7, 40}) {
      SCOPED_TRACE((runs ? "runs, stop after " : "seeds, stop after ") + std::to_string(stopAfter));
      // The reader and its argument must match: IpsRunIterNext takes a plain IpsRunIter and
      // ReadRowsThenStop a RowsThenStop. The argument is passed untyped, so the compiler does not
      // catch a mismatch.
      auto feed = [&](Collector& c, auto& iter, IpsRowFn read) {
        return runs ? IpsLabelerFeedRowsRuns(&ctx, labeler, page.frame, page.height, 1, 1, 1, &iter, read,
                                             nullptr, &c, OnRuns, nullptr)
                    : IpsLabelerFeedRows(&ctx, labeler, page.frame, page.height, 1, 1, 1, &iter, read,
                                         nullptr, &c, OnSeed, nullptr);
      };
      const Collector whole = runs ? LabelRuns(&ctx, page, 1) : LabelSeed(&ctx, page, 1);
      // More than 40 components are needed so that even the largest stopAfter is reached before
      // the page ends.
      ASSERT_GT(whole.reports.size(), 40u);
      // Labels the whole page again on the labeler that was just stopped, with a fresh iterator,
      // and expects the result of an undisturbed run. ASSERT leaves only this lambda, so the test
      // goes on to the next case.
      auto expectClean = [&](const char* after) {
        Collector again;
        IpsRunIter iter;
        IpsRunIterInit(&ctx, &iter, top, left, right, page.stride);
        ASSERT_EQ(feed(again, iter, IpsRunIterNext), kIpsOk) << after;
        ASSERT_EQ(again.reports.size(), whole.reports.size()) << after;
        for (size_t i = 0; i < again.reports.size(); ++i) {
          ASSERT_EQ(again.reports[i].left, whole.reports[i].left) << after << i;
          ASSERT_EQ(again.reports[i].top, whole.reports[i].top) << after << i;
          ASSERT_EQ(again.reports[i].width, whole.reports[i].width) << after << i;
          ASSERT_EQ(again.reports[i].pixels, whole.reports[i].pixels) << after << i;
          ASSERT_EQ(again.reports[i].chain, whole.reports[i].chain) << after << i;
        }
      };
      Collector stopped;
      stopped.stopAfter = stopAfter;
      IpsRunIter iter;
      IpsRunIterInit(&ctx, &iter, top, left, right, page.stride);
      ASSERT_EQ(feed(stopped, iter, IpsRunIterNext), kIpsStopped);
      expectClean("a component callback's stop, ");
      // Stops after 3, 21 or 120 rows, all short of the 300-row page. The collector used here has
      // no stop of its own, so kIpsStopped can come only from the reader.
      RowsThenStop some{{}, stopAfter * 3};
      IpsRunIterInit(&ctx, &some.iter, top, left, right, page.stride);
      Collector cut;
      ASSERT_EQ(feed(cut, some, ReadRowsThenStop), kIpsStopped);
      expectClean("a row reader's stop, ");
    }
  IpsLabelerDestroy(&ctx, &labeler);
}

TEST(IpsLabeler, AllocationFailuresAreReportedAndFreeEverything) {
  IpsContext ctx = testbench::MallocContext();
  WordImage page = testbench::FromPbm(testbench::RenderTextPage(1200, 400, 24, 4), 32);
  bool finished = false;
  // Each round allows one more allocation than the last, so each allocation in turn is the first
  // to fail. The loop ends with the first budget that lets the whole page through.
  for (int budget = 0; !finished; ++budget) {
    Budget b{budget, 0};
    gBudget = &b;
    IpsLabeler* labeler = nullptr;
    const IpsStatus made = IpsLabelerCreate(&ctx, &labeler, BudgetAlloc, BudgetFree);
    // While the budget is too small for the labeler itself, creation must clean up on its own,
    // because there is no object to destroy.
    if (made != kIpsOk) {
      ASSERT_EQ(made, kIpsNoMemory);
      ASSERT_EQ(labeler, nullptr);
      ASSERT_EQ(b.live, 0) << "a failed create leaves nothing allocated, budget " << budget;
      continue;
    }
    IpsRunIter iter;
    IpsRunIterInit(&ctx, &iter, page.Bits() + 32 * page.stride, 32, 32 + page.width - 1, page.stride);
    Collector c;
    int rowResult = 0;
    const IpsStatus s = IpsLabelerFeedRowsRuns(&ctx, labeler, 32, page.height, 1, 1, 1, &iter, IpsRunIterNext,
                                               &rowResult, &c, OnRuns, nullptr);
    // A node the row reader cannot have stops the labelling with the reader's status.
    ASSERT_TRUE(s == kIpsOk || s == kIpsNoMemory || (s == kIpsStopped && rowResult == kIpsNoMemory)) << s;
    // Only a complete labelling ends the loop; the destroy and the live check below run for failed
    // rounds too, where a partly built chain has to be released.
    finished = s == kIpsOk;
    IpsLabelerDestroy(&ctx, &labeler);
    ASSERT_EQ(b.live, 0) << "budget " << budget;
  }
}

}  // namespace
}  // namespace tvk
