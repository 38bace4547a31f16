// Neighbour graph, chains and the chain fit of component boxes.
#include "pageprep/box_chains.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pageprep/prep_state.h"

namespace tvk {
namespace {

// Sorts component boxes into those that line up in rows and those that do not. BoxGroupPartition
// builds a graph in which each box knows its nearest left and right neighbours, repairs links that
// are not returned, and forms chains from mutual links. Each chain is then fitted to a common
// bottom line: a good fit is accepted or handed to the judge, a bad one is split at its worst
// member and tried again. Boxes are referred to throughout by their index in the component array,
// so that array must stay unchanged until the partition is done.
constexpr int32_t kMaxComponents = 32767;
constexpr int32_t kGridFrom = 1001;
constexpr size_t kLongChain = 200;
constexpr int kRelinkRounds = 5;
constexpr int kCheckpointEvery = 100;
// The steepest slope allowed at equal scales: over 100 columns the bottoms must rise or fall by
// less than 11 rows.
constexpr double kSlopeFactor = 0.11;
constexpr int kDepth = 2;
constexpr size_t kMinimumPart = 4;

struct Extent {
  int32_t x0, y0, x1, y1;
};
// Corners are inclusive: a box at x 10 with width 5 spans columns 10 to 14.
Extent BoxOf(const CcrComponent* c) { return {c->x, c->y, c->x + c->width - 1, c->y + c->height - 1}; }

// Two chains per component: the cell of its left and of its right column,
// both at its middle row.
class BoxGrid {
 public:
  // Needs at least one box, since the origin is the smallest left and top found. Taking offsets
  // from that origin keeps cell indices from going negative.
  BoxGrid(CcrComponent* const* c, int32_t n, int32_t cellW, int32_t cellH)
      : cw_(std::max(1, cellW)), ch_(std::max(1, cellH)), stamp_(n, -1) {
    x0_ = y0_ = INT32_MAX;
    int32_t x1 = 0, y1 = 0;
    for (int32_t i = 0; i < n; ++i) {
      const Extent b = BoxOf(c[i]);
      x0_ = std::min(x0_, b.x0), y0_ = std::min(y0_, b.y0), x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    }
    cols_ = (x1 - x0_) / cw_ + 1, rows_ = (y1 - y0_) / ch_ + 1;
    cells_.resize(static_cast<size_t>(cols_) * rows_);
    for (int32_t i = 0; i < n; ++i) {
      const Extent b = BoxOf(c[i]);
      const int32_t row = ((b.y0 + b.y1) / 2 - y0_) / ch_;
      for (int32_t x : {b.x0, b.x1}) cells_[static_cast<size_t>(row) * cols_ + (x - x0_) / cw_].push_back(i);
    }
  }
  // The components in the cells covering the box (each once).
  void Lookup(const Extent& b, int32_t query, std::vector<int32_t>* out) {
    out->clear();
    // A widened box can reach past the grid on any side; clamping makes it read the border cells
    // instead.
    const int32_t cx0 = std::clamp((b.x0 - x0_) / cw_, 0, cols_ - 1),
                  cx1 = std::clamp((b.x1 - x0_) / cw_, 0, cols_ - 1);
    const int32_t cy0 = std::clamp((b.y0 - y0_) / ch_, 0, rows_ - 1),
                  cy1 = std::clamp((b.y1 - y0_) / ch_, 0, rows_ - 1);
    for (int32_t y = cy0; y <= cy1; ++y)
      for (int32_t x = cx0; x <= cx1; ++x)
        for (int32_t j : cells_[static_cast<size_t>(y) * cols_ + x])
          if (stamp_[j] != query) stamp_[j] = query, out->push_back(j);
  }

 private:
  int32_t cw_, ch_, x0_, y0_, cols_ = 1, rows_ = 1;
  std::vector<std::vector<int32_t>> cells_;
  std::vector<int32_t> stamp_;
};

// Nearest and second-nearest candidate below the reach.
struct Nearest {
  int32_t best = -1, second = -1;
  int64_t bestD = INT64_MAX, secondD = INT64_MAX;
  // Offers of 30, 12 and 20 under a reach of 300 leave 12 as best and 20 as second. On equal
  // distances the earlier best stays.
  void Offer(int32_t j, int64_t d, int64_t reach) {
    if (d >= reach) return;
    if (d < bestD) {
      second = best, secondD = bestD, best = j, bestD = d;
    } else if (d < secondD) {
      second = j, secondD = d;
    }
  }
};

void NeighboursFind(CcrComponent* const* c, int32_t i, const std::vector<int32_t>& candidates, int32_t xf,
                    int32_t yf, int32_t reach, BoxNeighbourEntry* e) {
  const Extent a = BoxOf(c[i]);
  Nearest left, right;
  for (int32_t j : candidates) {
    if (j == i) continue;
    const Extent b = BoxOf(c[j]);
    // Boxes that share no row with this one are neither neighbours nor overlaps.
    if (b.y1 < a.y0 || b.y0 > a.y1) continue;
    if (b.x1 >= a.x0 && b.x0 <= a.x1) {
      // A box lying wholly inside this one is recorded but cannot become a link, whereas a partly
      // overlapping box is recorded and may still be a neighbour.
      if (b.x0 >= a.x0 && b.x1 <= a.x1 && b.y0 >= a.y0 && b.y1 <= a.y1) {
        e->contained.push_back(static_cast<uint16_t>(j));
        continue;
      }
      e->overlaps.push_back(static_cast<uint16_t>(j));
    }
    // The distance adds the differences of tops and bottoms to the column gap, each weighted by
    // its axis factor. With factors of 1, tops 2 rows apart, equal bottoms and a gap of 11 give
    // 13; overlapping columns count as a gap of 0.
    const int64_t rows = (std::abs(a.y0 - b.y0) + std::abs(a.y1 - b.y1)) * int64_t{yf};
    // Both edges must lie further left, so a box that encloses this one is linked on neither side.
    if (b.x0 < a.x0 && b.x1 < a.x1) left.Offer(j, rows + std::max(a.x0 - b.x1, 0) * int64_t{xf}, reach);
    if (b.x0 > a.x0 && b.x1 > a.x1) right.Offer(j, rows + std::max(b.x0 - a.x1, 0) * int64_t{xf}, reach);
  }
  e->left = static_cast<int16_t>(left.best), e->left2 = static_cast<int16_t>(left.second);
  e->right = static_cast<int16_t>(right.best), e->right2 = static_cast<int16_t>(right.second);
}

// A left link that is not returned gives way to the second-nearest when
// that one links back; the same for right links.
bool Relink(std::vector<BoxNeighbourEntry>& e) {
  bool changed = false;
  for (size_t i = 0; i < e.size(); ++i) {
    const int32_t self = static_cast<int32_t>(i);
    if (const int32_t l = e[i].left; l >= 0 && e[l].right != self) {
      const int32_t r = e[l].right;
      // The neighbour has this box as its second choice and its own first choice is not returned,
      // so it may still switch to this box on its turn. The link is kept to allow that.
      const bool heldBySecond = e[l].right2 == self && (r < 0 || e[r].left != l);
      if (!heldBySecond && e[i].left2 >= 0 && e[e[i].left2].right == self)
        e[i].left = e[i].left2, changed = true;
    }
    if (const int32_t r = e[i].right; r >= 0 && e[r].left != self) {
      const int32_t l = e[r].left;
      const bool heldBySecond = e[r].left2 == self && (l < 0 || e[l].right != r);
      if (!heldBySecond && e[i].right2 >= 0 && e[e[i].right2].left == self)
        e[i].right = e[i].right2, changed = true;
    }
  }
  return changed;
}

void ChainsBuild(BoxNeighbourGraph* g) {
  auto& e = g->entries;
  for (size_t i = 0; i < e.size(); ++i) {
    const int32_t l = e[i].left;
    // A box whose left neighbour links back is not the start of a chain and is reached from
    // further left.
    if (l >= 0 && e[l].right == static_cast<int32_t>(i)) continue;
    std::vector<uint16_t> chain{static_cast<uint16_t>(i)};
    // The walk follows mutual links only, so no box falls into two chains. It must end, because
    // the left edge moves strictly right with every step.
    for (int32_t cur = static_cast<int32_t>(i), next = e[i].right; next >= 0 && e[next].left == cur;
         cur = next, next = e[next].right)
      chain.push_back(static_cast<uint16_t>(next));
    if (chain.size() < 2) continue;
    for (uint16_t m : chain) e[m].group = static_cast<int32_t>(g->groups.size());
    g->groups.push_back(std::move(chain));
  }
}

// Takes a copy because it sorts, and needs at least one value. For an even count the upper middle
// is used: 4, 6, 8, 10 gives 8.
int32_t MedianOf(std::vector<int32_t> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Fit {
  bool accepted = false;
  double residual = 0, slope = 0, line = 0;
  size_t split = 0;  // position of the member the chain is split at
  // Median height, and median bottom measured from the first member's bottom.
  int32_t h = 0, c = 0;
};

// The fit of the members' bottoms against their centre columns.
Fit ChainFit(const std::vector<uint16_t>& m, CcrComponent* const* comp, int32_t scaleX, int32_t scaleY,
             double f) {
  // Positions are taken relative to the first member, so the returned line is the bottom at that
  // member's left column, not at column 0 of the page.
  Fit fit;
  const CcrComponent* first = comp[m[0]];
  const size_t n = m.size();
  std::vector<int32_t> cx(n), bottom(n), height(n);
  for (size_t k = 0; k < n; ++k) {
    const CcrComponent* c = comp[m[k]];
    cx[k] = c->x + c->width / 2 - first->x;
    bottom[k] = c->y + c->height - (first->y + first->height);
    height[k] = c->height;
  }
  fit.h = MedianOf(height), fit.c = MedianOf(bottom);
  int32_t worst = 0, outliers = 0;
  for (size_t k = 0; k < n; ++k) {
    const int32_t d = std::abs(bottom[k] - fit.c);
    // An outlier lies more than one median height from the median bottom. The farthest becomes the
    // split point, the earliest winning a tie; without outliers the split stays at member 0.
    if (d > fit.h) ++outliers;
    if (d > fit.h && d > worst) worst = d, fit.split = k;
  }
  int64_t N = 0, sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
  for (size_t k = 0; k < n; ++k) {
    // Members under a quarter of the median height are left out of the sums, though they still
    // counted as outliers above. At a median of 20, heights below 5 are skipped.
    if (4 * height[k] < fit.h) continue;
    ++N, sx += cx[k], sy += bottom[k], sxy += int64_t{cx[k]} * bottom[k];
    sxx += int64_t{cx[k]} * cx[k], syy += int64_t{bottom[k]} * bottom[k];
  }
  // At least two thirds of the members must remain: 4 of 6 are enough, 3 are not.
  if (3 * N < 2 * static_cast<int64_t>(n) || N < 2) return fit;
  // The mean squared deviation must stay below the square of a quarter of the median height, so a
  // height of 20 gives 25. Integer division makes the limit 0 for heights under 4.
  const int64_t limit = int64_t{fit.h} * fit.h / 16;
  const double variance = (static_cast<double>(syy) - static_cast<double>(sy) * sy / N) / N;
  const int32_t firstBottom = first->y + first->height;
  // A level line is tried first and tolerates no outlier. The sloped fit below does not ask about
  // outliers, since the ends of a slanted chain can lie far from the median bottom.
  if (variance < limit && outliers == 0) {
    fit.accepted = true, fit.residual = variance, fit.line = firstBottom + static_cast<double>(sy) / N;
    return fit;
  }
  if (f <= 0 || N < 5) return fit;
  const double D = static_cast<double>(N) * sxx - static_cast<double>(sx) * sx;
  const double num = static_cast<double>(N) * sxy - static_cast<double>(sx) * sy;
  // Comparing products avoids dividing by D, which is 0 when all centres share one column. The
  // scale ratio converts the limit to pixels: scales of 200 across and 100 down allow slopes below
  // 0.055.
  if (D == 0 || std::fabs(num) >= std::fabs(D * (static_cast<double>(scaleY) / std::max(scaleX, 1)) * f))
    return fit;
  const double beta = num / D;
  const double alpha = (static_cast<double>(sxx) * sy - static_cast<double>(sxy) * sx) / D;
  const double residual = std::fabs((syy - beta * sxy - alpha * sy) / N);
  if (residual >= limit) return fit;
  fit.accepted = true, fit.residual = residual, fit.slope = beta, fit.line = firstBottom + alpha;
  return fit;
}

void RejectAll(const std::vector<uint16_t>& m, BoxGroupOut* out) {
  out->rejected.insert(out->rejected.end(), m.begin(), m.end());
}

void GroupsBuild(CcrComponent* const* comp, const BoxNeighbourGraph& g, int32_t scaleX, int32_t scaleY,
                 BoxGroupOut* out, BoxChainJudgeFn judge, void* argument) {
  std::vector<bool> done(g.groups.size(), false);
  for (size_t i = 0; i < g.entries.size(); ++i) {
    if (i % kCheckpointEvery == 0) PipelineCheckpoint();
    const int32_t group = g.entries[i].group;
    if (group < 0) {
      out->rejected.push_back(static_cast<uint16_t>(i));
      continue;
    }
    if (done[group]) continue;
    done[group] = true;
    const auto& members = g.groups[group];
    // Chains of 200 or more members are rejected without a fit.
    if (members.size() >= kLongChain) {
      RejectAll(members, out);
      continue;
    }
    BoxGroupMerge(members, comp, g, scaleX, scaleY, kSlopeFactor, kDepth, kMinimumPart, out, judge, argument);
  }
}

// Rounds to the nearest whole number for non-negative a and positive b: 300 by 200 gives 2.
int32_t RoundDiv(int32_t a, int32_t b) { return (a + b / 2) / b; }

}  // namespace

// The array needs room for the set's count; the walk stops there even if the list goes on. A null
// set gives 0.
uint32_t CcrCollect(const CcrSet* set, CcrComponent** array) {
  uint32_t n = 0;
  for (CcrComponent* c = set ? set->first : nullptr; c && n < set->count; c = c->next) array[n++] = c;
  return n;
}

BoxNeighbourGraph* BoxNeighbourGraphBuild(CcrComponent* const* c, int32_t n, int32_t xFactor, int32_t yFactor,
                                          int32_t reach, bool useGrid, int32_t cellW, int32_t cellH) {
  // Links are stored as 16-bit signed indices with -1 for none, which bounds the number of
  // components.
  if (n < 0 || n >= kMaxComponents) return nullptr;
  auto* g = new BoxNeighbourGraph;
  g->entries.resize(n);
  if (n == 0) return g;
  BoxGrid* grid = useGrid ? new BoxGrid(c, n, cellW, cellH) : nullptr;
  std::vector<int32_t> all(n), found;
  for (int32_t i = 0; i < n; ++i) all[i] = i;
  for (int32_t i = 0; i < n; ++i) {
    if (i % kCheckpointEvery == 0) PipelineCheckpoint();
    if (grid) {
      const Extent b = BoxOf(c[i]);
      // The search area grows by five times the longer side, so a 20 by 30 box looks 150 pixels
      // further each way. With the grid, boxes in cells beyond that are not considered even when
      // within reach.
      const int32_t widen = 5 * std::max<int32_t>(c[i]->width, c[i]->height);
      grid->Lookup({b.x0 - widen, b.y0 - widen, b.x1 + widen, b.y1 + widen}, i, &found);
    }
    NeighboursFind(c, i, grid ? found : all, xFactor, yFactor, reach, &g->entries[i]);
  }
  delete grid;
  // The work is in the condition: rounds end when one changes nothing, or after five.
  for (int round = 0; round < kRelinkRounds && Relink(g->entries); ++round) {
  }
  ChainsBuild(g);
  return g;
}

void BoxNeighbourGraphFree(BoxNeighbourGraph** graph) {
  delete *graph;
  *graph = nullptr;
}

void BoxGroupMerge(const std::vector<uint16_t>& members, CcrComponent* const* comp,
                   const BoxNeighbourGraph& graph, int32_t scaleX, int32_t scaleY, double f, int depth,
                   size_t minimumSize, BoxGroupOut* out, BoxChainJudgeFn judge, void* argument) {
  if (members.empty()) return;
  const Fit fit = ChainFit(members, comp, scaleX, scaleY, f);
  if (fit.accepted) {
    // When a judge is given, sorting the members into the output is left to it.
    if (judge) judge(members, comp, graph, fit.residual, fit.h, fit.c, fit.slope, fit.line, out, argument);
    else out->accepted.insert(out->accepted.end(), members.begin(), members.end());
    return;
  }
  if (depth <= 0) return RejectAll(members, out);
  // The split member is dropped and both sides are tried again without a slope. Of 12 members
  // split at position 5, parts of 5 and 6 remain; a part below the minimum size is rejected
  // unfitted.
  out->rejected.push_back(members[fit.split]);
  const std::vector<uint16_t> before(members.begin(), members.begin() + fit.split);
  const std::vector<uint16_t> after(members.begin() + fit.split + 1, members.end());
  for (const auto* part : {&before, &after}) {
    if (part->size() >= minimumSize)
      BoxGroupMerge(*part, comp, graph, scaleX, scaleY, 0, depth - 1, minimumSize, out, judge, argument);
    else RejectAll(*part, out);
  }
}

bool BoxGroupPartition(int32_t scaleX, int32_t scaleY, CcrComponent* const* components, int32_t n,
                       BoxPartition* out, BoxChainJudgeFn judge, void* argument) {
  *out = BoxPartition{};
  const int32_t sx = std::max(scaleX, 1), sy = std::max(scaleY, 1);
  // The axis with the smaller scale gets the larger weight, so distances along both are
  // comparable: scales of 200 and 100 give factors 1 and 2.
  const int32_t xf = sx < sy ? RoundDiv(sy, sx) : 1, yf = sx > sy ? RoundDiv(sx, sy) : 1;
  BoxNeighbourGraph* graph = BoxNeighbourGraphBuild(components, n, xf, yf, sx, n >= kGridFrom,
                                                    std::max(1, sx / 4), std::max(1, sy / 4));
  // The output has already been emptied, so a refused component count leaves an empty partition.
  if (!graph) return false;
  BoxGroupOut indices;
  GroupsBuild(components, *graph, sx, sy, &indices, judge, argument);
  for (uint16_t i : indices.accepted)
    out->accepted.push_back(components[i]), out->acceptedPixels += components[i]->pixels;
  for (uint16_t i : indices.rejected)
    out->rejected.push_back(components[i]), out->rejectedPixels += components[i]->pixels;
  BoxNeighbourGraphFree(&graph);
  return true;
}

}  // namespace tvk
