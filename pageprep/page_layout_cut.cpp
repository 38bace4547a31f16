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
// The least white from a gap's middle to a zone: wider than a cell of the
// label map the zones are traced at (1/37 inch at the coarsest), so that
// neighbouring zones never touch there.
constexpr int32_t kApart = 30;
// A gutter counts half again as wide as a band of the same width.
constexpr int32_t kGutterWeight = 3, kBandWeight = 2;
// Gaps of the chosen direction at least this share (percent) of the widest are cut too.
constexpr int32_t kCutShare = 70;
constexpr int32_t kMaxDepth = 40;
// A header or footer is at most this tall and parted by a band this wide.
constexpr int32_t kMarginPartMax = 600, kMarginBand = 200;
// A gap may hold one inked cell per this many cells of its length.
constexpr int32_t kDustShare = 64;
// A row runs across a gutter when no white run in it is wider than a word
// space (thousandths of an inch) and ink covers at least this share
// (percent) of it: more than lines of two columns reaching into it leave.
constexpr int32_t kBridgeMax = 80;
constexpr int32_t kSpanShare = 75;
// A row band (a table's row, a row of short items): at most this tall
// (thousandths of an inch), one line, inked between every two gaps.
constexpr int32_t kRowBandHeight = 250;
constexpr int32_t kRowItemMin = 300;  // the least width of an item of a row band
// The least band (thousandths of an inch) that cuts a table across.
constexpr int32_t kTableBand = 240;
// A block of fewer inked cells, or lower (thousandths of an inch), is no zone;
// one of so little ink is a zone still when it stands as tall as print (a
// page number of one thin digit).
constexpr int32_t kLeafInkMin = 8;
constexpr int32_t kLeafHeightMin = 50;
constexpr int32_t kLeafTextHeight = 60;

struct Span {
  int32_t first, last;  // cells, inclusive
};

struct Block {
  int32_t x0, y0, x1, y1;      // cells, inclusive
  int32_t bx0, by0, bx1, by1;  // page pixels the zone may grow into
  bool margin = false;         // a running header or footer: its items are zones of their own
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
    int32_t ink = 0;
    for (int32_t v : rowInk) ink += v;
    // Dust the speck filter kept: lower than any print, or too little ink
    // for a mark shorter than a line of print.
    const int32_t height = Milli(b.y1 - b.y0 + 1, g.cellHeight, g.yResolution);
    if (height < kLeafHeightMin || (ink < kLeafInkMin && height < kLeafTextHeight)) return;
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

  // A running header or footer: the page's first (last) lines when a wide
  // white band parts them from the rest and they are no taller than a few
  // lines; true when the block was parted that way and its pieces are cut.
  bool MarginsPart(const Block& b, const std::vector<Span>& bands) {
    if (bands.empty()) return false;
    const int32_t most = kMarginPartMax * g.yResolution / (1000 * g.cellHeight);
    const Span& top = bands.front();
    const Span& bottom = bands.back();
    const bool header =
        Milli(top.last - top.first + 1, g.cellHeight, g.yResolution) >= kMarginBand && top.first <= most;
    const bool footer = Milli(bottom.last - bottom.first + 1, g.cellHeight, g.yResolution) >= kMarginBand &&
                        b.y1 - b.y0 - bottom.last <= most;
    if (!header && !footer) return false;
    const int32_t middle0 = header ? b.y0 + (top.first + top.last + 1) / 2 : b.y0;
    const int32_t middle1 = footer ? b.y0 + (bottom.first + bottom.last + 1) / 2 : b.y1 + 1;
    if (middle0 >= middle1) return false;
    auto rows = [&](int32_t y0, int32_t y1, int32_t by0, int32_t by1, bool margin) {
      Block piece = b;
      piece.y0 = y0, piece.y1 = y1, piece.by0 = by0, piece.by1 = by1, piece.margin = margin;
      Cut(piece, 1);
    };
    const int32_t apart = kApart * g.yResolution / 1000;
    if (header) rows(b.y0, middle0 - 1, b.by0, middle0 * g.cellHeight - apart - 1, true);
    rows(middle0, middle1 - 1, header ? middle0 * g.cellHeight + apart : b.by0,
         footer ? middle1 * g.cellHeight - apart - 1 : b.by1, false);
    if (footer) rows(middle1, b.y1, middle1 * g.cellHeight + apart, b.by1, true);
    return true;
  }

  // Whether row y (block-relative) of the block runs across the gutter:
  // inked beside it on both sides and inside it with no white run wider
  // than a word space, as a line of text or a rule running across does.
  bool RowSpans(const Block& b, int32_t y, const Span& gutter) const {
    const int32_t bridge = std::max<int32_t>(1, kBridgeMax * g.xResolution / (1000 * g.cellWidth));
    const uint8_t* row = g.ink.data() + static_cast<size_t>(b.y0 + y) * g.width + b.x0;
    const int32_t width = b.x1 - b.x0 + 1;
    auto inkedNear = [&](int32_t from, int32_t to) {
      for (int32_t x = std::max(from, 0); x <= std::min(to, width - 1); ++x)
        if (row[x]) return true;
      return false;
    };
    if (!inkedNear(gutter.first - bridge, gutter.first - 1) ||
        !inkedNear(gutter.last + 1, gutter.last + bridge))
      return false;
    int32_t inked = 0, white = 0;
    for (int32_t x = gutter.first; x <= gutter.last; ++x) {
      if (row[x]) {
        ++inked, white = 0;
      } else if (++white > bridge) {
        return false;
      }
    }
    return inked * 100 >= kSpanShare * (gutter.last - gutter.first + 1);
  }

  // Whether some row of the stretch runs across one of the gaps.
  bool StretchSpans(const Block& b, const Span& stretch, const std::vector<Span>& gaps) const {
    for (int32_t y = stretch.first; y <= stretch.last; ++y)
      for (const Span& gap : gaps)
        if (RowSpans(b, y, gap)) return true;
    return false;
  }

  // The inked stretches of rows between the bands (stretch i lies between
  // band i - 1 and band i).
  std::vector<Span> Stretches(const std::vector<Span>& bands) const {
    const auto rows = static_cast<int32_t>(rowInk.size());
    std::vector<Span> out;
    for (size_t i = 0; i <= bands.size(); ++i)
      out.push_back({i == 0 ? 0 : bands[i - 1].last + 1, i == bands.size() ? rows - 1 : bands[i].first - 1});
    return out;
  }

  // Inked cells of the block's rows and columns (block-relative), and in
  // *extent the columns from the first inked to the last.
  int32_t InkIn(const Block& b, const Span& rows, int32_t x0, int32_t x1, int32_t* extent) const {
    int32_t n = 0, first = x1 + 1, last = x0 - 1;
    for (int32_t y = rows.first; y <= rows.last; ++y) {
      const uint8_t* row = g.ink.data() + static_cast<size_t>(b.y0 + y) * g.width + b.x0;
      for (int32_t x = x0; x <= x1; ++x)
        if (row[x]) ++n, first = std::min(first, x), last = std::max(last, x);
    }
    *extent = std::max(0, last - first + 1);
    return n;
  }

  // Whether the rows are one line of a table or of short items, which runs
  // on across the gaps: no taller than a line, and between every two gaps
  // an item wider than a page number.
  bool RowBand(const Block& b, const Span& rows, const std::vector<Span>& gaps) const {
    if (Milli(rows.last - rows.first + 1, g.cellHeight, g.yResolution) > kRowBandHeight) return false;
    const int32_t width = b.x1 - b.x0 + 1;
    int32_t from = 0;
    for (size_t k = 0; k <= gaps.size(); ++k) {
      const int32_t to = k == gaps.size() ? width - 1 : gaps[k].first - 1;
      int32_t extent = 0;
      if (InkIn(b, rows, from, to, &extent) < kLeafInkMin ||
          Milli(extent, g.cellWidth, g.xResolution) < kRowItemMin)
        return false;
      if (k < gaps.size()) from = gaps[k].last + 1;
    }
    return true;
  }

  // Whether the block is a table or a tabbed list: taller than a row,
  // every column running from the block's first row to its last (within a
  // row's height) and no wider than the widest gap beside it, as items set
  // at tab stops are and columns of text never are. Its rows are read
  // whole.
  bool TableBlock(const Block& b, const std::vector<Span>& gaps) const {
    const int32_t rows = static_cast<int32_t>(rowInk.size()), width = b.x1 - b.x0 + 1;
    const int32_t rowCells = kRowBandHeight * g.yResolution / (1000 * g.cellHeight);
    if (gaps.empty() || rows <= rowCells) return false;
    for (size_t k = 0, from = 0; k <= gaps.size(); ++k) {
      const int32_t to = k == gaps.size() ? width - 1 : gaps[k].first - 1;
      const int32_t beside = std::max(k > 0 ? gaps[k - 1].last - gaps[k - 1].first + 1 : 0,
                                      k < gaps.size() ? gaps[k].last - gaps[k].first + 1 : 0);
      int32_t extent = 0, top = rows, bottom = -1;
      for (int32_t y = 0; y < rows; ++y)
        if (InkIn(b, {y, y}, static_cast<int32_t>(from), to, &extent) > 0) top = std::min(top, y), bottom = y;
      InkIn(b, {0, rows - 1}, static_cast<int32_t>(from), to, &extent);
      if (extent > beside || top > rowCells || bottom < rows - 1 - rowCells) return false;
      if (k < gaps.size()) from = static_cast<size_t>(gaps[k].last + 1);
    }
    return true;
  }

  // The wide bands around the row bands of the block, to part them from
  // the columns before the gaps cut it; empty when there is none.
  std::vector<Span> RowBandCuts(const Block& b, const std::vector<Span>& bands,
                                const std::vector<Span>& gaps) const {
    std::vector<Span> wide, cuts;
    for (const Span& band : bands)
      if (Milli(band.last - band.first + 1, g.cellHeight, g.yResolution) >= kBandMin) wide.push_back(band);
    if (wide.empty()) return cuts;
    // Section i lies between wide band i - 1 and wide band i.
    for (size_t i = 0; i <= wide.size(); ++i) {
      const int32_t top = i == 0 ? 0 : wide[i - 1].last + 1;
      const int32_t bottom = i == wide.size() ? static_cast<int32_t>(rowInk.size()) - 1 : wide[i].first - 1;
      if (!RowBand(b, {top, bottom}, gaps)) continue;
      if (i > 0 && (cuts.empty() || cuts.back().first != wide[i - 1].first)) cuts.push_back(wide[i - 1]);
      if (i < wide.size()) cuts.push_back(wide[i]);
    }
    return cuts;
  }

  // The bands to cut at so that the lines or rules running across the
  // gaps are parted from the columns whole: those right above and below
  // each group of such lines, a group holding the lines that only bands
  // narrower than a cut part. Empty when such a group fills the block.
  std::vector<Span> SpanningBands(const Block& b, const std::vector<Span>& gaps,
                                  const std::vector<Span>& bands) const {
    const size_t n = bands.size();
    const std::vector<Span> stretches = Stretches(bands);
    std::vector<bool> across(n + 1);
    for (size_t i = 0; i <= n; ++i) across[i] = StretchSpans(b, stretches[i], gaps);
    std::vector<Span> cuts;
    for (size_t i = 0; i <= n;) {
      if (!across[i]) {
        ++i;
        continue;
      }
      // The group runs on over narrow bands to the last stretch across.
      size_t last = i;
      for (size_t j = i; j < n; ++j) {
        if (Milli(bands[j].last - bands[j].first + 1, g.cellHeight, g.yResolution) >= kBandMin) break;
        if (across[j + 1]) last = j + 1;
      }
      if (i > 0 && (cuts.empty() || cuts.back().first != bands[i - 1].first)) cuts.push_back(bands[i - 1]);
      if (last < n) cuts.push_back(bands[last]);
      i = last + 1;
    }
    return cuts;
  }

  struct Decision {
    bool vertical = false;
    std::vector<Span> cuts;  // empty: the block is a zone
  };

  // Where the trimmed block is cut: at its gutters or at its white bands,
  // the weightier first, with lines and rules across a gap and table rows
  // parted from the columns before.
  Decision Decide(const Block& b) const {
    const std::vector<Span> bands = Gaps(rowInk, (b.x1 - b.x0 + 1) / kDustShare);
    const std::vector<Span> gutters = Gaps(colInk, (b.y1 - b.y0 + 1) / kDustShare);
    const int32_t lines = static_cast<int32_t>(bands.size()) + 1;
    const int32_t heightMilli = Milli(b.y1 - b.y0 + 1, g.cellHeight, g.yResolution);
    const int32_t gutterMin = lines >= 4   ? kGutterMin
                              : lines >= 2 ? kGutterFewLines
                                           : std::max(kGutterFewLines, 3 * heightMilli / 2);
    const Span all{0, static_cast<int32_t>(rowInk.size()) - 1};
    // A gap that a line or a rule runs across (the dust a gap allows let
    // it through) is no gutter.
    std::vector<Span> clean, spanned;
    for (const Span& gap : gutters) {
      if (Milli(gap.last - gap.first + 1, g.cellWidth, g.xResolution) < gutterMin) continue;
      (StretchSpans(b, all, {gap}) ? spanned : clean).push_back(gap);
    }
    Decision d;
    std::vector<Span> across, down, blocked;
    const int32_t v = Choose(clean, gutterMin, g.cellWidth, g.xResolution, kGutterWeight, down);
    const int32_t h = Choose(bands, kBandMin, g.cellHeight, g.yResolution, kBandWeight, across);
    d.vertical = v > 0 && v >= h;
    // A table or a row of short items is kept whole, and parted from the
    // columns before they are cut apart.
    if (d.vertical && !b.margin && RowBand(b, all, down)) {
      d.vertical = false;
    } else if (d.vertical && !b.margin && TableBlock(b, clean)) {
      // Only a band wider than any between a table's rows parts it.
      Choose(bands, kTableBand, g.cellHeight, g.yResolution, kBandWeight, across);
      d.vertical = false;
    } else if (d.vertical && !b.margin) {
      if (std::vector<Span> rows = RowBandCuts(b, bands, down); !rows.empty()) {
        across = std::move(rows);
        d.vertical = false;
      }
    }
    // With only such gaps where a gutter would be cut, the lines across
    // them are parted from the columns whole first; when they fill the
    // block, the bands alone may cut it.
    if (const int32_t w = Choose(spanned, gutterMin, g.cellWidth, g.xResolution, kGutterWeight, blocked);
        v == 0 && w > 0 && w >= h)
      if (std::vector<Span> first = SpanningBands(b, blocked, bands); !first.empty())
        across = std::move(first);
    d.cuts = d.vertical ? std::move(down) : std::move(across);
    return d;
  }

  void Cut(Block b, int32_t depth) {
    if (!Trim(b)) return;
    if (depth == 0) {
      const std::vector<Span> bands = Gaps(rowInk, (b.x1 - b.x0 + 1) / kDustShare);
      if (MarginsPart(b, bands)) return;
    }
    const Decision d = Decide(b);
    const bool vertical = d.vertical;
    const std::vector<Span>& cuts = d.cuts;
    const int32_t pieces = static_cast<int32_t>(cuts.size()) + 1;
    if (cuts.empty() || depth >= kMaxDepth || static_cast<int32_t>(zones.size()) + pieces > maxZones) {
      Leaf(b);
      return;
    }
    // The pieces between the middles of the gaps: dust a gap let through
    // goes with the piece on its side, and a zone may grow to the middle,
    // though never to its neighbour: a white strip stays between them, so
    // that the dust of a gutter cannot join two columns into one zone.
    const int32_t origin = vertical ? b.x0 : b.y0, cell = vertical ? g.cellWidth : g.cellHeight;
    const int32_t apart = kApart * (vertical ? g.xResolution : g.yResolution) / 1000;
    int32_t start = vertical ? b.x0 : b.y0, bound = vertical ? b.bx0 : b.by0;
    for (int32_t k = 0; k < pieces; ++k) {
      const bool last = k == pieces - 1;
      const int32_t next =
          last ? (vertical ? b.x1 : b.y1) + 1 : origin + (cuts[k].first + cuts[k].last + 1) / 2;
      const int32_t nextBound = last ? (vertical ? b.bx1 : b.by1) + 1 : next * cell - apart;
      Block piece = b;
      if (vertical) piece.x0 = start, piece.x1 = next - 1, piece.bx0 = bound, piece.bx1 = nextBound - 1;
      else piece.y0 = start, piece.y1 = next - 1, piece.by0 = bound, piece.by1 = nextBound - 1;
      Cut(piece, depth + 1);
      start = next, bound = next * cell + apart;
    }
  }
};

}  // namespace

std::vector<ZoneBox> PageLayoutCut(const ZoneInkGrid& grid, int32_t pageWidth, int32_t pageRows,
                                   int32_t maxZones) {
  Cutter c{grid, pageWidth, pageRows, std::max(1, maxZones), {}, {}, {}};
  if (grid.width < 1 || grid.height < 1) return {};
  c.Cut(Block{0, 0, grid.width - 1, grid.height - 1, 0, 0, pageWidth, pageRows, false}, 0);
  return c.zones;
}

}  // namespace tvk
