// The gap finder's band search, component assignment, stacked-block split,
// line measures, small-block merging and the placing of specks, rule
// pieces and straddling components.
#include "blocks/gap_finder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "blocks/span_run_stats.h"

namespace tvk {
namespace {

// Groups a region's components into text-line blocks by adding their widths up row by row and
// cutting the sum at its valleys. FindBlocks turns the bands into blocks, gives them the pending
// components that overlap them by 70 %, splits and merges blocks, and places specks and rule
// pieces; MergeBlocks, called after it, settles tall components still pending, cutting some in
// two. Components leave pending_ as blocks take them. The row arrays are scratch space sized by
// PrepareProfile, and later steps clear the rows they reuse. Blocks stay ordered from top to
// bottom, which the early exits of the searches depend on.
constexpr int32_t kProfileSpare = 512, kProfileMinLength = 500;
constexpr int32_t kNoTop = 32000, kFar = 32000;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr int kRoleRuleSpeck = 5;
constexpr int kKindLeftMark = 10, kKindRightOfLines = 11, kKindThinStroke = 12;
constexpr int32_t kCrowdedSpecks = 12, kTinyGapWidths = 20;

}  // namespace

// The share is that of the second range, so the order of the arguments matters. For rows 90 to
// 114, 25 rows, the limit is 17.5 cut to 17: a first range of 0 to 106 covers 17 and passes, 0 to
// 105 covers 16 and fails.
bool Overlap70(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) {
  if (lo1 < lo2 ? hi1 < lo2 : lo1 > hi2) return false;
  const int32_t ov = std::min(hi1, hi2) - std::max(lo1, lo2) + 1;
  return ov >= static_cast<int32_t>((hi2 - lo2 + 1) * 0.7);
}

int32_t OverlapLength(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) {
  return std::max(std::min(hi1, hi2) - std::max(lo1, lo2) + 1, 0);
}

// Follows the profile back from a row and returns the nearest lowest row met. A row that is no
// lower can end the walk only before limit, when the floor is at most half or the rise at least
// half / 2. With half 10, limit 18, and 12, 4, 2 and 9 at rows 20, 19, 18 and 17, it stops at row
// 17 and returns 18.
int32_t ValleyBack(const int32_t* p, int32_t lo, int32_t limit, int32_t from, int32_t half) {
  int32_t best = from, m = p[from];
  for (int32_t k = from - 1; k >= lo; --k) {
    if (p[k] < m) {
      m = p[k], best = k;
    } else if (k < limit && (m <= half || p[k] - m >= half / 2)) {
      break;
    }
  }
  return best;
}

int32_t ValleyForward(const int32_t* p, int32_t hi, int32_t from, int32_t limit, int32_t half) {
  int32_t best = from, m = p[from];
  for (int32_t k = from + 1; k < hi; ++k) {
    if (p[k] < m) {
      m = p[k], best = k;
    } else if (k > limit && (m < half || p[k] - m > half / 2)) {
      break;
    }
  }
  return best;
}

// Unlike ValleyBack it moves on over equal rows and so reaches the far side of a flat floor. With
// tolerance 12 and a floor of 3, a row of 15 ends the walk and one of 14 does not.
int32_t SlopeBack(const int32_t* p, int32_t lo, int32_t from, int32_t tolerance) {
  int32_t best = from, m = p[from];
  for (int32_t k = from - 1; k >= lo; --k) {
    if (p[k] <= m) m = p[k], best = k;
    else if (p[k] - m >= tolerance) break;
  }
  return best;
}

int32_t SlopeForward(const int32_t* p, int32_t hi, int32_t from, int32_t tolerance) {
  int32_t best = from, m = p[from];
  for (int32_t k = from + 1; k < hi; ++k) {
    if (p[k] <= m) m = p[k], best = k;
    else if (p[k] - m >= tolerance) break;
  }
  return best;
}

void ProfileRunsSplit(ProfileRunTable* t, const int32_t* p, int32_t lo, int32_t hi) {
  t->count = 0;
  bool open = false;
  ProfileRunTable::Entry run{};
  for (int32_t i = lo; i <= hi; ++i) {
    if (p[i] > 0) {
      if (!open) run = {0, i, i, 0}, open = true;
      run.end = i, run.sum += p[i];
      continue;
    }
    if (!open) continue;
    open = false;
    t->runs[t->count++] = run;
    if (t->count == 20) {
      // Too many runs: -1 makes the two searches below answer that no run was found. It also keeps
      // the final append, after the loop, at index 19 or lower.
      t->count = -1;
      return;
    }
  }
  if (open) t->runs[t->count++] = run;
}

int32_t ProfileRunsFirstAbove(const ProfileRunTable& t, double fraction) {
  if (t.count < 1) return -1;
  int64_t total = 0;
  for (int32_t i = 0; i < t.count; ++i) total += t.runs[i].sum;
  const auto limit = static_cast<int64_t>(total * fraction);
  for (int32_t i = 0; i < t.count; ++i)
    if (t.runs[i].flag == 0 && t.runs[i].sum > limit) return i;
  return -1;
}

int32_t ProfileRunsLastAbove(const ProfileRunTable& t, double fraction) {
  if (t.count < 1) return -1;
  int64_t total = 0;
  for (int32_t i = 0; i < t.count; ++i) total += t.runs[i].sum;
  const auto limit = static_cast<int64_t>(total * fraction);
  for (int32_t i = t.count - 1; i >= 0; --i)
    if (t.runs[i].flag == 0 && t.runs[i].sum > limit) return i;
  return -1;
}

int32_t ProfileArgMaxFirst(const int32_t* p, int32_t lo, int32_t hi) {
  int32_t best = lo;
  for (int32_t i = lo + 1; i <= hi; ++i)
    if (p[i] > p[best]) best = i;
  return best;
}

// Ties go to the last row here and to the first in ProfileArgMaxFirst, so a tie makes the body
// measured in ProfileBlock shorter, not taller.
int32_t ProfileArgMaxLast(const int32_t* p, int32_t lo, int32_t hi) {
  int32_t best = lo;
  for (int32_t i = lo + 1; i <= hi; ++i)
    if (p[i] >= p[best]) best = i;
  return best;
}

// ---- Finder -----------------------------------------------------------------

GapFinder::GapFinder(const BlockDecompParams& params, double skewAngle, int region,
                     SpanCollection* components, SpanSource* source, BlockSet* blockSet)
    : region_(region),
      components_(components),
      blockSet_(blockSet),
      bounds_(components ? components->GetBounds() : SpanRect{}),
      skewAngle_(skewAngle),
      source_(source),
      xDpi_(params.xDpi()),
      yDpi_(params.yDpi()),
      dpi25_(params.yDpi() / 25),
      speckSize_(params.speckSize()),
      minHeight_(params.minHeight()),
      maxHeight_(params.maxHeight()) {}

GapFinder::~GapFinder() { bounds_.SetEmpty(); }

void GapFinder::SetSkew(float tan, int32_t offset, int32_t shearedTop, int32_t shearedBottom) {
  tan_ = tan, offset_ = offset, shearedTop_ = shearedTop, shearedBottom_ = shearedBottom;
  skewApplied_ = 1;
}

void GapFinder::InitProfile(const SpanRect& analyserBounds) {
  profile_.assign(static_cast<size_t>(std::max<int32_t>(analyserBounds.right, 0) + kProfileSpare), 0);
  bottoms_.clear();
  heights_.clear();
}

void GapFinder::PrepareProfile(GapProfile* g) {
  const SpanRect r = g->list->GetBounds();
  const double t = std::tan(skewAngle_ * kDegreesToRadians);
  const auto shear = static_cast<int32_t>(std::fabs(t) * r.right + 0.5);
  g->top = r.Top();
  g->end = r.Bottom() + shear + 3;
  // Shifts carry the skew offset too: leave room for the largest one.
  int32_t largestShift = 0;
  for (const SpanRef& c : g->list->items) largestShift = std::max(largestShift, c->shift);
  profileLength_ = std::max(
      {std::max<int32_t>(r.right, r.Bottom()) + shear + 3, kProfileMinLength, r.Bottom() + largestShift + 3});
  g->end = std::max(g->end, r.Bottom() + largestShift + 1);
  // The spare entries keep reads at or just past g->end inside the arrays; FindBands can read
  // p[end] when the last band runs to the end.
  const auto n = static_cast<size_t>(profileLength_ + kProfileSpare);
  profile_.assign(n, 0);
  bottoms_.assign(n, 0);
  heights_.assign(n, 0);
}

// Adds to whatever the rows already hold, so the caller clears them first. Components below the
// minimum or above the maximum height count for nothing. False means an empty range or a sum of
// zero, and then no mean is set.
bool GapFinder::FillProfile(GapProfile* g) {
  for (const SpanRef& c : g->list->items) {
    const int32_t h = c->box.Height();
    if (h < minHeight_ || h > maxHeight_) continue;
    for (int32_t r = A(c); r <= B(c); ++r) P(r) += c->box.Width();
  }
  int64_t total = 0;
  for (int32_t i = g->top; i < g->end; ++i) total += P(i);
  if (g->top >= g->end || total == 0) return false;
  // The mean over the range's own rows, so a region reads the same wherever
  // it stands on the page.
  g->mean = static_cast<int32_t>(total / (g->end - g->top));
  g->minGap = g->minHeight = minHeight_;
  return true;
}

// Each band starts from a run of rows at or above threshold and is widened on both sides to the
// neighbouring valley. With threshold 40, minGap 12 and a sum of 60 on rows 100 to 129 of
// otherwise empty rows, the run gives a = 100 and j = 130, the valleys are rows 99 and 130, and
// the block 99 to 130 is made.
void GapFinder::FindBands(GapProfile* g, int32_t threshold, bool appendAtEnd) {
  const int32_t half = threshold / 2, end = g->end, minGap = g->minGap;
  const int32_t* p = profile_.data();
  int32_t lo = g->top, i = g->top;
  while (i < end) {
    int32_t a = i;
    while (a < end && p[a] < threshold) ++a;
    if (a >= end) a = end - 1;
    const int32_t vs = ValleyBack(p, lo, a - minGap, a, half);
    if (vs >= end - minGap) break;
    int32_t j = a;
    while (j < end && p[j] >= threshold) ++j;
    const int32_t ve = ValleyForward(p, end, j, j + minGap, half);
    if (ve - vs >= minGap) AddBlock(g->target, appendAtEnd, vs, ve);
    if (ve >= end - minGap) break;
    lo = ve, i = ve + 1;
  }
  auto& blocks = g->target->blocks;
  // Of two neighbours that start within minGap rows of each other the upper one goes. b2 is
  // fetched before the erase and stays valid, as the blocks are a std::list.
  for (auto b1 = blocks.begin(); b1 != blocks.end();) {
    const auto b2 = std::next(b1);
    if (b2 == blocks.end()) break;
    if (std::abs((*b2)->start - (*b1)->start) <= minGap) {
      BlockDestroy(*b1);
      blocks.erase(b1);
    }
    b1 = b2;
  }
}

// Second pass for lines the mean threshold missed: the rows of the bands already found, widened
// down their slopes, are cleared, and the rest is searched again with minHeight_ as threshold.
// prev keeps a slope from running back into the band before. Afterwards the profile no longer
// holds the full sums.
void GapFinder::RefineBands(GapProfile* g) {
  int32_t prev = 0;
  for (Block* b : g->target->blocks) {
    const int32_t a = SlopeBack(profile_.data(), prev, b->start, minHeight_);
    const int32_t z = SlopeForward(profile_.data(), g->end, b->end, minHeight_);
    for (int32_t k = a; k <= z; ++k) P(k) = 0;
    prev = z;
  }
  FindBands(g, minHeight_, false);
}

void GapFinder::AddBlock(BlockSet* set, bool appendAtEnd, int32_t start, int32_t end) {
  Block* b = BlockCreate(start, end);
  if (!b) return;
  auto& blocks = set->blocks;
  if (appendAtEnd) {
    blocks.push_back(b);
    return;
  }
  auto at = std::find_if(blocks.begin(), blocks.end(), [&](const Block* x) { return x->start >= start; });
  blocks.insert(at, b);
}

// lo and hi reach half the block's height beyond its band, but no further than the middle of the
// gap to a neighbour. Bands 100 to 140 and 150 to 190 give 80 to 145 and 145 to 210, the last
// subject to g->end - 1.
void GapFinder::AssignComponents(GapProfile* g) {
  auto& blocks = g->target->blocks;
  for (auto it = blocks.begin(); it != blocks.end(); ++it) {
    Block* b = *it;
    const int32_t half = (b->end - b->start) >> 1;
    if (it == blocks.begin()) b->lo = b->start - half <= 0 ? 0 : b->start - half;
    else b->lo = std::max(((*std::prev(it))->end + b->start) >> 1, b->start - half);
    const auto next = std::next(it);
    b->hi = next != blocks.end() ? std::min(((*next)->start + b->end) >> 1, b->end + half)
                                 : std::min(g->end - 1, b->end + half);
  }
  OfferToBlocks(g->list, &blocks);
}

// The first block from the top that the component overlaps by 70 % takes it. Components below the
// minimum height, and those that fit no block, stay in list; from pending_ they go on to
// AssignSpecks or MergeBlocks.
void GapFinder::OfferToBlocks(SpanList* list, BlockSet::Blocks* blocks) {
  auto& items = list->items;
  for (auto c = items.begin(); c != items.end();) {
    bool moved = false;
    if ((*c)->box.Height() >= minHeight_) {
      const int32_t a = A(*c), bb = B(*c);
      for (Block* b : *blocks) {
        if (b->hi < a) continue;
        if (b->lo > bb) break;
        if (Overlap70(b->lo, b->hi, a, bb)) {
          b->components.Append(*c);
          moved = true;
          break;
        }
      }
    }
    c = moved ? items.erase(c) : std::next(c);
  }
  for (Block* b : *blocks) b->components.SortByLeft();
}

// Repeats the band search on one block's components, with a threshold from their own mean. The
// caller's GapProfile is overwritten and afterwards describes this block.
bool GapFinder::BuildSubBlocks(GapProfile* g, Block* b, BlockSet* sub) {
  int32_t top = kNoTop, end = 2;
  for (const SpanRef& c : b->components.items) top = std::min(top, A(c)), end = std::max(end, B(c) + 2);
  g->top = top, g->end = end;
  for (int32_t k = top; k < end; ++k) P(k) = 0;
  g->list = &b->components;
  g->target = sub;
  if (!FillProfile(g)) return false;
  FindBands(g, g->mean, true);
  RefineBands(g);
  if (sub->blocks.size() < 2) {
    // sub does not own its blocks, so they are freed by hand; the components have not moved yet
    // and b keeps them.
    for (Block* x : sub->blocks) BlockDestroy(x);
    sub->blocks.clear();
    return false;
  }
  AssignComponents(g);
  return true;
}

// A block is stacked when some tall component starts below the row where another ends: rows 100 to
// 120 and 125 to 150 give maxTop 125 over minBottom 120.
void GapFinder::SplitStackedBlocks(GapProfile* g) {
  auto& blocks = blockSet_->blocks;
  for (auto it = blocks.begin(); it != blocks.end();) {
    Block* b = *it;
    int32_t minBottom = INT32_MAX, maxTop = INT32_MIN;
    bool stacked = false;
    for (const SpanRef& c : b->components.items) {
      if (c->box.Height() < minHeight_) continue;
      minBottom = std::min(minBottom, B(c)), maxTop = std::max(maxTop, A(c));
      if (maxTop > minBottom) {
        stacked = true;
        break;
      }
    }
    BlockSet sub;
    sub.ownsBlocks = 0;
    if (!stacked || !BuildSubBlocks(g, b, &sub)) {
      ++it;
      continue;
    }
    // The new blocks take the old one's place in the order and are not tested again, as the loop
    // goes on after them. Components none of them took go back to pending_ before the old block is
    // freed.
    blocks.splice(it, sub.blocks);
    auto& front = pending_.items;
    front.splice(front.begin(), b->components.items);
    BlockDestroy(b);
    it = blocks.erase(it);
  }
}

// The steps depend on each other: assignment needs the final bands, the alignment needs the
// measures, and specks are placed once the merges have settled the blocks' ranges. 0 means no
// profile or no band, with the components still pending.
int GapFinder::FindBlocks() {
  GapProfile g{&pending_, blockSet_, 0, 0, 0, minHeight_, minHeight_};
  PrepareProfile(&g);
  if (!FillProfile(&g)) return 0;
  FindBands(&g, g.mean, true);
  RefineBands(&g);
  if (blockSet_->blocks.empty()) return 0;
  AssignComponents(&g);
  SplitStackedBlocks(&g);
  MeasureBlocks();
  AlignNeighbourBlocks();
  auto& blocks = blockSet_->blocks;
  // Blocks left empty go before the merge step, because MeasureBlocks gave them minTop 32000 and
  // maxBottom 0, no usable extent for a neighbour.
  for (auto it = blocks.begin(); it != blocks.end();) {
    if (!(*it)->components.IsEmpty()) {
      ++it;
      continue;
    }
    BlockDestroy(*it);
    it = blocks.erase(it);
  }
  MergeSmallBlocks();
  PlaceSpecks();
  AssignRuleParts();
  return 1;
}

// ---- Line measures ------------------------------------------------------------

void GapFinder::MeasureBlocks() {
  for (Block* b : blockSet_->blocks) {
    const auto& items = b->components.items;
    for (const SpanRef& c : items)
      if (c->box.Height() >= minHeight_ >> 1) {
        b->firstLeft = c->box.left;
        break;
      }
    b->lastRight = items.empty() ? 0 : items.back()->box.right;
    b->minTop = kNoTop, b->maxBottom = 0;
    for (const SpanRef& c : items)
      b->minTop = std::min(b->minTop, A(c)), b->maxBottom = std::max(b->maxBottom, B(c));
    ProfileBlock(b);
    BlockStrokeStats(b);
  }
}

// Finds base row and top row from counts of where tall components end and begin. Nine of height 21
// on rows 110 to 130 and three of height 31 on 100 to 130 give top runs at 100 and 110; the last
// one above an eighth wins, so topRow is 110, baseRow 130 and bodyHeight 21. A block that fails a
// check keeps measured at 0, and AlignNeighbourBlocks leaves it alone.
void GapFinder::ProfileBlock(Block* b) {
  b->measured = 0;
  const int32_t n = b->maxBottom - b->minTop + 1;
  if (b->minTop > b->maxBottom || b->minTop < 0 || b->maxBottom >= ProfileSize() || n >= ProfileSize())
    return;
  std::fill(profile_.begin() + b->minTop, profile_.begin() + b->maxBottom + 1, 0);
  std::fill(bottoms_.begin() + b->minTop, bottoms_.begin() + b->maxBottom + 1, 0);
  std::fill(heights_.begin(), heights_.begin() + n + 1, 0);
  for (const SpanRef& c : b->components.items) {
    if (c->box.Height() < minHeight_) continue;
    ++profile_[static_cast<size_t>(A(c))];
    ++bottoms_[static_cast<size_t>(B(c))];
    ++heights_[static_cast<size_t>(c->box.Height())];
  }
  ProfileRunTable tops, bottoms, heights;
  ProfileRunsSplit(&tops, profile_.data(), b->minTop, b->maxBottom);
  ProfileRunsSplit(&bottoms, bottoms_.data(), b->minTop, b->maxBottom);
  ProfileRunsSplit(&heights, heights_.data(), 0, n);
  const int32_t iBottom = ProfileRunsFirstAbove(bottoms, 0.125), iTop = ProfileRunsLastAbove(tops, 0.125);
  const int32_t iHeight = ProfileRunsFirstAbove(heights, 0.125);
  if (iBottom < 0 || iTop < 0 || iHeight < 0) return;
  const auto& B = bottoms.runs[iBottom];
  const auto& T = tops.runs[iTop];
  const auto& H = heights.runs[iHeight];
  const int32_t h = (H.start + H.end) >> 1;
  // The typical height has to lie between the smallest and largest distance the two chosen runs
  // allow; otherwise top and bottom do not fit each other and nothing is measured.
  if (h < B.start - T.end + 1 || h > B.end - T.start + 1) return;
  b->measured = 1;
  b->baseRow = ProfileArgMaxFirst(bottoms_.data(), B.start, B.end);
  b->topRow = ProfileArgMaxLast(profile_.data(), T.start, T.end);
  b->bodyHeight = b->baseRow - b->topRow + 1;
}

void GapFinder::AlignNeighbourBlocks() {
  auto& blocks = blockSet_->blocks;
  for (auto it = blocks.begin(); it != blocks.end() && std::next(it) != blocks.end(); ++it) {
    Block *b1 = *it, *b2 = *std::next(it);
    if (!b1->measured || !b2->measured) continue;
    const int32_t h1 = b1->bodyHeight, h2 = b2->bodyHeight;
    if (std::abs(h1 - h2) >= std::max(h1, h2) >> 2) continue;
    // The boundary moves to the middle between the upper base row and the lower top row. With rows
    // 130 and 160 and body heights 20 and 24 that is 145, which both blocks get, since 130 + 20
    // and 160 - 24 lie beyond it.
    const int32_t mid = (b1->baseRow + b2->topRow) >> 1;
    b1->hi = std::min(mid, b1->baseRow + h1);
    b2->lo = std::max(mid, b2->topRow - h2);
  }
}

// ---- Small-block merging ------------------------------------------------------------

bool GapFinder::BlockIsScattered(const Block* b, int32_t gapLimit) const {
  const auto& items = b->components.items;
  if (items.size() < 2) return true;
  // x counts the wide gaps, starting at 2, and y the narrow ones plus each component's mean runs
  // per row when above 2. With few runs, two components and a narrow gap give 2 against 1 and
  // count as scattered; four with narrow gaps give 2 against 3 and do not.
  int32_t x = 2, y = 0;
  auto runsPerRow = [&](const SpanRef& c) {
    if (c->box.Height() == 0) return;
    const auto q = static_cast<int32_t>(c->runCount / static_cast<uint32_t>(c->box.Height()));
    if (q > 2) y += q;
  };
  for (auto c = items.begin(); std::next(c) != items.end(); ++c) {
    runsPerRow(*c);
    const int32_t gap = (*std::next(c))->box.left - (*c)->box.right;
    if (gap < gapLimit) ++y;
    else ++x;
  }
  runsPerRow(items.back());
  return y == 0 || x > y;
}

int GapFinder::LeftoverVote(const Block* cur, const Block* prev, const Block* next) const {
  // Positive answers mean the block above and negative ones the block below, here and in the two
  // nearness votes.
  if (!prev) return -1;
  if (!next) return 1;
  const int32_t uLo = prev->lo, uHi = std::max(prev->hi, cur->hi);
  const int32_t dLo = std::min(next->lo, cur->lo), dHi = next->hi;
  int32_t nU = 0, nD = 0;
  for (const SpanRef& c : pending_.items) {
    if (c->box.Height() < minHeight_) continue;
    const int32_t a = A(c), b = B(c);
    if (b < prev->lo) continue;
    if (a > next->hi) break;
    nU += Overlap70(uLo, uHi, a, b);
    nD += Overlap70(dLo, dHi, a, b);
  }
  return nU == nD ? 0 : nU > nD ? 1 : -1;
}

int GapFinder::ComponentNearnessVote(const SpanRef& c, const Block* prev, const Block* next) const {
  int32_t dDown = kFar, dUp = kFar;
  if (next) {
    int32_t best = kFar;
    for (const SpanRef& k : next->components.items) {
      if (k->box.right < c->box.left) continue;
      if (k->box.left > c->box.right) break;
      const int32_t t = A(k);
      if (t != -1) best = std::min(best, t);
    }
    if (best < kFar) dDown = best - B(c);
  }
  if (prev) {
    int32_t best = -1;
    for (const SpanRef& k : prev->components.items) {
      if (k->box.right < c->box.left) continue;
      if (k->box.left > c->box.right) break;
      best = std::max(best, B(k));
    }
    if (best >= 0) dUp = A(c) - best;
  }
  // With nothing over or under c the vote is 0. A tie goes to the block below: 4 rows up against 9
  // down gives 1, 6 against 6 gives -1.
  if (dUp == kFar && dDown == kFar) return 0;
  return dUp < dDown ? 1 : -1;
}

int GapFinder::NearnessVote(const Block* cur, const Block* prev, const Block* next) const {
  int sum = 0;
  for (const SpanRef& c : cur->components.items) sum += ComponentNearnessVote(c, prev, next);
  return sum;
}

void GapFinder::MergeBlockInto(Block* cur, Block* into, bool intoNext) {
  auto& dest = into->components.items;
  dest.insert(dest.begin(), cur->components.items.begin(), cur->components.items.end());
  into->components.SortByLeft();
  // Moves only the edge that faces cur, so into must be its direct neighbour. The components were
  // copied, and cur keeps its own until the caller destroys it.
  if (intoNext) {
    into->lo = cur->lo, into->start = cur->start, into->minTop = cur->minTop;
  } else {
    into->hi = cur->hi, into->end = cur->end, into->maxBottom = cur->maxBottom;
  }
}

void GapFinder::MergeSmallBlocks() {
  auto& blocks = blockSet_->blocks;
  auto ext = [](const Block* b) { return b->maxBottom - b->minTop; };
  Block* prev = nullptr;
  bool merged = false;
  for (auto it = blocks.begin(); it != blocks.end();) {
    Block* cur = *it;
    const auto nextIt = std::next(it);
    Block* next = nextIt != blocks.end() ? *nextIt : nullptr;
    // A block counts as small when its extent, and its distance to the neighbour, are below 0.4 of
    // the neighbour's extent: beside a block of extent 50 the limit is 20 rows.
    const int32_t tp = prev ? static_cast<int32_t>(ext(prev) * 0.4) : 0;
    const int32_t tn = next ? static_cast<int32_t>(ext(next) * 0.4) : 0;
    const bool up = prev && ext(cur) < tp && cur->minTop - prev->maxBottom < tp;
    const bool down = next && ext(cur) < tn && next->minTop - cur->maxBottom < tn;
    if ((!up && !down) || !BlockIsScattered(cur, 2 * ext(cur))) {
      prev = cur;
      it = nextIt;
      continue;
    }
    int d = up ? 1 : -1;
    if (up && down) {
      d = LeftoverVote(cur, prev, next);
      if (d == 0) d = NearnessVote(cur, prev, next);
    }
    MergeBlockInto(cur, d > 0 ? prev : next, d <= 0);
    BlockDestroy(cur);
    it = blocks.erase(it);
    merged = true;
  }
  // The merged blocks cover more rows, so pending components may now pass the 70 % test.
  if (merged) ReassignPending();
}

void GapFinder::ReassignPending() { OfferToBlocks(&pending_, &blockSet_->blocks); }

// ---- Specks, rule pieces and leftovers --------------------------------------------

namespace {

// Per column of a block, the lowest bottom (or highest top) sheared row of
// the components that cover it.
class ColumnRows {
 public:
  static constexpr int32_t kNone = INT32_MIN;

  ColumnRows(const Block* b, bool bottoms) : bottoms_(bottoms) {
    const auto& items = b->components.items;
    if (items.empty()) return;
    int32_t right = left_ = items.front()->box.left;
    for (const SpanRef& c : items)
      left_ = std::min<int32_t>(left_, c->box.left), right = std::max<int32_t>(right, c->box.right);
    rows_.assign(static_cast<size_t>(right - left_ + 1), kNone);
    for (const SpanRef& c : items)
      for (int32_t x = c->box.left; x <= c->box.right; ++x)
        Take(&rows_[static_cast<size_t>(x - left_)],
             bottoms ? c->box.Bottom() + c->shift : c->box.Top() + c->shift);
  }

  // The extreme row over columns left..right; kNone where nothing covers them.
  int32_t Over(int32_t left, int32_t right) const {
    int32_t best = kNone;
    const int32_t last = left_ + static_cast<int32_t>(rows_.size()) - 1;
    for (int32_t x = std::max(left, left_); x <= std::min(right, last); ++x)
      if (rows_[static_cast<size_t>(x - left_)] != kNone) Take(&best, rows_[static_cast<size_t>(x - left_)]);
    return best;
  }

 private:
  // kNone is replaced by the first row met; as INT32_MIN it would otherwise win each minimum.
  void Take(int32_t* r, int32_t row) const {
    *r = *r == kNone ? row : bottoms_ ? std::max(*r, row) : std::min(*r, row);
  }

  bool bottoms_;
  int32_t left_ = 0;
  std::vector<int32_t> rows_;
};

// The bottoms of a block's components and the tops of the next block's.
struct GapColumns {
  ColumnRows bottoms, nextTops;
};

// Whether a speck has an accent's size for a line whose ink band is that
// tall: at most a third of the band, and at least two pixels and a sixteenth
// of the band each way (the dust of a noisy page is smaller).
bool AccentSized(const SpanRef& c, int32_t band) {
  const int32_t least = std::min(c->box.Width(), c->box.Height());
  return c->box.Height() * 3 <= band && least >= 2 && least * 16 >= band;
}

// Whether a speck that falls to block b belongs to the next line instead:
// it stands just over a component of the next block that reaches that
// block's top, within a quarter of its band, and lies below every
// component of b over its columns, nearer to the component below than to
// those above (or, with none of b above it, below b's band). A capital's
// accent stands that far above its letter, often within reach of the
// descenders of the line above, and is no speck of that line.
bool AccentOfNextLine(const SpanRef& c, const Block* b, const Block* next,
                      std::map<const Block*, GapColumns>* columns) {
  if (!next) return false;
  const int32_t band = next->end - next->start, reach = std::max<int32_t>(band / 4, 2);
  const int32_t top = c->box.Top() + c->shift, bottom = c->box.Bottom() + c->shift;
  // The letter below tops near the next block's start: a speck far from
  // that row is settled before any column is measured.
  if (!AccentSized(c, band) || bottom >= next->start + band / 8 || next->start - bottom > reach) return false;
  // The columns are measured once per block and reused; that holds as AssignSpecks adds to specks
  // but leaves components unchanged.
  auto at = columns->find(b);
  if (at == columns->end())
    at = columns->emplace(b, GapColumns{ColumnRows(b, true), ColumnRows(next, false)}).first;
  const int32_t below = at->second.nextTops.Over(c->box.left, c->box.right);
  if (below == ColumnRows::kNone || below > next->start + band / 8 || below <= bottom ||
      below - bottom > reach)
    return false;
  const int32_t above = at->second.bottoms.Over(c->box.left, c->box.right);
  if (above == ColumnRows::kNone) return (top + bottom) / 2 > b->end;
  // The gap to the letter below must be the smaller one. With next->start 200 and band 40, a speck
  // on rows 188 to 194, a letter top at 200 and a component above ending at 180 give 6 against 8,
  // so the speck goes to the next line.
  return top > above && below - bottom < top - above;
}

// The specks of an uncrowded line that stand above its ink band, just over
// a component that reaches the band's top, within a quarter of the band: a
// capital's dots, ring or accent, which stand higher than the line's
// letters and would reach no word as specks. They join the components; the
// word's stray check keeps them only over a letter its language marks.
void PromoteAccents(Block* b) {
  if (b->crowdedSpecks) return;
  const int32_t band = b->end - b->start, reach = std::max<int32_t>(band / 4, 2);
  auto& items = b->specks.items;
  const auto candidate = [&](const SpanRef& sp) {
    const int32_t bottom = sp->box.Bottom() + sp->shift;
    return bottom < b->start && b->start - bottom <= reach && AccentSized(sp, band);
  };
  if (std::none_of(items.begin(), items.end(), candidate)) return;
  // Measured before anything moves, so an accent that has just joined is not taken for a letter
  // under the next one. The quick test above spares this work when no speck can qualify.
  const ColumnRows tops(b, false);
  bool moved = false;
  for (auto s = items.begin(); s != items.end();) {
    const SpanRef& sp = *s;
    const int32_t centre = (sp->box.left + sp->box.right) / 2;
    const int32_t top = tops.Over(centre, centre), bottom = sp->box.Bottom() + sp->shift;
    const bool accent = sp->Role() != kRoleRuleSpeck && candidate(sp) && top != ColumnRows::kNone &&
                        top <= b->start + band / 8 && top - bottom <= reach;
    if (!accent) {
      ++s;
      continue;
    }
    b->components.Append(sp);
    s = items.erase(s);
    moved = true;
  }
  if (moved) b->components.SortByLeft();
}

}  // namespace

void GapFinder::PlaceSpecks() {
  AssignSpecks();
  for (Block* b : blockSet_->blocks) {
    // Rule specks are marked first because the crowding count and both promotions skip them.
    // Crowding then decides the promotion size and switches PromoteAccents off; the demotion comes
    // last and also tests specks that were just promoted.
    MarkSpeckRules(b, speckSize_);
    b->crowdedSpecks = SpecksCrowded(b, kCrowdedSpecks) ? 1 : 0;
    PromoteSpecks(b, b->crowdedSpecks ? minHeight_ : speckSize_);
    PromoteAccents(b);
    DemoteTinyComponents(b);
  }
}

// Small components go by their middle row to the first block whose range reaches it. One whose
// middle falls between two ranges stays pending, as the loop breaks without moving it.
void GapFinder::AssignSpecks() {
  auto& items = pending_.items;
  auto& blocks = blockSet_->blocks;
  std::map<const Block*, GapColumns> columns;
  for (auto c = items.begin(); c != items.end();) {
    bool moved = false;
    if ((*c)->box.Height() < minHeight_) {
      const int32_t centre = ((*c)->box.Top() + (*c)->box.Bottom()) / 2 + (*c)->shift;
      for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        Block* b = *it;
        if (b->hi < centre) continue;
        if (b->lo <= centre) {
          const auto nextIt = std::next(it);
          Block* next = nextIt != blocks.end() ? *nextIt : nullptr;
          (AccentOfNextLine(*c, b, next, &columns) ? next : b)->specks.Append(*c);
          moved = true;
        }
        break;
      }
    }
    c = moved ? items.erase(c) : std::next(c);
  }
  for (Block* b : blocks) b->specks.SortByLeft();
}

void GapFinder::MarkSpeckRules(Block* b, int32_t size) {
  const int32_t w = b->lastRight - b->firstLeft;
  // Rows are judged against an eighth of the line's width: for 1600 pixels m is 200, so a row is
  // heavy with more than 10 specks of over 200 pixels together, or with any number of over 400.
  const int32_t m = std::max((w + 1) >> 3, size);
  if (b->specks.IsEmpty()) return;
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (const SpanRef& s : b->specks.items) lo = std::min(lo, A(s)), hi = std::max(hi, B(s));
  if (lo < 0 || hi + 1 >= ProfileSize()) return;
  std::vector<int32_t> count(static_cast<size_t>(hi - lo + 1), 0);
  std::fill(profile_.begin() + lo, profile_.begin() + hi + 1, 0);
  for (const SpanRef& s : b->specks.items)
    for (int32_t r = A(s); r <= B(s); ++r) {
      P(r) += s->box.Width();
      ++count[static_cast<size_t>(r - lo)];
    }
  auto heavy = [&](int32_t r) {
    return (P(r) > m && count[static_cast<size_t>(r - lo)] > 10) || P(r) > 2 * m;
  };
  for (int32_t r = lo; r <= hi;) {
    if (!heavy(r)) {
      ++r;
      continue;
    }
    int32_t s = r, e = r;
    while (e + 1 <= hi && heavy(e + 1)) ++e;
    r = e + 1;
    TrimRowBand(&s, &e, lo, hi);
    MarkSpecksInBand(b, s, e);
  }
}

// Works on bands of at most five rows, moving the ends outward while the sum falls and stays above
// a tenth of the peak. With 5, 30, 100, 100, 20 and 0 on rows 10 to 15, the band 12 to 13 becomes
// 11 to 14. Both ends share the limit on len.
void GapFinder::TrimRowBand(int32_t* s, int32_t* e, int32_t lo, int32_t hi) const {
  if (*e - *s > 4) return;
  auto at = [&](int32_t k) { return k < lo || k > hi ? 0 : profile_[static_cast<size_t>(k)]; };
  int32_t peak = 0;
  for (int32_t k = *s; k <= *e; ++k) peak = std::max(peak, at(k));
  const int32_t t = peak / 10;
  int32_t len = *e - *s;
  int32_t k = *s;
  while (at(k) > t && at(k - 1) < at(k) && len <= 4 && k >= lo) --k, ++len;
  *s = k + 1;
  k = *e;
  while (at(k) > t && at(k + 1) < at(k) && len <= 4 && k <= hi) ++k, ++len;
  *e = k - 1;
}

void GapFinder::MarkSpecksInBand(Block* b, int32_t s, int32_t e) {
  // A band that meets the rows of the line's components is left alone, so specks among the letters
  // are not taken for a rule.
  if (e >= b->minTop && s <= b->maxBottom) return;
  for (SpanRef& sp : b->specks.items) {
    const int32_t centre = (sp->box.Top() + sp->box.Bottom()) / 2 + sp->shift;
    if (centre >= s && centre <= e) sp->SetRole(kRoleRuleSpeck);
  }
}

bool GapFinder::SpecksCrowded(const Block* b, int32_t n) const {
  // q is about a quarter of the range. For rows 80 to 160 it is 20, so middles before row 100
  // count as top and those after 140 as bottom; both counts must exceed n, so 13 each for a limit
  // of 12.
  const int32_t q = (b->hi - b->lo + 2) >> 2;
  int32_t top = 0, bottom = 0;
  for (const SpanRef& sp : b->specks.items) {
    if (sp->Role() == kRoleRuleSpeck) continue;
    const int32_t centre = (sp->box.Top() + sp->box.Bottom()) / 2 + sp->shift;
    if (centre < b->lo + q) ++top;
    else if (centre > b->hi - q) ++bottom;
  }
  return top > n && bottom > n;
}

void GapFinder::PromoteSpecks(Block* b, int32_t size) {
  auto& items = b->specks.items;
  bool moved = false;
  for (auto s = items.begin(); s != items.end();) {
    const bool big = (*s)->box.Height() >= size || (*s)->box.Width() >= size;
    if ((*s)->Role() != kRoleRuleSpeck && big && Overlap70(b->lo, b->hi, A(*s), B(*s))) {
      b->components.Append(*s);
      s = items.erase(s);
      moved = true;
    } else {
      ++s;
    }
  }
  if (moved) b->components.SortByLeft();
}

void GapFinder::DemoteTinyComponents(Block* b) {
  const int32_t minPixels = 2 * speckSize_;
  const int32_t q = b->hi - ((b->hi - b->lo) >> 2);
  auto& items = b->components.items;
  // First pass: a tiny component with more than 20 times its own width free on both sides. The
  // leftmost one counts as free on its left; the last one is not tested because it has no
  // successor.
  for (auto c = items.begin(); c != items.end() && std::next(c) != items.end();) {
    const auto n = std::next(c);
    const int32_t w = (*c)->box.Width();
    const bool leftFar =
        c == items.begin() || (*c)->box.left - (*std::prev(c))->box.right > kTinyGapWidths * w;
    if ((*c)->pixelCount < static_cast<uint32_t>(minPixels) && leftFar &&
        (*n)->box.left - (*c)->box.right > kTinyGapWidths * w) {
      b->specks.Append(*c);
      items.erase(c);
    }
    c = n;
  }
  for (auto c = items.begin(); c != items.end();) {
    if ((*c)->pixelCount < static_cast<uint32_t>(minPixels) && (*c)->box.Bottom() >= q &&
        (*c)->box.Top() > 0) {
      b->specks.Append(*c);
      c = items.erase(c);
    } else {
      ++c;
    }
  }
  b->specks.SortByLeft();
}

void GapFinder::AssignRuleParts() {
  auto& items = ruleParts_.items;
  for (auto piece = items.begin(); piece != items.end();) {
    const int32_t a = A(*piece), bb = B(*piece);
    bool moved = false;
    for (Block* b : blockSet_->blocks) {
      // The first block that reaches down to the piece decides alone: the loop ends there whether
      // or not the piece is taken. A piece not taken stays in ruleParts_.
      if (b->hi < a) continue;
      const int32_t qb = (b->end - b->start + 1) >> 2;
      if ((a > b->start + qb && bb < b->end - qb) || b->lo < a) {
        b->secondary.Append(*piece);
        moved = true;
      }
      break;
    }
    piece = moved ? items.erase(piece) : std::next(piece);
  }
  for (Block* b : blockSet_->blocks) b->secondary.SortByLeft();
}

// True means that the component is not to be cut; *placed tells whether it also joined blk. When
// true without *placed, it stays pending, perhaps with a new kind.
bool GapFinder::ClassifyStraddler(const SpanRef& c, Block* blk, Block* nb, bool* placed) {
  *placed = false;
  if (c->box.Height() > 8 * c->box.Width()) {
    c->SetKind(kKindThinStroke);
    return true;
  }
  if (c->box.left >= blk->lastRight && (!nb || c->box.left >= nb->lastRight)) {
    c->SetKind(kKindRightOfLines);
    return true;
  }
  const int s = SpanStrokeTest(c.get(), blk);
  if (c->box.right > blk->firstLeft) return s != 0;
  if (s == 0) return false;
  if (nb && c->box.right > nb->firstLeft) return true;
  c->SetKind(kKindLeftMark);
  blk->components.Append(c);
  *placed = true;
  return true;
}

namespace {

// Of two blocks that together hold most of the component's rows, the one
// that holds more than half of them while the component holds little of
// the other; null when neither does.
Block* PairHolder(Block* blk, Block* nb, int32_t o1, int32_t o2, int32_t length) {
  if (10 * (o1 + o2) <= 7 * length) return nullptr;
  if (2 * o1 > length && 3 * o2 < nb->hi - nb->lo) return blk;
  if (2 * o2 > length && 3 * o1 < blk->hi - blk->lo) return nb;
  return nullptr;
}

// The sheared row below which a straddler is cut: the gap's middle, or,
// when the upper line's own descenders reach below the middle, the lowest
// of them (at most q rows down), so that a descender resting on an
// ascender below keeps its foot and the ascender gets no stub of it.
int32_t StraddlerCutRow(const Block& upper, int32_t mid, int32_t q) {
  // For a middle of 150 and q 10, a maxBottom of 156 cuts at 156, one of 170 at 160 and one of 140
  // at 150.
  return upper.maxBottom > mid ? std::min(upper.maxBottom, mid + q) : mid;
}

}  // namespace

// A component that straddles the gap between blk and nb: a straddler the
// classifier places is taken; otherwise it joins the block it reaches
// hardly past the gap's middle, or is cut near there, below the upper
// line's descenders, its pieces queued at the end (taken); one whose runs
// cannot be had stays whole with the block it overlaps more.
Block* GapFinder::PlaceStraddler(SpanList::Items::iterator c, Block* blk, Block* nb, int32_t overlapBlk,
                                 int32_t overlapNb, bool* taken) {
  const int32_t q = std::max(std::max(blk->hi - blk->lo, nb->hi - nb->lo) / 4, 3);
  const int32_t mid = (nb->lo + blk->hi) >> 1;
  bool placed = false;
  if (ClassifyStraddler(*c, blk, nb, &placed)) {
    *taken = placed;
    return nullptr;
  }
  // Turns the middle from sheared rows into the component's own rows. With d 150 and q 10, a
  // bottom at 157 sends it to blk, a top at 145 to nb, and a component on rows 130 to 170 is cut.
  const int32_t d = mid - (*c)->shift;
  if ((*c)->box.Bottom() - d < q) return blk;
  if (d - (*c)->box.Top() < q) return nb;
  SpanList pieces;
  const int32_t cut = std::min(StraddlerCutRow(*blk, mid, q) - (*c)->shift, (*c)->box.Bottom() - q);
  SpanObjectSplit(c->get(), &pieces, &pieces, cut, 1);
  if (pieces.IsEmpty()) return overlapBlk >= overlapNb ? blk : nb;
  // The pieces need the shift to be compared with the blocks in sheared rows.
  for (SpanRef& piece : pieces.items) piece->shift = (*c)->shift;
  // Queued behind the walk of MergeBlocks, which reaches them later as components of their own;
  // the cut component is erased there because *taken is set.
  pending_.items.splice(pending_.items.end(), pieces.items);
  *taken = true;
  return nullptr;
}

// The block a tall pending component joins, walking the blocks it
// overlaps: one it overlaps by 70 %, the one of a pair that holds it, the
// next block whose row range holds it, or the straddler's placement when
// the pair's gap middle lies well below its top. Null when none takes it
// (*taken when it was placed or cut instead).
Block* GapFinder::BlockForComponent(SpanList::Items::iterator c, bool* taken) {
  auto& blocks = blockSet_->blocks;
  const int32_t a = A(*c), b = B(*c), length = b - a;
  for (auto it = blocks.begin(); it != blocks.end();) {
    Block* blk = *it;
    if (blk->hi <= a || blk->lo >= b) {
      ++it;
      continue;
    }
    if (Overlap70(blk->lo, blk->hi, a, b)) return blk;
    const auto nextIt = std::next(it);
    if (nextIt == blocks.end()) return nullptr;
    Block* nb = *nextIt;
    const int32_t o1 = OverlapLength(blk->lo, blk->hi, a, b), o2 = OverlapLength(nb->lo, nb->hi, a, b);
    if (Block* holder = PairHolder(blk, nb, o1, o2, length)) return holder;
    if (nb->lo >= b) return nullptr;
    if (a >= nb->minTop - 2 && b <= nb->maxBottom + 2) return nb;
    const int32_t q = std::max(std::max(blk->hi - blk->lo, nb->hi - nb->lo) / 4, 3);
    // The gap's middle is less than q rows below the component's top, so blk holds hardly any of
    // it: nb becomes the upper block of the next pair.
    if (((nb->lo + blk->hi) >> 1) - a < q) {
      it = nextIt;
      continue;
    }
    return PlaceStraddler(c, blk, nb, o1, o2, taken);
  }
  return nullptr;
}

void GapFinder::MergeBlocks() {
  auto& blocks = blockSet_->blocks;
  auto& items = pending_.items;
  // The end is read anew at each step, so pieces appended by PlaceStraddler are visited in the
  // same pass. Components of the minimum height or less, and those no block takes, stay pending.
  for (auto c = items.begin(); c != items.end();) {
    bool taken = false;  // joined a block or was cut
    Block* joined =
        (*c)->box.Height() > minHeight_ && !blocks.empty() ? BlockForComponent(c, &taken) : nullptr;
    if (joined) joined->components.Append(*c);
    c = joined || taken ? items.erase(c) : std::next(c);
  }
  for (Block* blk : blocks) blk->components.SortByLeft();
}

}  // namespace tvk
