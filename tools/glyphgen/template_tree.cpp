// Splits by two-means on the nodes' cells; the cell map of a split weighs
// each ink cell by how much more often the second group inks it (log-odds
// difference), so that the split's score is low for the first group.
#include "tools/glyphgen/template_tree.h"

#include <algorithm>
#include <cmath>

#include "lang/proto_match.h"
#include "lang/template_classify.h"

namespace tvkglyph {

namespace {

constexpr int kMeansRounds = 6;
// A class of at most this many leaves' worth of nodes is scanned linearly:
// the search's few leaves would cover most of it anyway.
constexpr int kLinearLeaves = 8;
constexpr int kCellScale = 127;  // per-cell weights span 0..kCellScale

using Cells = std::vector<uint8_t>;

Cells CellsOf(const tvk::GlyphRecord& glyph) {
  tvk::ProtoMatcher m;
  tvk::GlyphRecord copy = glyph;
  m.packed = &copy;
  tvk::ProtoStoreFromPacked(&m, nullptr, tvk::ProtoGridGet().cells);
  m.packed = nullptr;
  return Cells(m.cells, m.cells + tvk::ProtoGridGet().cells);
}

double SquaredDistance(const Cells& x, const std::vector<double>& mean) {
  double d = 0;
  for (size_t c = 0; c < x.size(); ++c) d += (x[c] - mean[c]) * (x[c] - mean[c]);
  return d;
}

std::vector<double> MeanOf(const std::vector<Cells>& cells, const std::vector<int>& set) {
  std::vector<double> mean(cells[0].size(), 0.0);
  for (int i : set)
    for (size_t c = 0; c < mean.size(); ++c) mean[c] += cells[i][c];
  for (double& v : mean) v /= std::max<size_t>(1, set.size());
  return mean;
}

// Two groups of the set by two-means, seeded by the node farthest from the
// mean and the node farthest from that one.
void TwoMeans(const std::vector<Cells>& cells, const std::vector<int>& set, std::vector<int>& ga,
              std::vector<int>& gb) {
  auto farthest = [&](const std::vector<double>& from) {
    int best = set[0];
    double bestD = -1;
    for (int i : set)
      if (const double d = SquaredDistance(cells[i], from); d > bestD) bestD = d, best = i;
    return best;
  };
  std::vector<double> ma(cells[0].begin(), cells[0].end()), mb;
  const int seedA = farthest(MeanOf(cells, set));
  ma.assign(cells[seedA].begin(), cells[seedA].end());
  const int seedB = farthest(ma);
  mb.assign(cells[seedB].begin(), cells[seedB].end());
  for (int round = 0; round < kMeansRounds; ++round) {
    ga.clear();
    gb.clear();
    for (int i : set) (SquaredDistance(cells[i], ma) <= SquaredDistance(cells[i], mb) ? ga : gb).push_back(i);
    if (ga.empty() || gb.empty()) return;
    ma = MeanOf(cells, ga);
    mb = MeanOf(cells, gb);
  }
}

// The cell map: 127 minus the cell's weight, the weight the log-odds
// difference (second group over first) shifted and scaled into 0..127, so
// that scores are never negative.
Cells CellMap(const std::vector<Cells>& cells, const std::vector<int>& ga, const std::vector<int>& gb) {
  const size_t n = cells[0].size();
  std::vector<double> w(n);
  auto logit = [](double hits, double total) {
    const double p = (hits + 1) / (total + 2);
    return std::log(p / (1 - p));
  };
  for (size_t c = 0; c < n; ++c) {
    double ha = 0, hb = 0;
    for (int i : ga) ha += cells[i][c];
    for (int i : gb) hb += cells[i][c];
    w[c] = logit(hb, static_cast<double>(gb.size())) - logit(ha, static_cast<double>(ga.size()));
  }
  const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
  const double span = std::max(1e-9, *hi - *lo);
  Cells map(n);
  for (size_t c = 0; c < n; ++c)
    map[c] = static_cast<uint8_t>(kCellScale - std::lround((w[c] - *lo) / span * kCellScale));
  return map;
}

// d of the runtime: the sum over ink cells of 127 minus the cell map.
int64_t Score(const Cells& x, const Cells& map) {
  int64_t d = 0;
  for (size_t c = 0; c < x.size(); ++c)
    if (x[c]) d += kCellScale - static_cast<int>(map[c]);
  return d;
}

struct Builder {
  const std::vector<Cells>& cells;
  const TreeConfig& config;
  TemplateTree tree;

  int Leaf(const std::vector<int>& set) {
    TreeNode leaf;
    leaf.leaf = true;
    for (int i : set) leaf.nodes.push_back(static_cast<uint16_t>(i));
    tree.nodes.push_back(std::move(leaf));
    return static_cast<int>(tree.nodes.size()) - 1;
  }

  // Builds the subtree of set within budget tree nodes; its index. The
  // children share the budget by their sizes, so that where it runs out
  // the leaves grow evenly.
  int Build(const std::vector<int>& set, int depth, int budget) {
    if (static_cast<int>(set.size()) <= config.leafSize || depth >= config.maxDepth || budget < 3)
      return Leaf(set);
    std::vector<int> ga, gb;
    TwoMeans(cells, set, ga, gb);
    if (ga.empty() || gb.empty()) return Leaf(set);
    Cells map = CellMap(cells, ga, gb);
    std::vector<int64_t> scores;
    for (int i : set) scores.push_back(Score(cells[i], map));
    std::vector<int64_t> sorted = scores;
    std::sort(sorted.begin(), sorted.end());
    auto quantile = [&](double q) { return sorted[static_cast<size_t>(q * (sorted.size() - 1))]; };
    // Centre: halfway between the groups' medians.
    std::vector<int64_t> sa, sb;
    for (size_t k = 0; k < set.size(); ++k)
      (std::find(ga.begin(), ga.end(), set[k]) != ga.end() ? sa : sb).push_back(scores[k]);
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    const int64_t centre = (sa[sa.size() / 2] + sb[sb.size() / 2]) / 2;
    const int64_t margin = std::max<int64_t>(
        1, std::llround(config.margin * static_cast<double>(quantile(0.9) - quantile(0.1))));
    std::vector<int> first, second;
    for (size_t k = 0; k < set.size(); ++k) {
      if (scores[k] < centre + margin) first.push_back(set[k]);
      if (scores[k] >= centre - margin) second.push_back(set[k]);
    }
    if (first.size() >= set.size() || second.size() >= set.size()) return Leaf(set);
    const int index = static_cast<int>(tree.nodes.size());
    tree.nodes.emplace_back();
    tree.nodes[index].cellMap = std::move(map);
    tree.nodes[index].a = static_cast<uint32_t>(centre);
    // Both branches are searched while |d - a| stays within about 0.55 b.
    tree.nodes[index].b = static_cast<int32_t>(2 * margin);
    const int firstBudget = std::max<int>(
        1,
        static_cast<int>((budget - 1) * static_cast<double>(first.size()) / (first.size() + second.size())));
    const int f = Build(first, depth + 1, firstBudget);
    const int s = Build(second, depth + 1, std::max(1, budget - 1 - firstBudget));
    tree.nodes[index].first = f;
    tree.nodes[index].second = s;
    return index;
  }
};

void AppendNode(const TemplateTree& tree, int index, std::vector<uint8_t>& out) {
  auto u8 = [&](uint32_t v) { out.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](uint32_t v) {
    u8(v >> 8);
    u8(v);
  };
  auto u32 = [&](uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  const TreeNode& n = tree.nodes[index];
  if (n.leaf) {
    u8(tvk::kProtoLeaf);
    u16(static_cast<uint32_t>(n.nodes.size()));
    for (uint16_t k : n.nodes) u16(k);
    return;
  }
  u8(tvk::kProtoCentred);
  out.insert(out.end(), n.cellMap.begin(), n.cellMap.end());
  u32(static_cast<uint32_t>(n.b));
  u32(n.a);
  AppendNode(tree, n.first, out);
  AppendNode(tree, n.second, out);
}

}  // namespace

TemplateTree BuildTemplateTree(const std::vector<tvk::TemplateNode>& nodes, const TreeConfig& config) {
  if (nodes.empty() || static_cast<int>(nodes.size()) <= kLinearLeaves * config.leafSize) return {};
  std::vector<Cells> cells;
  for (const tvk::TemplateNode& n : nodes) cells.push_back(CellsOf(n.glyph));
  Builder b{cells, config, {}};
  std::vector<int> all(nodes.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  b.Build(all, 0, config.maxTreeNodes);
  return std::move(b.tree);
}

namespace {

// The classifier's search in mode 0: root weight, the least share a branch
// needs, leaves scanned and the fraction (per 512) of the first leaf's
// weight that later leaves need.
constexpr int kRootWeight = 100000, kMinShare = 101, kSearchLeaves = 5, kLeafFraction = 51;

// Share (0..1024) of an inner node's first child for a glyph of score d.
int FirstShare(const TreeNode& n, int64_t d) {
  const int64_t s =
      std::clamp<int64_t>(500 + (static_cast<int64_t>(n.a) - d) * 500 / std::max(1, n.b), 0, 1000);
  return static_cast<int>(s * s * 1024 / ((1000 - s) * (1000 - s) + s * s));
}

// The leaves the classifier scans for a glyph, in scan order.
std::vector<int> SearchLeaves(const TemplateTree& tree, const Cells& glyph) {
  std::vector<std::pair<int, int>> list = {{0, kRootWeight}};  // node, weight; heaviest first
  std::vector<int> leaves;
  int cutoff = 0;
  while (!list.empty() && static_cast<int>(leaves.size()) < kSearchLeaves) {
    const auto [index, weight] = list.front();
    list.erase(list.begin());
    const TreeNode& n = tree.nodes[index];
    if (n.leaf) {
      if (leaves.empty()) cutoff = (weight * kLeafFraction) >> 9;
      else if (weight < cutoff) break;
      leaves.push_back(index);
      continue;
    }
    const int p = FirstShare(n, Score(glyph, n.cellMap));
    const int children[2] = {n.first, n.second}, shares[2] = {p, 1024 - p};
    for (int k = 0; k < 2; ++k) {
      if (shares[k] < kMinShare) continue;
      const int w = static_cast<int>((static_cast<int64_t>(weight) * shares[k]) >> 10);
      auto at = list.begin();
      while (at != list.end() && at->second > w) ++at;
      list.insert(at, {children[k], w});
    }
  }
  return leaves;
}

// The node of the sample's code a linear scan ranks first, or -1; byCode
// lists the node numbers of each code.
int BestOwnNode(const std::vector<tvk::TemplateNode>& nodes, const std::vector<std::vector<int>>& byCode,
                const TreeSample& s) {
  int best = -1, bestConfidence = -1;
  if (s.code < 0 || s.code >= static_cast<int>(byCode.size())) return -1;
  for (const int i : byCode[s.code]) {
    const tvk::TemplateNode& n = nodes[i];
    if (!tvk::TemplateAspectFits(s.aspectClass, n.shape)) continue;
    const int d = tvk::ProtoBlockDistance(&n.glyph, &s.glyph);
    if (d >= n.threshold) continue;
    if (const int c = tvk::TemplateConfidence(d, n.threshold, 0); c > bestConfidence) {
      bestConfidence = c;
      best = i;
    }
  }
  return best;
}

}  // namespace

int AugmentTreeLeaves(TemplateTree& tree, const std::vector<tvk::TemplateNode>& nodes,
                      const std::vector<TreeSample>& samples) {
  if (tree.nodes.empty()) return 0;
  std::vector<std::vector<int>> byCode(tvk::kTemplateCodeMask + 1);
  for (size_t i = 0; i < nodes.size(); ++i)
    byCode[nodes[i].glyph.code & tvk::kTemplateCodeMask].push_back(static_cast<int>(i));
  int added = 0;
  for (const TreeSample& s : samples) {
    const int own = BestOwnNode(nodes, byCode, s);
    if (own < 0) continue;
    const std::vector<int> leaves = SearchLeaves(tree, CellsOf(s.glyph));
    if (leaves.empty()) continue;
    bool reached = false;
    for (int leaf : leaves) {
      const std::vector<uint16_t>& listed = tree.nodes[leaf].nodes;
      reached = reached || std::find(listed.begin(), listed.end(), own) != listed.end();
    }
    if (reached) continue;
    tree.nodes[leaves[0]].nodes.push_back(static_cast<uint16_t>(own));
    ++added;
  }
  return added;
}

void AppendTemplateTree(const TemplateTree& tree, std::vector<uint8_t>& out) {
  if (!tree.nodes.empty()) AppendNode(tree, 0, out);
}

}  // namespace tvkglyph
