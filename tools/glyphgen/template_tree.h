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
  // A set this small becomes a leaf; 0 trains no trees (linear scans, as
  // the committed templates: on the dev fonts a tree of leaves of 64 costs
  // about 4 points of top-1 for a threefold speed-up).
  int leafSize = 0;
  int maxDepth = 24;
  int maxTreeNodes = tvk::kTemplateMaxPrototypes;
  double margin = 0.15;   // overlap either side of a split, as a share of the scores' 10-90 % spread
};

struct TreeNode {
  bool leaf = false;
  std::vector<uint8_t> cellMap;  // inner: one byte per grid cell
  uint32_t a = 0;                // inner: centre
  int32_t b = 1;                 // inner: scale
  int first = -1, second = -1;   // inner: children
  std::vector<uint16_t> nodes;   // leaf: template node numbers
};

// Index 0 is the root; empty for a class without nodes.
struct TemplateTree {
  std::vector<TreeNode> nodes;
};

TemplateTree BuildTemplateTree(const std::vector<tvk::TemplateNode>& nodes, const TreeConfig& config);
// Appends the tree in pre-order as section 't' stores it.
void AppendTemplateTree(const TemplateTree& tree, std::vector<uint8_t>& out);

}  // namespace tvkglyph
