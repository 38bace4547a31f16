// Truth-mask cut of a binary line into glyph label images.
#include "tools/glyphgen/sample_cut.h"

#include <algorithm>
#include <map>

namespace tvkglyph {

namespace {

// Above one half, so at most one glyph can claim a component. Of 10 pixels split 7 to 3, the first
// glyph takes them all; split 6 to 4, neither does.
constexpr double kOwnShare = 0.7;
// A glyph takes part in a join with this share of its ink (a dot of an i
// touched by the hook of an f joins the pair; a pixel or two of blur does not).
constexpr double kJoinShare = 0.05;
// The floor for small glyphs: with 40 pixels of ink the share asks for only 2, but 3 are needed.
// Above 60 pixels the share decides.
constexpr int kJoinPixels = 3;

// Pixels are row-major indices into the line. The box is inclusive and starts inside out, so the
// first pixel sets all four sides.
struct Component {
  std::vector<int> pixels;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Flood fill with an explicit stack, so large blobs cost no recursion depth. Seeds are taken in
// row-major order, which fixes the order of the components and later the member labels of a cut.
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
          // Without the test on u, a pixel at the right edge would touch the start of the next
          // row.
          if (u < 0 || v < 0 || u >= b.width || v >= b.height) continue;
          const int n = v * b.width + u;
          if (b.ink[n] && label[n] < 0) {
            // Marked when pushed, not when popped, so that no pixel enters the stack twice.
            label[n] = label[start];
            stack.push_back(n);
          }
        }
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Pixels of each owner in the component.
std::map<int, int> OwnerCounts(const BinaryLine& line, const Component& c) {
  std::map<int, int> count;
  for (int k : c.pixels) ++count[line.owner[k]];
  return count;
}

bool HoldsShare(int pixels, int ink) { return pixels >= kJoinPixels && pixels >= kJoinShare * ink; }

}  // namespace

std::vector<GlyphCut> CutByTruth(const BinaryLine& line, int glyphCount) {
  const std::vector<Component> comps = Components(line);
  std::vector<std::vector<const Component*>> members(glyphCount);
  for (const Component& c : comps) {
    // Pixels without an owner still count in the component's size, so they lower the share of the
    // glyphs.
    const std::map<int, int> count = OwnerCounts(line, c);
    for (const auto& [g, n] : count)
      if (g >= 0 && g < glyphCount && n >= kOwnShare * c.pixels.size()) members[g].push_back(&c);
  }
  std::vector<GlyphCut> cuts;
  for (int g = 0; g < glyphCount; ++g) {
    // A glyph without a component gives no cut, so callers must use the cut's glyph field, not its
    // position in the result.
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
    // Ink of foreign components inside the box stays 0, as only the members are painted.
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

std::vector<uint8_t> GlyphsJoinNext(const BinaryLine& line, const std::vector<uint8_t>& tight) {
  std::vector<uint8_t> joins(tight.size(), 0);
  const std::vector<Component> comps = Components(line);
  std::vector<std::map<int, int>> counts;
  // The ink of a glyph over all components. It must be complete before the shares are tested,
  // since a glyph may be split, like an i and its dot.
  std::map<int, int> total;
  for (const Component& c : comps) {
    counts.push_back(OwnerCounts(line, c));
    for (const auto& [g, n] : counts.back()) total[g] += n;
  }
  for (const std::map<int, int>& count : counts)
    for (const auto& [g, n] : count) {
      if (g < 0 || g >= static_cast<int>(tight.size()) || !tight[g]) continue;
      const auto next = count.find(g + 1);
      if (next != count.end() && HoldsShare(n, total[g]) && HoldsShare(next->second, total[g + 1]))
        joins[g] = 1;
    }
  return joins;
}

// Relabels a copy of the owners and cuts again. Two joined letters with half the pixels each fail
// the 70 % rule alone, but under one run number they hold the whole component.
std::vector<GlyphCut> CutRuns(const BinaryLine& line, const std::vector<int>& runOf) {
  BinaryLine runs = line;
  for (int32_t& o : runs.owner)
    if (o >= 0) o = o < static_cast<int>(runOf.size()) ? runOf[o] : -1;
  // Run numbers are glyph indices, so the count is that of the glyphs, and indices that start no
  // run give no cut.
  return CutByTruth(runs, static_cast<int>(runOf.size()));
}

}  // namespace tvkglyph
