// Block placement for composed pages. A block is rendered on a small page of
// its own with a pad on every side (a first glyph may overhang its left
// edge) and merged into the page: OR for bits, the larger coverage for grey.
#include "tools/pagegen/page_compose.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tvkpagegen {
namespace {

constexpr double kPadInches = 0.05;
constexpr double kHeadlineScale = 1.8;
constexpr double kMarginTextScale = 0.9;
constexpr double kPartGapInches = 0.3;
constexpr double kCaptionGapInches = 0.1;

struct Target {
  bool grey;
  Bitmap& page;
  Greymap& cover;
};

struct Block {
  int32_t x, y, width, rows;
};

PageLayout BlockLayout(const PageLayout& base, double points, int32_t width, int32_t rows) {
  PageLayout l = base;
  const auto pad = static_cast<int32_t>(std::lround(kPadInches * base.dpi));
  l.width = width + 2 * pad;
  l.rows = rows + 3 * pad;  // a glyph may reach below the font's descender
  l.margin = pad;
  l.columns = 1;
  l.gutter = 0;
  l.points = points;
  return l;
}

int32_t Pad(const PageLayout& base) { return static_cast<int32_t>(std::lround(kPadInches * base.dpi)); }

// Renders lines into the block and merges them into the page.
bool PlaceLines(const PageLayout& base, double points, const Block& b, const std::vector<std::string>& lines,
                Target& t, std::string& error) {
  const PageLayout l = BlockLayout(base, points, b.width, b.rows);
  const int32_t x0 = b.x - Pad(base), y0 = b.y - Pad(base);
  if (t.grey) {
    Greymap g;
    if (!RenderPageGrey(l, lines, g, error)) return false;
    for (int32_t y = 0; y < g.rows; ++y)
      for (int32_t x = 0; x < g.width; ++x) {
        const int32_t px = x0 + x, py = y0 + y;
        if (px < 0 || py < 0 || px >= t.cover.width || py >= t.cover.rows) continue;
        uint8_t& d = t.cover.cover[static_cast<size_t>(py) * t.cover.width + px];
        d = std::max(d, g.cover[static_cast<size_t>(y) * g.width + x]);
      }
    return true;
  }
  Bitmap m;
  if (!RenderPage(l, lines, m, error)) return false;
  for (int32_t y = 0; y < m.rows; ++y)
    for (int32_t x = 0; x < m.width; ++x) {
      const int32_t px = x0 + x, py = y0 + y;
      if (px < 0 || py < 0 || px >= t.page.width || py >= t.page.rows) continue;
      if (m.bits[static_cast<size_t>(y) * m.BytesPerRow() + x / 8] & (0x80u >> (x % 8)))
        t.page.bits[static_cast<size_t>(py) * t.page.BytesPerRow() + px / 8] |=
            static_cast<uint8_t>(0x80u >> (px % 8));
    }
  return true;
}

void Ink(Target& t, int32_t x, int32_t y) {
  if (t.grey) {
    if (x >= 0 && y >= 0 && x < t.cover.width && y < t.cover.rows)
      t.cover.cover[static_cast<size_t>(y) * t.cover.width + x] = 255;
  } else if (x >= 0 && y >= 0 && x < t.page.width && y < t.page.rows) {
    t.page.bits[static_cast<size_t>(y) * t.page.BytesPerRow() + x / 8] |=
        static_cast<uint8_t>(0x80u >> (x % 8));
  }
}

// A framed figure: a thick frame, a filled disc and a row of bars.
void DrawFigure(const PageLayout& base, const Block& b, Target& t) {
  const int32_t frame = std::max(2, base.dpi / 100);
  for (int32_t y = b.y; y < b.y + b.rows; ++y)
    for (int32_t x = b.x; x < b.x + b.width; ++x)
      if (x < b.x + frame || x >= b.x + b.width - frame || y < b.y + frame || y >= b.y + b.rows - frame)
        Ink(t, x, y);
  const int32_t r = std::min(b.width, b.rows) / 4, cx = b.x + b.width / 3, cy = b.y + b.rows / 2;
  for (int32_t y = cy - r; y <= cy + r; ++y)
    for (int32_t x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Ink(t, x, y);
  const int32_t bar = std::max(4, b.width / 20), base0 = b.y + b.rows - 2 * frame - b.rows / 8;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t left = b.x + b.width / 2 + k * 2 * bar, height = (k + 1) * b.rows / 7;
    for (int32_t y = base0 - height; y < base0; ++y)
      for (int32_t x = left; x < left + bar; ++x) Ink(t, x, y);
  }
}

// Lines of the paragraphs broken to a width.
bool Wrap(const PageLayout& base, double points, int32_t width, const std::vector<std::string>& paragraphs,
          bool grey, std::vector<std::string>& lines, std::string& error) {
  constexpr int32_t kTallRows = 30000;  // room for every line
  return WrapParagraphs(BlockLayout(base, points, width, kTallRows), grey, paragraphs, lines, error);
}

// Lines that a block of the given rows holds.
int32_t LinesIn(int32_t rows, int32_t lineHeight, int32_t ascender, int32_t descender) {
  const int32_t text = rows - ascender - descender;
  return text < 0 ? 0 : text / lineHeight + 1;
}

// Rows that n lines take.
int32_t RowsOf(int32_t n, int32_t lineHeight, int32_t ascender, int32_t descender) {
  return n < 1 ? 0 : ascender + descender + (n - 1) * lineHeight;
}

PartZone ZoneOf(const PageLayout& base, const Block& b) {
  const int32_t pad = Pad(base);
  return {std::max(0, b.x - pad), std::max(0, b.y - pad), std::min(base.width - 1, b.x + b.width - 1 + pad),
          std::min(base.rows - 1, b.y + b.rows - 1 + pad)};
}

struct Metrics {
  int32_t lineHeight, ascender, descender;
};

bool MetricsOf(const PageLayout& base, double points, Metrics& m, std::string& error) {
  return FontLineMetrics(BlockLayout(base, points, base.width, base.rows), m.lineHeight, m.ascender,
                         m.descender, error);
}

// One line set in a block of its own width at x (or right-aligned to x
// when right is set), its top at y.
bool PlaceOneLine(const PageLayout& base, double points, const std::string& text, int32_t x, int32_t y,
                  bool right, Target& t, std::vector<std::string>& truth, std::vector<PartZone>& zones,
                  std::string& error) {
  Metrics m{};
  int32_t width = 0;
  if (!MetricsOf(base, points, m, error) ||
      !LineInkWidth(BlockLayout(base, points, base.width, base.rows), text, width, error))
    return false;
  // Anti-aliased glyphs may reach a pixel or two further than monochrome ones.
  const int32_t slack = Pad(base) / 2;
  const Block b{right ? x - width : x, y, width + slack, RowsOf(1, m.lineHeight, m.ascender, m.descender)};
  if (!PlaceLines(base, points, b, {text}, t, error)) return false;
  truth.push_back(text);
  zones.push_back(ZoneOf(base, b));
  return true;
}

}  // namespace

bool ComposePage(const PageLayout& layout, const PageParts& parts, const std::vector<std::string>& paragraphs,
                 bool grey, Bitmap& page, Greymap& cover, std::vector<std::string>& truth,
                 std::vector<PartZone>& zones, std::string& error) {
  page = Bitmap{layout.width, layout.rows, {}};
  cover = Greymap{layout.width, layout.rows, {}};
  if (grey) cover.cover.assign(static_cast<size_t>(layout.width) * layout.rows, 0);
  else page.bits.assign(static_cast<size_t>(layout.rows) * page.BytesPerRow(), 0);
  Target t{grey, page, cover};
  truth.clear();
  zones.clear();
  const int32_t left = layout.margin, right = layout.width - layout.margin;
  const int32_t top = layout.margin, bottom = layout.rows - layout.margin;
  const double small = layout.points * kMarginTextScale;
  const auto gap = static_cast<int32_t>(std::lround(kPartGapInches * layout.dpi));
  Metrics sm{};
  if (!MetricsOf(layout, small, sm, error)) return false;
  const int32_t marginLine = RowsOf(1, sm.lineHeight, sm.ascender, sm.descender);
  // The running header: text at the left, the page number at the right.
  const int32_t headerTop = top / 2 - marginLine / 2;
  if (!parts.header.empty() &&
      !PlaceOneLine(layout, small, parts.header, left, headerTop, false, t, truth, zones, error))
    return false;
  if (parts.pageNumber > 0 && !PlaceOneLine(layout, small, std::to_string(parts.pageNumber), right, headerTop,
                                            true, t, truth, zones, error))
    return false;
  int32_t bodyTop = top;
  if (!parts.headline.empty()) {
    const double big = layout.points * kHeadlineScale;
    Metrics hm{};
    std::vector<std::string> lines;
    if (!MetricsOf(layout, big, hm, error) ||
        !Wrap(layout, big, right - left, {parts.headline}, grey, lines, error))
      return false;
    const Block b{left, top, right - left,
                  RowsOf(static_cast<int32_t>(lines.size()), hm.lineHeight, hm.ascender, hm.descender)};
    if (!PlaceLines(layout, big, b, lines, t, error)) return false;
    truth.insert(truth.end(), lines.begin(), lines.end());
    zones.push_back(ZoneOf(layout, b));
    bodyTop = top + b.rows + gap;
  }
  // The columns: widths by share, the text flowing from one into the next.
  std::vector<double> shares = parts.columnShares;
  if (shares.empty()) shares.assign(static_cast<size_t>(std::max(1, layout.columns)), 1.0);
  const auto n = static_cast<int32_t>(shares.size());
  const int32_t textWidth = right - left - layout.gutter * (n - 1);
  const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
  const int32_t footerTop = bottom + (layout.rows - bottom) / 2 - marginLine / 2;
  Metrics m{};
  if (!MetricsOf(layout, layout.points, m, error)) return false;
  std::vector<std::string> pending(paragraphs.begin(), paragraphs.end());
  int32_t x = left;
  for (int32_t k = 0; k < n; ++k) {
    const auto width = static_cast<int32_t>(textWidth * shares[static_cast<size_t>(k)] / total);
    int32_t columnTop = bodyTop;
    const size_t truthAt = truth.size();
    if (k == 0 && parts.figureInches > 0) {
      const Block fig{x, bodyTop, width, static_cast<int32_t>(std::lround(parts.figureInches * layout.dpi))};
      DrawFigure(layout, fig, t);
      columnTop = fig.y + fig.rows + static_cast<int32_t>(std::lround(kCaptionGapInches * layout.dpi));
      if (!parts.caption.empty()) {
        std::vector<std::string> lines;
        if (!Wrap(layout, small, width, {parts.caption}, grey, lines, error)) return false;
        const Block cap{x, columnTop, width,
                        RowsOf(static_cast<int32_t>(lines.size()), sm.lineHeight, sm.ascender, sm.descender)};
        if (!PlaceLines(layout, small, cap, lines, t, error)) return false;
        truth.insert(truth.end(), lines.begin(), lines.end());
        columnTop = cap.y + cap.rows + gap / 2;
      }
    }
    const int32_t room = LinesIn(bottom - columnTop, m.lineHeight, m.ascender, m.descender);
    std::vector<std::string> lines;
    if (room > 0 && !Wrap(layout, layout.points, width, pending, grey, lines, error)) return false;
    pending.clear();
    if (static_cast<int32_t>(lines.size()) > room) {
      // The rest of the text goes on in the next column, broken again to its width.
      std::string rest;
      for (size_t i = static_cast<size_t>(room); i < lines.size(); ++i)
        rest += (rest.empty() ? "" : " ") + lines[i];
      pending.push_back(rest);
      lines.resize(static_cast<size_t>(room));
    }
    if (!lines.empty()) {
      const Block b{x, columnTop, width,
                    RowsOf(static_cast<int32_t>(lines.size()), m.lineHeight, m.ascender, m.descender)};
      if (!PlaceLines(layout, layout.points, b, lines, t, error)) return false;
      truth.insert(truth.end(), lines.begin(), lines.end());
    }
    if (truth.size() > truthAt) {
      const Block all{x, bodyTop, width, bottom - bodyTop};
      zones.push_back(ZoneOf(layout, all));
    }
    x += width + layout.gutter;
  }
  std::string footer = parts.footer;
  if (parts.pageNumber > 0) footer += (footer.empty() ? "" : " ") + std::to_string(parts.pageNumber);
  if (!footer.empty()) {
    int32_t width = 0;
    if (!LineInkWidth(BlockLayout(layout, small, layout.width, layout.rows), footer, width, error))
      return false;
    if (!PlaceOneLine(layout, small, footer, layout.width / 2 - width / 2, footerTop, false, t, truth, zones,
                      error))
      return false;
  }
  return true;
}

}  // namespace tvkpagegen
