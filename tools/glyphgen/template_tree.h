// Prototype trees of the template classes: the nodes of a class split in
// two again and again until few remain, each split an inner tree node
// scored by centre and scale over a cell map, each end a leaf listing the
// template nodes worth comparing. Nodes close to a split go to both sides,
// so that a glyph near the boundary still reaches its node.
#pragma once

#include <cstdint>
#include <vector>

#include "lang/template_section.h"

namespace tvkglyph {

struct TreeConfig {
  // A set this small becomes a leaf; 0 trains no trees (linear scans).
  // Over the 60-node templates, trees whose leaves the training samples
  // augment keep the linear scan's top-1 on the dev fonts, but save at most
  // a fifth of the classifier's instructions (leaf size 24, margin 0.05)
  // and none of its time against the vectorised scan, and read whole pages
  // worse: the language data trains none.
  int leafSize = 48;
  int maxDepth = 24;
  int maxTreeNodes = tvk::kTemplateMaxPrototypes;
  double margin = 0.1;  // overlap either side of a split, as a share of the scores' 10-90 % spread
};

struct TreeNode {
  bool leaf = false;
  std::vector<uint8_t> cellMap;  // inner: one byte per grid cell
  uint32_t a = 0;                // inner: centre
  int32_t b = 1;                 // inner: scale
  int first = -1, second = -1;   // inner: children
  std::vector<uint16_t> nodes;   // leaf: template node numbers
};

// Index 0 is the root; empty for a class without nodes or too small to
// gain from a tree (at most 8 leaves' worth of nodes).
struct TemplateTree {
  std::vector<TreeNode> nodes;
};

TemplateTree BuildTemplateTree(const std::vector<tvk::TemplateNode>& nodes, const TreeConfig& config);

// A training glyph as the tree search sees it: its code, aspect class and
// packed bitmap.
struct TreeSample {
  int code = 0;
  int aspectClass = 0;
  tvk::GlyphRecord glyph{};
};

// Routes every sample through the tree as the classifier's best-first
// search does in mode 0 (at most 5 leaves, the later ones within 51/512 of
// the first one's weight) and, where none of the leaves reached lists the
// node of the sample's code that a linear scan would rank first for it,
// adds that node to the first leaf reached. The number of nodes added.
int AugmentTreeLeaves(TemplateTree& tree, const std::vector<tvk::TemplateNode>& nodes,
                      const std::vector<TreeSample>& samples);
// Appends the tree in pre-order as section 't' stores it.
void AppendTemplateTree(const TemplateTree& tree, std::vector<uint8_t>& out);

}  // namespace tvkglyph
