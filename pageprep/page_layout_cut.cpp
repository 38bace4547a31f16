// Recursive cuts over the ink grid. Each block is trimmed to its ink, its
// row and column profiles are taken, and it is cut at every gap of the
// chosen direction that is nearly as wide as the widest one, so that a
// column of many paragraphs or a page of four columns takes one level.
#include "pageprep/page_layout_cut.h"

#include <algorithm>

namespace tvk {
namespace {

// Gap widths in thousandths of an inch.
constexpr int32_t kGutterMin = 150;       // a block of four lines or more
constexpr int32_t kGutterFewLines = 220;  // a block of two or three lines
constexpr int32_t kBandMin = 120;         // rows white across the block
constexpr int32_t kPad = 40;              // ink to zone edge
// A gutter counts half again as wide as a band of the same width.
constexpr int32_t kGutterWeight = 3, kBandWeight = 2;
// Gaps of the chosen direction at least this share (percent) of the widest are cut too.
constexpr int32_t kCutShare = 70;
constexpr int32_t kMaxDepth = 40;
// A gap may hold one inked cell per this many cells of its length.
constexpr int32_t kDustShare = 64;

struct Span {
  int32_t first, last;  // cells, inclusive
};

struct Block {
  int32_t x0, y0, x1, y1;      // cells, inclusive
  int32_t bx0, by0, bx1, by1;  // page pixels the zone may grow into
};

struct Cutter {
  const ZoneInkGrid& g;
  int32_t pageWidth, pageRows, maxZones;
  std::vector<ZoneBox> zones;
  std::vector<int32_t> rowInk, colInk;

  int32_t Milli(int32_t cells, int32_t cellPixels, int32_t resolution) const {
    return static_cast<int32_t>(static_cast<int64_t>(cells) * cellPixels * 1000 / resolution);
  }

  // Shrinks the block to its ink and fills the profiles; false without ink.
  bool Trim(Block& b) {
    rowInk.assign(static_cast<size_t>(b.y1 - b.y0 + 1), 0);
    colInk.assign(static_cast<size_t>(b.x1 - b.x0 + 1), 0);
    for (int32_t y = b.y0; y <= b.y1; ++y) {
      const uint8_t* row = g.ink.data() + static_cast<size_t>(y) * g.width;
      for (int32_t x = b.x0; x <= b.x1; ++x)
        if (row[x]) ++rowInk[y - b.y0], ++colInk[x - b.x0];
    }
    int32_t top = 0, bottom = static_cast<int32_t>(rowInk.size()) - 1;
    while (top <= bottom && rowInk[top] == 0) ++top;
    if (top > bottom) return false;
    while (rowInk[bottom] == 0) --bottom;
    int32_t left = 0, right = static_cast<int32_t>(colInk.size()) - 1;
    while (colInk[left] == 0) ++left;
    while (colInk[right] == 0) --right;
    rowInk.erase(rowInk.begin() + bottom + 1, rowInk.end());
    rowInk.erase(rowInk.begin(), rowInk.begin() + top);
    colInk.erase(colInk.begin() + right + 1, colInk.end());
    colInk.erase(colInk.begin(), colInk.begin() + left);
    b.x1 = b.x0 + right, b.x0 += left, b.y1 = b.y0 + bottom, b.y0 += top;
    return true;
  }

  // The runs inside a trimmed profile with at most tolerance inked cells
  // across: dust that the speck filter kept closes no gap.
  static std::vector<Span> Gaps(const std::vector<int32_t>& profile, int32_t tolerance) {
    std::vector<Span> gaps;
    const auto n = static_cast<int32_t>(profile.size());
    for (int32_t i = 1; i < n - 1;) {
      if (profile[i] > tolerance) {
        ++i;
        continue;
      }
      int32_t j = i;
      while (j + 1 < n - 1 && profile[j + 1] <= tolerance) ++j;
      gaps.push_back({i, j});
      i = j + 1;
    }
    return gaps;
  }

  void Leaf(const Block& b) {
    const int32_t padX = kPad * g.xResolution / 1000, padY = kPad * g.yResolution / 1000;
    ZoneBox z{b.x0 * g.cellWidth - padX, b.y0 * g.cellHeight - padY, (b.x1 + 1) * g.cellWidth - 1 + padX,
              (b.y1 + 1) * g.cellHeight - 1 + padY};
    z.left = std::max({z.left, b.bx0, 0});
    z.top = std::max({z.top, b.by0, 0});
    z.right = std::min({z.right, b.bx1, pageWidth - 1});
    z.bottom = std::min({z.bottom, b.by1, pageRows - 1});
    if (z.left <= z.right && z.top <= z.bottom) zones.push_back(z);
  }

  // The gaps of one direction wide enough to cut at, and the weighted width
  // of the widest (0 when none is).
  int32_t Choose(const std::vector<Span>& gaps, int32_t minMilli, int32_t cellPixels, int32_t resolution,
                 int32_t weight, std::vector<Span>& chosen) const {
    int32_t widest = 0;
    for (const Span& s : gaps) widest = std::max(widest, Milli(s.last - s.first + 1, cellPixels, resolution));
    chosen.clear();
    if (widest < minMilli) return 0;
    for (const Span& s : gaps) {
      const int32_t w = Milli(s.last - s.first + 1, cellPixels, resolution);
      if (w >= minMilli && w * 100 >= widest * kCutShare) chosen.push_back(s);
    }
    return widest * weight;
  }

  void Cut(Block b, int32_t depth) {
    if (!Trim(b)) return;
    const std::vector<Span> bands = Gaps(rowInk, (b.x1 - b.x0 + 1) / kDustShare);
    const std::vector<Span> gutters = Gaps(colInk, (b.y1 - b.y0 + 1) / kDustShare);
    const int32_t lines = static_cast<int32_t>(bands.size()) + 1;
    const int32_t heightMilli = Milli(b.y1 - b.y0 + 1, g.cellHeight, g.yResolution);
    const int32_t gutterMin = lines >= 4   ? kGutterMin
                              : lines >= 2 ? kGutterFewLines
                                           : std::max(kGutterFewLines, 3 * heightMilli / 2);
    std::vector<Span> across, down;
    const int32_t v = Choose(gutters, gutterMin, g.cellWidth, g.xResolution, kGutterWeight, down);
    const int32_t h = Choose(bands, kBandMin, g.cellHeight, g.yResolution, kBandWeight, across);
    const bool vertical = v > 0 && v >= h;
    const std::vector<Span>& cuts = vertical ? down : across;
    const int32_t pieces = static_cast<int32_t>(cuts.size()) + 1;
    if (cuts.empty() || depth >= kMaxDepth || static_cast<int32_t>(zones.size()) + pieces > maxZones) {
      Leaf(b);
      return;
    }
    // The pieces between the cuts, each bounded at the middle of its gaps.
    const int32_t origin = vertical ? b.x0 : b.y0;
    const int32_t cell = vertical ? g.cellWidth : g.cellHeight;
    int32_t start = vertical ? b.x0 : b.y0;
    int32_t bound = vertical ? b.bx0 : b.by0;
    for (int32_t k = 0; k <= static_cast<int32_t>(cuts.size()); ++k) {
      const bool last = k == static_cast<int32_t>(cuts.size());
      const int32_t end = last ? (vertical ? b.x1 : b.y1) : origin + cuts[k].first - 1;
      const int32_t nextBound =
          last ? (vertical ? b.bx1 : b.by1)
               : (origin + cuts[k].first) * cell + (cuts[k].last - cuts[k].first + 1) * cell / 2;
      Block piece = b;
      if (vertical) piece.x0 = start, piece.x1 = end, piece.bx0 = bound, piece.bx1 = nextBound - 1;
      else piece.y0 = start, piece.y1 = end, piece.by0 = bound, piece.by1 = nextBound - 1;
      Cut(piece, depth + 1);
      if (!last) start = origin + cuts[k].last + 1, bound = nextBound;
    }
  }
};

}  // namespace

std::vector<ZoneBox> PageLayoutCut(const ZoneInkGrid& grid, int32_t pageWidth, int32_t pageRows,
                                   int32_t maxZones) {
  Cutter c{grid, pageWidth, pageRows, std::max(1, maxZones), {}, {}, {}};
  if (grid.width < 1 || grid.height < 1) return {};
  c.Cut(Block{0, 0, grid.width - 1, grid.height - 1, 0, 0, pageWidth, pageRows}, 0);
  return c.zones;
}

}  // namespace tvk
