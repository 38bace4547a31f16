// Truth-mask cut of a binary line into glyph label images.
#include "tools/glyphgen/sample_cut.h"

#include <algorithm>
#include <map>

namespace tvkglyph {

namespace {

constexpr double kOwnShare = 0.7;

struct Component {
  std::vector<int> pixels;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

std::vector<Component> Components(const BinaryLine& b) {
  std::vector<int> label(b.ink.size(), -1);
  std::vector<Component> out;
  std::vector<int> stack;
  for (int start = 0; start < static_cast<int>(b.ink.size()); ++start) {
    if (!b.ink[start] || label[start] >= 0) continue;
    Component c;
    label[start] = static_cast<int>(out.size());
    stack.push_back(start);
    while (!stack.empty()) {
      const int k = stack.back();
      stack.pop_back();
      c.pixels.push_back(k);
      const int x = k % b.width, y = k / b.width;
      c.left = std::min(c.left, x);
      c.right = std::max(c.right, x);
      c.top = std::min(c.top, y);
      c.bottom = std::max(c.bottom, y);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= b.width || v >= b.height) continue;
          const int n = v * b.width + u;
          if (b.ink[n] && label[n] < 0) {
            label[n] = label[start];
            stack.push_back(n);
          }
        }
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

std::vector<GlyphCut> CutByTruth(const BinaryLine& line, int glyphCount) {
  const std::vector<Component> comps = Components(line);
  std::vector<std::vector<const Component*>> members(glyphCount);
  for (const Component& c : comps) {
    std::map<int, int> count;
    for (int k : c.pixels) ++count[line.owner[k]];
    for (const auto& [g, n] : count)
      if (g >= 0 && g < glyphCount && n >= kOwnShare * c.pixels.size()) members[g].push_back(&c);
  }
  std::vector<GlyphCut> cuts;
  for (int g = 0; g < glyphCount; ++g) {
    if (members[g].empty()) continue;
    GlyphCut cut;
    cut.glyph = g;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (const Component* c : members[g]) {
      left = std::min(left, c->left);
      top = std::min(top, c->top);
      right = std::max(right, c->right);
      bottom = std::max(bottom, c->bottom);
    }
    cut.left = left;
    cut.top = top;
    cut.width = right - left + 1;
    cut.height = bottom - top + 1;
    cut.members = static_cast<int>(members[g].size());
    cut.labels.assign(static_cast<size_t>(cut.width) * cut.height, 0);
    int label = 1;
    for (const Component* c : members[g]) {
      for (int k : c->pixels)
        cut.labels[static_cast<size_t>(k / line.width - top) * cut.width + (k % line.width - left)] =
            static_cast<uint8_t>(std::min(label, 255));
      ++label;
    }
    cuts.push_back(std::move(cut));
  }
  return cuts;
}

}  // namespace tvkglyph
